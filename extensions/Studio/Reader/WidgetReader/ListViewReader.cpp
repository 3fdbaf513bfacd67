/*
 * Fills a list view from its JSON options by running the whole scroll view reader first and then
 * adding direction, item gravity and item margin. Direction and gravity are applied only when
 * valid; the margin is set each time. One shared reader is created on first request.
 */
#include "Studio/Reader/WidgetReader/ListViewReader.h"

#include "Studio/GUI/ListView.h"
#include "Studio/Json/DictionaryHelper.h"

namespace engine::extension {

using DH = DictionaryHelper;

namespace {
ListViewReader* s_sharedListViewReader = nullptr;
} // namespace

ObjectFactory::TInfo ListViewReader::Type("ListViewReader", &ListViewReader::createInstance);

CCObject* ListViewReader::createInstance() {
    if (s_sharedListViewReader == nullptr) {
        s_sharedListViewReader = new ListViewReader();
    }
    return s_sharedListViewReader;
}

void ListViewReader::setPropsFromJsonDictionary(ui::Widget* widget, const rapidjson::Value& options) {
    ScrollViewReader::setPropsFromJsonDictionary(widget, options);
    auto* listView = dynamic_cast<ui::ListView*>(widget);
    if (listView == nullptr) {
        return; // ignored: another kind of widget takes only the common properties
    }
    const int direction = directionOf(options);
    // A negative result means there is no direction to apply, so the list keeps the one it has.
    if (direction >= 0) {
        listView->setDirection(static_cast<ui::SCROLLVIEW_DIR>(direction));
    }
    const int gravity = DH::getIntValue_json(options, "gravity", 0);
    // The check guards the cast: a number outside the gravity range leaves the setting unchanged.
    if (gravity >= ui::LISTVIEW_GRAVITY_LEFT && gravity <= ui::LISTVIEW_GRAVITY_CENTER_VERTICAL) {
        listView->setGravity(static_cast<ui::ListViewGravity>(gravity));
    }
    listView->setItemsMargin(DH::getFloatValue_json(options, "itemMargin", 0.0f));
}

} // namespace engine::extension
