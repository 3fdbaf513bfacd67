// The builder reader's hand-written rows: cc._Reader.create, load and
// loadScene, and the completion callback of an animation manager; with the
// natives behind them: the loader of nodes with an empty class name, the
// callback layer it makes, and the completion holder.
#include "CCBCallbackLayer.h"
#include "jsb_ccb.h"

#include "CCBReader/CCBMemberVariableAssigner.h"
#include "CCBReader/CCBSelectorResolver.h"
#include "CCBReader/CCClassLoaders.h"
#include "CCBReader/CCNodeLoaderLibrary.h"
#include "ScriptingCore.h"
#include "js_bindings_core.h"
#include "js_manual_conversions.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "support/Create.h"

using engine::CCNode;
using engine::CCObject;
using engine::CCScene;
using engine::CCSize;
using engine::extension::CCBAnimationManager;
using engine::extension::CCBReader;

namespace {

constexpr const char* kReadNodes = "js_engine_CCBReader_readNodeGraphFromFile";
constexpr const char* kReadScene = "js_engine_CCBReader_createSceneWithNodeGraphFromFile";

// The root layer of a document whose nodes name no class: it resolves every
// menu-item and control selector to itself and calls the owner's function
// of the selector's name. Its owner is set only by createNew; while it is
// not an object the callbacks do nothing.
class CCBScriptCallbackProxy : public engine::CCLayer,
                               public engine::extension::CCBSelectorResolver,
                               public engine::extension::CCBMemberVariableAssigner,
                               public JSBTraced {
public:
    engine::SEL_MenuHandler onResolveCCBCCMenuItemSelector(CCObject*, const char* selectorName) override {
        remember(selectorName);
        return menu_selector(CCBScriptCallbackProxy::menuItemCallback);
    }
    engine::extension::SEL_CCControlHandler onResolveCCBCCControlSelector(CCObject*,
                                                                          const char* selectorName) override {
        remember(selectorName);
        return cccontrol_selector(CCBScriptCallbackProxy::controlCallback);
    }
    // Taken and dropped: the owner's outlets are the script's to wire.
    bool onAssignCCBMemberVariable(CCObject*, const char*, CCNode*) override { return true; }
    void onNodeLoaded(CCNode*, engine::extension::CCNodeLoader*) {}
    // A fresh proxy with this one's owner; the caller owns its reference.
    engine::extension::CCBSelectorResolver* createNew() {
        auto* proxy = new CCBScriptCallbackProxy();
        proxy->m_owner = m_owner;
        return proxy;
    }

    // What createNew copies; nothing in this system sets it on a layer the
    // loader made (the seam below lets tests do so).
    void setOwner(const JS::Value& owner) { m_owner = owner; }

    void menuItemCallback(CCObject*) { callOwner(); }
    void controlCallback(CCObject*, engine::extension::CCControlEvent) { callOwner(); }

    void trace(JSTracer* trc) override { JS::TraceEdge(trc, &m_owner, "CCBScriptCallbackProxy_owner"); }
    void dropScriptValues() override { m_owner = JS::UndefinedValue(); }

private:
    // The owner's function names carry no colons ("a:b:" calls ab).
    void remember(const char* selectorName) {
        m_callbackName.clear();
        for (const char* c = selectorName != nullptr ? selectorName : ""; *c != '\0'; ++c) {
            if (*c != ':') {
                m_callbackName.push_back(*c);
            }
        }
    }
    void callOwner() {
        if (!m_owner.get().isObject()) {
            return;
        }
        ScriptingCore* host = ScriptingCore::getInstance();
        JS::RootedValue owner(host->getGlobalContext(), m_owner.get());
        host->executeFunctionWithOwner(owner, m_callbackName.c_str());
    }

    std::string m_callbackName;
    JS::Heap<JS::Value> m_owner{JS::UndefinedValue()};
};

// Makes the callback layer for nodes whose class name in the file is empty.
class JSLayerLoader : public engine::extension::CCLayerLoader {
protected:
    CCNode* createCCNode(CCNode*, CCBReader*) override {
        return engine::createInitialised<CCBScriptCallbackProxy>(
            [](CCBScriptCallbackProxy* proxy) { return proxy->init(); });
    }
};

// The completion callback of one manager: the function and its this, both
// kept reachable by the wrapper while the manager holds it.
class JSCCBAnimationWrapper : public JSCallbackWrapper {
public:
    void animationCompleteCallback() {
        JS::Value fn = getJSCallbackFunc();
        JS::Value self = getJSCallbackThis();
        if (fn.isUndefined() || self.isUndefined()) {
            return;
        }
        ScriptingCore* host = ScriptingCore::getInstance();
        JSContext* cx = host->getGlobalContext();
        JS::RootedValue thisValue(cx, self);
        JS::RootedValue callback(cx, fn);
        host->executeJSFunctionWithThisObj(thisValue, callback);
    }
};

// The native behind an argument, when it is an object with one.
CCObject* pairedNative(const JS::Value& v) {
    return v.isObject() ? jsb::nativeAs<CCObject>(jsb_get_native(&v.toObject())) : nullptr;
}

// The script object of a native result, or null for none.
template <class T> bool giveObject(JSContext* cx, JS::CallArgs& args, T* native) {
    if (native == nullptr) {
        args.rval().setNull();
        return true;
    }
    js_proxy* proxy = js_get_or_create_proxy<T>(cx, native);
    if (proxy == nullptr || proxy->obj == nullptr) {
        return false;
    }
    args.rval().setObject(*proxy->obj);
    return true;
}

// The file name and, from the third argument, the parent size; false with
// the call's failure reported under the loader's name.
bool fileAndSize(JSContext* cx, JS::CallArgs& args, const char* function, std::string* file, CCSize* size) {
    bool ok = jsb::toString(cx, args[0], file);
    if (ok && args.length() == 3) {
        ok = jsval_to_ccsize(cx, args[2], size);
    }
    return ok || jsb::fail(cx, __FILE__, __LINE__, function, jsb::kErrorProcessing);
}

} // namespace

bool jsb_ccb_setCallbackLayerOwner(CCNode* node, const JS::Value& owner) {
    auto* proxy = dynamic_cast<CCBScriptCallbackProxy*>(node);
    if (proxy == nullptr) {
        return false;
    }
    proxy->setOwner(owner);
    return true;
}

bool js_CCBuilder_create(JSContext* cx, JS::CallArgs& args) {
    auto* library = engine::extension::CCNodeLoaderLibrary::sharedCCNodeLoaderLibrary();
    auto* loader = new JSLayerLoader();
    loader->autorelease();
    library->registerCCNodeLoader("", loader);
    auto* reader = new CCBReader(library, nullptr, nullptr, nullptr);
    reader->autorelease();
    return giveObject<CCBReader>(cx, args, reader);
}

bool js_engine_CCBReader_readNodeGraphFromFile(JSContext* cx, JS::CallArgs& args, CCBReader* self) {
    std::string file;
    CCSize size;
    if (!fileAndSize(cx, args, kReadNodes, &file, &size)) {
        return false;
    }
    // An owner without a native (a plain object) loads without an owner.
    CCObject* owner = args.length() >= 2 ? pairedNative(args[1]) : nullptr;
    CCNode* node = args.length() == 3   ? self->readNodeGraphFromFile(file.c_str(), owner, size)
                   : args.length() == 2 ? self->readNodeGraphFromFile(file.c_str(), owner)
                                        : self->readNodeGraphFromFile(file.c_str());
    return giveObject<CCNode>(cx, args, node);
}

bool js_engine_CCBReader_createSceneWithNodeGraphFromFile(JSContext* cx, JS::CallArgs& args, CCBReader* self) {
    CCObject* owner = nullptr;
    if (args.length() >= 2) {
        owner = pairedNative(args[1]);
        if (owner == nullptr) {
            return jsb::invalidNativeAtOnce(cx, jsb::kInvalidNative);
        }
    }
    std::string file;
    CCSize size;
    if (!fileAndSize(cx, args, kReadScene, &file, &size)) {
        return false;
    }
    CCScene* scene = args.length() == 3   ? self->createSceneWithNodeGraphFromFile(file.c_str(), owner, size)
                     : args.length() == 2 ? self->createSceneWithNodeGraphFromFile(file.c_str(), owner)
                                          : self->createSceneWithNodeGraphFromFile(file.c_str());
    return giveObject<CCScene>(cx, args, scene);
}

bool js_engine_CCBAnimationManager_animationCompleteCallback(JSContext* cx, JS::CallArgs& args,
                                                             CCBAnimationManager* self) {
    auto* wrapper = new JSCCBAnimationWrapper();
    wrapper->autorelease();
    wrapper->setJSCallbackThis(args[0]);
    if (args.length() >= 2) {
        wrapper->setJSCallbackFunc(args[1]);
    }
    // The manager retains the wrapper and releases the one before it.
    self->setAnimationCompletedCallback(wrapper, callfunc_selector(JSCCBAnimationWrapper::animationCompleteCallback));
    return true;
}
