// UIHelper: the searches of a widget tree, depth first and pre-order (the
// root itself, then each child's subtree in getChildren order), and the
// search of a root's direct children by relative name.
#pragma once

namespace engine::ui {

class Widget;

class UIHelper {
public:
    static Widget* seekWidgetByTag(Widget* root, int tag);
    static Widget* seekWidgetByName(Widget* root, const char* name);
    static Widget* seekActionWidgetByActionTag(Widget* root, int tag);
    // Direct children only, by their relative layout parameter's name.
    static Widget* seekWidgetByRelativeName(Widget* root, const char* name);
};

} // namespace engine::ui
