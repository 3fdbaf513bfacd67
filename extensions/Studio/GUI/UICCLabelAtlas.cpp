// The atlas label widget's renderer: nothing drawn before a character map.
#include "Studio/GUI/UICCLabelAtlas.h"

namespace engine::ui {

UICCLabelAtlas::UICCLabelAtlas() = default;

UICCLabelAtlas::~UICCLabelAtlas() = default;

UICCLabelAtlas* UICCLabelAtlas::create() {
    auto* label = new UICCLabelAtlas();
    label->autorelease();
    return label;
}

void UICCLabelAtlas::draw() {
    if (!m_pTextureAtlas) {
        return;
    }
    CCAtlasNode::draw();
}

void UICCLabelAtlas::updateDisplayedOpacity(unsigned char opacity) { CCAtlasNode::setOpacity(opacity); }

} // namespace engine::ui
