// cc.EditBox's setDelegate: a bridge that passes the editing events to a
// script object's methods (the text as a string, null when empty), kept in
// the box's bindings holder beside its control targets.
#include "jsb_extension.h"

#include "jsb_call.h"
#include "jsb_delegate_bridge.h"
#include "jsb_node_bindings.h"

using engine::extension::CCEditBox;

namespace {

class JSB_EditBoxDelegate : public engine::CCObject,
                            public engine::extension::CCEditBoxDelegate,
                            public jsb::DelegateBridge {
public:
    explicit JSB_EditBoxDelegate(JSObject* receiver) : DelegateBridge(receiver) {}
    void editBoxEditingDidBegin(CCEditBox* box) override { call("editBoxEditingDidBegin", {box}); }
    void editBoxEditingDidEnd(CCEditBox* box) override { call("editBoxEditingDidEnd", {box}); }
    void editBoxTextChanged(CCEditBox* box, const std::string& text) override {
        JSContext* cx = jsb::hostContext();
        if (cx == nullptr) {
            return;
        }
        JS::RootedValue value(cx, std_string_to_jsval(cx, text));
        JS::RootedValue ignored(cx);
        call("editBoxTextChanged", {box}, JS::HandleValueArray(value), &ignored);
    }
    void editBoxReturn(CCEditBox* box) override { call("editBoxReturn", {box}); }
};

} // namespace

bool js_engine_CCEditBox_setDelegate(JSContext* cx, JS::CallArgs& args, CCEditBox* self) {
    JS::RootedObject receiver(cx);
    if (!jsb::delegateArgument(cx, args, "js_engine_CCEditBox_setDelegate", &receiver)) {
        return false;
    }
    auto* bridge = new JSB_EditBoxDelegate(receiver);
    jsb::NodeBindings::of(self)->setRole(jsb::NodeBindings::kEditBoxDelegate, bridge);
    self->setDelegate(bridge);
    bridge->release();
    return true;
}
