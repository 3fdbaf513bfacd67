// The widget-tree searches.
#include "Studio/GUI/UIHelper.h"

#include "Studio/GUI/Widget.h"

#include <cstring>

namespace engine::ui {

namespace {

// Finds the first widget that a test accepts by one recursive walk, to which each whole-tree
// search hands its own test. Order and null handling therefore live in a single place, and a null
// root simply gives null. The search by relative name has its own loop because it must not
// descend.
template <typename Match> Widget* seek(Widget* root, const Match& match) {
    if (!root) {
        return nullptr;
    }
    if (match(root)) {
        return root;
    }
    CCObject* child = nullptr;
    CCARRAY_FOREACH(root->getChildren(), child) {
        // A child that is not a widget casts to null, for which seek answers null, so it and
        // everything below it are passed over.
        if (Widget* found = seek(dynamic_cast<Widget*>(child), match)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

Widget* UIHelper::seekWidgetByTag(Widget* root, int tag) {
    return seek(root, [tag](Widget* w) { return w->getTag() == tag; });
}

Widget* UIHelper::seekWidgetByName(Widget* root, const char* name) {
    if (!name) {
        return nullptr; // no widget has a null name
    }
    return seek(root, [name](Widget* w) { return std::strcmp(w->getName(), name) == 0; });
}

Widget* UIHelper::seekActionWidgetByActionTag(Widget* root, int tag) {
    return seek(root, [tag](Widget* w) { return w->getActionTag() == tag; });
}

Widget* UIHelper::seekWidgetByRelativeName(Widget* root, const char* name) {
    if (!root || !name) {
        return nullptr; // no root or no name: no widget
    }
    CCObject* child = nullptr;
    CCARRAY_FOREACH(root->getChildren(), child) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (!widget) {
            continue;
        }
        // The cast gives null when the child has no relative parameter, and such a child is
        // skipped instead of ending the search.
        auto* parameter = dynamic_cast<RelativeLayoutParameter*>(widget->getLayoutParameter(LAYOUT_PARAMETER_RELATIVE));
        if (parameter && std::strcmp(parameter->getRelativeName(), name) == 0) {
            return widget;
        }
    }
    return nullptr;
}

} // namespace engine::ui
