// UICCLabelAtlas: the character-map label that the atlas label widget draws
// with. Made without any init, it has no texture atlas and draws nothing
// until the widget gives it a character map; an opacity cascaded from its
// parents replaces its own.
#pragma once

#include "label_nodes/CCLabelAtlas.h"

namespace engine::ui {

class UICCLabelAtlas : public CCLabelAtlas {
public:
    UICCLabelAtlas();
    ~UICCLabelAtlas() override;

    // Autoreleased and uninitialised.
    static UICCLabelAtlas* create();

    void draw() override;
    void updateDisplayedOpacity(unsigned char opacity) override;
};

} // namespace engine::ui
