/*
 * Applies a scroll view record in three stages: the layout keys through the base class, the scroll
 * view's own keys, then the colour, anchor and flip keys. The widget's type is checked only after
 * the base call, so another kind of widget still gets the layout keys. The creator hands out one
 * shared reader, which keeps nothing of a record between calls.
 */
#include "Studio/Reader/WidgetReader/ScrollViewReader.h"

#include "Studio/GUI/ScrollView.h"
#include "Studio/Json/DictionaryHelper.h"
#include "support/Numbers.h"

namespace engine::extension {

using DH = DictionaryHelper;

namespace {
ScrollViewReader* s_sharedScrollViewReader = nullptr;
} // namespace

ObjectFactory::TInfo ScrollViewReader::Type("ScrollViewReader", &ScrollViewReader::createInstance);

CCObject* ScrollViewReader::createInstance() {
    if (s_sharedScrollViewReader == nullptr) {
        s_sharedScrollViewReader = new ScrollViewReader();
    }
    return s_sharedScrollViewReader;
}

int ScrollViewReader::directionOf(const rapidjson::Value& options) {
    const int direction = ccSaturatingInt(DH::getFloatValue_json(options, "direction", 0.0f));
    // A missing key reads as 0 and goes through the same range check as a written value.
    return direction >= ui::SCROLLVIEW_DIR_NONE && direction <= ui::SCROLLVIEW_DIR_BOTH ? direction : -1;
}

void ScrollViewReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) {
    LayoutReader::setPropsFromJsonDictionary(widget, options);
    auto* scrollView = dynamic_cast<ui::ScrollView*>(widget);
    if (scrollView == nullptr) {
        return; // ignored: another kind of widget takes only the common properties
    }
    scrollView->setInnerContainerSize(CCSize(DH::getFloatValue_json(options, "innerWidth", 0.0f),
                                             DH::getFloatValue_json(options, "innerHeight", 0.0f)));
    const int direction = directionOf(options);
    // On -1 the setter is not called, so the cast never sees an unlisted number.
    if (direction >= 0) {
        scrollView->setDirection(static_cast<ui::SCROLLVIEW_DIR>(direction));
    }
    scrollView->setBounceEnabled(DH::getBooleanValue_json(options, "bounceEnable", false));
    setColorPropsFromJsonDictionary(widget, options);
}

} // namespace engine::extension
