// Bodies of the armature data manager's rows: the background loads (three,
// five or six arguments, the last two the callback and its `this`; texts
// that do not convert are empty) and addSpriteFrameFromFile, whose
// configuration path is optional.
#include "jsb_ccs.h"

#include "JSArmatureWrapper.h"

using engine::extension::CCArmatureDataManager;

namespace {
// Unlike the rows that refuse a bad argument, this one swallows the failure: the pending exception
// is cleared because the caller goes on and returns true, and the text is emptied in case the
// conversion had already written part of it.
std::string textOf(JSContext* cx, JS::HandleValue value) {
    std::string text;
    if (!jsb::toString(cx, value, &text)) {
        JS_ClearPendingException(cx);
        text.clear();
    }
    return text;
}
} // namespace

bool jsb_Animation_addArmatureFileInfoAsyncCallFunc(JSContext* cx, JS::CallArgs& args, CCArmatureDataManager* self) {
    const unsigned count = args.length();
    // Four arguments match no form: after the callback and its `this`, one, three or four texts
    // must remain.
    if (count != 3 && count != 5 && count != 6) {
        JS_ReportErrorUTF8(cx, "%s", jsb::kInvalidCount);
        return false;
    }
    auto* listener = new JSArmatureWrapper();
    listener->autorelease();
    // Counted from the end, so one pair of lines serves each form: with three arguments the
    // callback is args[1], with six it is args[4].
    listener->setJSCallbackFunc(cx, args[count - 2], "addArmatureFileInfoAsync");
    listener->setJSCallbackThis(args[count - 1]);
    const auto selector = schedule_selector(JSArmatureWrapper::addArmatureFileInfoAsyncCallbackFunc);
    if (count == 3) {
        const std::string config = textOf(cx, args[0]);
        self->addArmatureFileInfoAsync(config.c_str(), listener, selector);
        return true;
    }
    const std::string image = textOf(cx, args[0]);
    const std::string plist = textOf(cx, args[1]);
    const std::string config = textOf(cx, args[2]);
    if (count == 5) {
        self->addArmatureFileInfoAsync(image.c_str(), plist.c_str(), config.c_str(), listener, selector);
    } else {
        // An undefined tag skips the conversion and becomes empty, yet the call still takes the
        // tagged load.
        const std::string tag = args[3].isUndefined() ? std::string() : textOf(cx, args[3]);
        self->addArmatureFileInfoAsyncWithTag(image.c_str(), plist.c_str(), config.c_str(), tag.c_str(), listener,
                                              selector);
    }
    return true;
}

bool js_engine_studio_CCArmatureDataManager_addSpriteFrameFromFile(JSContext* cx, JS::CallArgs& args,
                                                                   CCArmatureDataManager* self) {
    std::string plist, image, config;
    bool ok = jsb::toString(cx, args[0], &plist);
    // The conversion stands before `&& ok`, so it runs even when an earlier one failed.
    ok = jsb::toString(cx, args[1], &image) && ok;
    if (args.length() == 3) {
        ok = jsb::toString(cx, args[2], &config) && ok;
    }
    // With two arguments config is still empty here and reaches the manager as "", not as a null
    // pointer.
    if (!ok) {
        return jsb::fail(cx, __FILE__, __LINE__, __func__, jsb::kErrorProcessing);
    }
    self->addSpriteFrameFromFile(plist.c_str(), image.c_str(), config.c_str());
    return true;
}
