// Bodies of the text field's hand-written rows: the delegate argument, which
// the native keeps and later calls, so only a native that really is a
// text-field delegate is handed over.
#include "jsb_cc.h"

// setDelegate(object): the wrapper has refused a non-object ("Error
// processing arguments") and an object with no native ("Invalid Native
// Object"); a native of another kind (a node, a plain engine object) is
// refused the same way instead of being called as a delegate.
bool js_engine_CCTextFieldTTF_setDelegate(JSContext* cx, JS::CallArgs& args, engine::CCTextFieldTTF* self,
                                          engine::CCObject* native) {
    (void)args;
    auto* delegate = dynamic_cast<engine::CCTextFieldDelegate*>(native);
    if (!delegate) {
        return jsb::invalidNative(cx, __FILE__, __LINE__, __func__);
    }
    self->setDelegate(delegate);
    return true;
}
