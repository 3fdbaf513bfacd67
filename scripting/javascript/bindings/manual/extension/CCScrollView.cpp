// cc.ScrollView's setDelegate: a bridge that passes the view's scroll and
// zoom to a script object's methods, kept in the view's bindings holder (a
// later setDelegate frees the one before).
#include "jsb_extension.h"

#include "jsb_delegate_bridge.h"
#include "jsb_node_bindings.h"

using engine::extension::CCScrollView;

namespace {

class JSB_ScrollViewDelegate : public engine::CCObject,
                               public engine::extension::CCScrollViewDelegate,
                               public jsb::DelegateBridge {
public:
    explicit JSB_ScrollViewDelegate(JSObject* receiver) : DelegateBridge(receiver) {}
    void scrollViewDidScroll(CCScrollView* view) override { call("scrollViewDidScroll", {view}); }
    void scrollViewDidZoom(CCScrollView* view) override { call("scrollViewDidZoom", {view}); }
};

} // namespace

bool js_engine_CCScrollView_setDelegate(JSContext* cx, JS::CallArgs& args, CCScrollView* self) {
    JS::RootedObject receiver(cx);
    if (!jsb::delegateArgument(cx, args, "js_engine_CCScrollView_setDelegate", &receiver)) {
        return false;
    }
    auto* bridge = new JSB_ScrollViewDelegate(receiver);
    jsb::NodeBindings::of(self)->setRole(jsb::NodeBindings::kScrollDelegate, bridge);
    self->setDelegate(bridge);
    bridge->release(); // the holder keeps the only reference
    return true;
}
