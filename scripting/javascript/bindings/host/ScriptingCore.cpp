// The script host: engine start, global and realm, script loading, error
// reports, the host's global functions and the engine events.
#include "ScriptingCore.h"
#include "ScriptHostRegistration.h"
#include "js_bindings_core.h"

#include "js_proxy.h"
#include "jsb_c_proxy.h"
#include "jsb_call.h"
#include "jsb_entry.h"
#include "jsb_host.h"
#include "jsb_host_state.h"
#include "jsb_job_queue.h"
#include "jsb_precompiled.h"
#include "jsb_selfhosted_cache.h"

#include "CCDirector.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCObject.h"
#include "cocoa/CCSet.h"
#include "js_manual_conversions.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "platform/CCAccelerometerDelegate.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform/linux/CCDirectorCaller.h"
#include "platform/linux/FileUtilsLinux.h"
#include "support/MainPhase.h"
#include "support/Settings.h"
#include "touch_dispatcher/CCTouch.h"

#include <js/BuildId.h>
#include <js/CallAndConstruct.h>
#include <js/CompilationAndEvaluation.h>
#include <js/Conversions.h>
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/GCAPI.h>
#include <js/GlobalObject.h>
#include <js/Initialization.h>
#include <js/Interrupt.h>
#include <js/PropertyAndElement.h>
#include <js/Realm.h>
#include <js/SourceText.h>
#include <js/String.h>
#include <jsapi.h>
#include <jsfriendapi.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <typeinfo>

namespace {

// A full collection of every zone, finished before it returns.
void collectAllZones(JSContext* cx, JS::GCOptions options) {
    JS::PrepareForFullGC(cx);
    JS::NonIncrementalGC(cx, options, JS::GCReason::API);
}

// The frame hook of the host's work at a frame's start.
constexpr const char* kFrameHook = "script host";

// Off only for diagnosis and comparison: collections then move nothing.
const engine::FlagSetting kObjectMoving("script.gc.moving", true);

const JSClass kGlobalClass = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps, nullptr, nullptr, nullptr};

bool s_engineInitialised = false;
ScriptingCore* s_instance = nullptr;

// The interrupt from outside (the client ending): the context it reaches,
// guarded so it is never asked of a context being destroyed, and whether one
// is waiting to be served.
std::mutex s_interruptMutex;
JSContext* s_interruptibleContext = nullptr;
std::atomic<bool> s_interruptPending{false};
// Scripts the interrupt has ended (main thread).
unsigned long s_interruptsServed = 0;

// Runs at the running script's next interrupt check: a requested interrupt
// ends it (uncatchably) after reporting where it stood.
bool interruptCallback(JSContext* cx) {
    if (!s_interruptPending.exchange(false)) {
        return true;
    }
    JS::AutoFilename file;
    unsigned line = 0;
    JS::DescribeScriptedCaller(cx, &file, &line);
    js_log("%s:%u:script interrupted: the client is ending\n", file.get() ? file.get() : "<no filename=\"filename\">",
           line);
    ++s_interruptsServed;
    return false;
}

// Roots that scripts add with __jsc__.addGCRootObject, traced strongly.
class ScriptRoots : public JSBTraced {
public:
    void trace(JSTracer* trc) override {
        for (auto& root : roots) {
            JS::TraceEdge(trc, root.get(), "script root");
        }
    }
    // The clean-up empties the list itself.
    void dropScriptValues() override {}
    std::vector<std::unique_ptr<JS::Heap<JSObject*>>> roots;
};

ScriptRoots& scriptRoots() {
    static ScriptRoots* r = new ScriptRoots();
    return *r;
}

void shutdownAtExit() {
    if (s_instance) {
        s_instance->destroyContext();
    }
    JS_ShutDown();
}

bool buildIdOp(JS::BuildIdCharVector* buildId) {
    const std::string& id = jsb_precompiled_build_id();
    return buildId->append(id.data(), id.size());
}

// The file's bytes through the file utilities, or false when it is absent.
bool readFile(const std::string& fullPath, std::vector<uint8_t>* out) {
    engine::CCFileUtils* files = engine::CCFileUtils::sharedFileUtils();
    if (!files->isFileExist(fullPath)) {
        return false;
    }
    unsigned long size = 0;
    unsigned char* data = files->getFileData(fullPath.c_str(), "rb", &size);
    if (!data) {
        return false;
    }
    out->assign(data, data + size);
    delete[] data;
    return true;
}

std::string realPath(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) {
        return std::string();
    }
    std::string result(resolved);
    free(resolved);
    return result;
}

const char* touchesFunctionName(int phase) {
    switch (phase) {
    case 0: return "onTouchesBegan";
    case 1: return "onTouchesMoved";
    case 2: return "onTouchesEnded";
    case 3: return "onTouchesCancelled";
    default: return "";
    }
}

const char* touchFunctionName(int phase) {
    switch (phase) {
    case 0: return "onTouchBegan";
    case 1: return "onTouchMoved";
    case 2: return "onTouchEnded";
    case 3: return "onTouchCancelled";
    default: return "";
    }
}

// The script object of a touch, paired for the length of one event.
JSObject* touchObject(JSContext* cx, engine::CCObject* touch) {
    if (!touch) {
        return nullptr;
    }
    static const uint32_t touchId = jsb_type_hash("N6engine7CCTouchE");
    js_type_class* type = jsb_get_type_for_dynamic_name(typeid(*touch).name(), touchId);
    js_proxy* proxy = jsb_create_proxy_of_type(cx, touch, type);
    return proxy ? proxy->obj.get() : nullptr;
}

void unpairTouch(engine::CCObject* touch) {
    js_proxy* proxy = jsb_get_native_proxy(touch);
    jsb_remove_proxy(proxy, proxy);
}

} // namespace

// --- life cycle ---

ScriptingCore* ScriptingCore::getInstance() {
    if (!s_instance) {
        s_instance = new ScriptingCore();
    }
    return s_instance;
}

void ScriptingCore::destroyInstance() { delete s_instance; }

ScriptingCore::ScriptingCore() { m_registrationList.push_back(registerDefaultClasses); }

ScriptingCore::~ScriptingCore() {
    engine::CCDirectorCaller::setFrameHook(kFrameHook, nullptr);
    destroyContext();
    if (s_instance == this) {
        s_instance = nullptr;
    }
}

void ScriptingCore::destroyContext() {
    cleanup();
    if (m_cx) {
        {
            std::lock_guard<std::mutex> lock(s_interruptMutex);
            s_interruptibleContext = nullptr;
        }
        // The bindings' states drop their script values while the context
        // runs; its last collection's finalizers still find the states.
        jsb_internal::releaseHostStates();
        jsb_internal::clearCProxyTable();
        m_movingDisabler.reset();
        JS_DestroyContext(m_cx);
        m_cx = nullptr;
        m_jobs.reset();
    }
    jsb_internal::destroyHostStates();
}

void ScriptingCore::addRegisterCallback(RegisterFunction fn) { m_registrationList.push_back(fn); }

void ScriptingCore::addCleanupCallback(CleanupFunction fn) {
    if (std::find(m_cleanupList.begin(), m_cleanupList.end(), fn) == m_cleanupList.end()) {
        m_cleanupList.push_back(fn);
    }
}

void ScriptingCore::start() { createGlobalContext(); }

void ScriptingCore::reset() {
    cleanup();
    if (m_cx) {
        // The old global and all it reached are garbage now, but nothing
        // would collect them: the collector starts by itself only for a zone
        // that allocates, and nothing allocates in the old global's any more.
        // A full collection frees it before the new game boots, which reuses
        // the memory; its sweeping goes on beside the boot. (A shrinking one
        // would first wait for all of it, to compact the live zones: no less
        // memory at the next boot's peak, and a longer reset.)
        collectAllZones(m_cx, JS::GCOptions::Normal);
    }
    createGlobalContext();
}

bool ScriptingCore::ensureEngine() {
    if (m_cx) {
        return true;
    }
    if (!s_engineInitialised) {
        if (!JS_Init()) {
            engine::CCLog("script host: the script engine could not start");
            return false;
        }
        s_engineInitialised = true;
        JS::SetProcessBuildIdOp(buildIdOp);
        // The engine's helper threads must stop before its static objects go.
        std::atexit(shutdownAtExit);
    }
    // The engine's built-in code is decoded from the copy an earlier run
    // saved in the caches directory; when the engine refuses that copy, the
    // context is spent and a fresh one parses the code.
    const std::string builtins = engine::FileUtilsLinux::getCachesPath() + "script-builtins.bin";
    jsb_internal::SelfHostedStart start = jsb_internal::SelfHostedStart::CopyRefused;
    for (int attempt = 0; attempt < 2 && start == jsb_internal::SelfHostedStart::CopyRefused; ++attempt) {
        if (m_cx) {
            engine::CCLog("script host: the saved built-in code was refused; parsing it again");
            JS_DestroyContext(m_cx);
        }
        m_cx = JS_NewContext(8L * 1024 * 1024);
        if (!m_cx) {
            engine::CCLog("script host: no script context");
            return false;
        }
        JS_SetGCParameter(m_cx, JSGC_MAX_BYTES, 0xFFFFFFFF);
        // The only scripts here are the game's own, which reach every file,
        // key and socket of the process through the API anyway, so the JIT's
        // speculation barriers guard no secret from them. They do cost: each
        // native call that returns a value waits at a fence, and guarded
        // loads wait on their guard, so a loop over thousands of sprites
        // cannot overlap one sprite's memory access with the next.
        for (JSJitCompilerOption option :
             {JSJITCOMPILER_SPECTRE_INDEX_MASKING, JSJITCOMPILER_SPECTRE_OBJECT_MITIGATIONS,
              JSJITCOMPILER_SPECTRE_STRING_MITIGATIONS, JSJITCOMPILER_SPECTRE_VALUE_MASKING,
              JSJITCOMPILER_SPECTRE_JIT_TO_CXX_CALLS}) {
            JS_SetGlobalJitCompilerOption(m_cx, option, 0);
        }
        JS_SetNativeStackQuota(m_cx, 500000);
        // The job queue must exist before the self-hosted code starts.
        m_jobs = std::make_unique<jsb_internal::HostJobQueue>(m_cx);
        start = jsb_internal::startSelfHostedCode(m_cx, builtins);
    }
    if (start != jsb_internal::SelfHostedStart::Decoded && start != jsb_internal::SelfHostedStart::Parsed) {
        engine::CCLog("script host: the script engine's built-in code did not start");
        JS_DestroyContext(m_cx);
        m_cx = nullptr;
        m_jobs.reset();
        return false;
    }
    jsb_internal::attachTracer(m_cx);
    jsb_internal::attachCProxyTable(m_cx);
    JS_AddInterruptCallback(m_cx, interruptCallback);
    {
        std::lock_guard<std::mutex> lock(s_interruptMutex);
        s_interruptibleContext = m_cx;
    }
    setObjectMoving(kObjectMoving.value());
    return true;
}

void ScriptingCore::createGlobalContext() {
    if (!ensureEngine()) {
        return;
    }
    if (m_global) {
        cleanup();
    }
    JS::RealmOptions options;
    JS::RootedObject global(m_cx, JS_NewGlobalObject(m_cx, &kGlobalClass, nullptr, JS::FireOnNewGlobalHook, options));
    if (!global) {
        reportPendingException(m_cx);
        engine::CCLog("script host: no global object");
        return;
    }
    m_outerRealm = JS::EnterRealm(m_cx, global);
    m_inRealm = true;
    if (!JS::InitRealmStandardClasses(m_cx)) {
        reportPendingException(m_cx);
    }
    m_global = std::make_unique<JS::PersistentRootedObject>(m_cx, global);
    jsb_internal::setHost(m_cx, m_global.get());
    // By index: a registration may add further registrations.
    for (size_t i = 0; i < m_registrationList.size(); ++i) {
        m_registrationList[i](m_cx, global);
        if (JS_IsExceptionPending(m_cx)) {
            reportPendingException(m_cx);
        }
    }
}

void ScriptingCore::cleanup() {
    if (!m_cx) {
        return;
    }
    // Registrations end what they began while the pairings still stand.
    for (CleanupFunction fn : m_cleanupList) {
        fn();
    }
    removeAllRoots(m_cx);
    scriptRoots().roots.clear();
    // The schedule tables hold script objects of the old global.
    JSScheduleWrapper::removeAllTargets();
    // What natives that outlive the scripts still hold of them (listeners,
    // scheduled wrappers, delegates, handlers) goes with the pairings.
    jsb_internal::dropHeldScriptValues();
    if (m_inRealm) {
        JS::LeaveRealm(m_cx, m_outerRealm);
        m_inRealm = false;
        m_outerRealm = nullptr;
    }
    jsb_internal::setHost(m_cx, nullptr);
    m_global.reset();
    m_restartPending = false;
    jsb_internal::clearLastLog();
}

JSObject* ScriptingCore::getGlobalObject() { return m_global ? m_global->get() : nullptr; }

void ScriptingCore::frameStarted() {
    // Each piece names itself to the quit's watcher: a native call that
    // never returns is reported where it holds the frame.
    if (m_restartPending) {
        engine::MainPhaseScope phase("the script host's restart at the frame's start");
        m_restartPending = false;
        m_sceneLeft = false;
        reset();
    }
    if (m_sceneLeft) {
        engine::MainPhaseScope phase("the collection after a scene's end at the frame's start");
        m_sceneLeft = false;
        collectAfterScene();
    }
    if (m_cx && m_global) {
        engine::MainPhaseScope phase("the promise jobs at the frame's start");
        m_jobs->run(m_cx);
    }
}

void ScriptingCore::attachToFrameLoop() {
    // After the services' hooks, whose deliveries the scripts then hear in
    // the same frame.
    engine::CCDirectorCaller::setFrameHook(
        kFrameHook,
        [] {
            if (s_instance) {
                s_instance->frameStarted();
            }
        },
        engine::CCDirectorCaller::FrameStage::Scripts);
}

void ScriptingCore::collectAfterScene() {
    // The scene's script objects became garbage at once as the director
    // released it, but the collector would not come for them: it starts by
    // itself for a zone whose heap grows, and what they own of the native
    // heap (a physics space holds hundreds of kilobytes) counts only towards
    // its malloc trigger, tens of megabytes away. A level replaced by a
    // fresh copy of itself left every round's space behind that way. Scenes
    // whose objects took on no native memory since the last collection
    // leave it to the collector, as before.
    if (!m_cx || !m_global || jsb_c_proxy_held_since_collection() == 0) {
        return;
    }
    collectAllZones(m_cx, JS::GCOptions::Normal);
}

void ScriptingCore::garbageCollect(bool shrinking) {
    if (!m_cx) {
        return;
    }
    JS_GC(m_cx, JS::GCReason::API);
    if (shrinking) {
        collectAllZones(m_cx, JS::GCOptions::Shrink);
    }
}

void ScriptingCore::setObjectMoving(bool enabled) {
    if (!m_cx) {
        return;
    }
    if (enabled) {
        m_movingDisabler.reset();
        JS_SetGCParameter(m_cx, JSGC_COMPACTING_ENABLED, 1);
    } else if (!m_movingDisabler) {
        m_movingDisabler = std::make_unique<JS::AutoDisableGenerationalGC>(m_cx);
        JS_SetGCParameter(m_cx, JSGC_COMPACTING_ENABLED, 0);
    }
}

std::string ScriptingCore::precompiledScriptRoot() const {
    return m_precompiledRoot.empty() ? engine::FileUtilsLinux::getResourceDirectory() : m_precompiledRoot;
}

// --- running scripts ---

bool ScriptingCore::runScript(const char* path, JS::HandleObject global, JSContext* cx) {
    if (!path) {
        return false;
    }
    if (!cx) {
        cx = m_cx;
    }
    if (!cx || (!global && !m_global)) {
        return false;
    }
    JS::RootedObject target(cx, global ? global.get() : m_global->get());
    engine::CCFileUtils* files = engine::CCFileUtils::sharedFileUtils();
    std::string fullPath = files->fullPathForFilename(path);

    JSAutoRealm realm(cx, target);
    JS::RootedScript script(cx);
    std::vector<uint8_t> bytes;
    bool sourceFound = readFile(fullPath, &bytes);
    if (sourceFound) {
        size_t skip = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
        JS::CompileOptions options(cx);
        options.setFileAndLine(fullPath.c_str(), 1);
        JS::SourceText<mozilla::Utf8Unit> source;
        const char* text = reinterpret_cast<const char*>(bytes.data()) + skip;
        if (source.init(cx, bytes.empty() ? "" : text, bytes.size() - skip, JS::SourceOwnership::Borrowed)) {
            script = JS::Compile(cx, options, source);
        }
        if (!script) {
            reportPendingException(cx);
        }
    }
    bool precompiledFound = false;
    if (!script) {
        std::string jscPath = files->fullPathForFilename(jsb_precompiled_name(path).c_str());
        std::vector<uint8_t> container;
        if (readFile(jscPath, &container)) {
            precompiledFound = true;
            std::string root = realPath(precompiledScriptRoot());
            std::string real = realPath(jscPath);
            if (root.empty() || real.compare(0, root.size() + 1, root + "/") != 0) {
                // The stencil decoder trusts its input: only the bundle's files.
                js_log("%s: precompiled script outside the application bundle refused", jscPath.c_str());
            } else {
                script = jsb_decode_precompiled(cx, container.data(), container.size(), fullPath.c_str());
                if (!script) {
                    js_log("%s: not a precompiled script of this build", jscPath.c_str());
                }
            }
        }
    }
    if (!script) {
        if (!sourceFound && !precompiledFound) {
            jsb::reportError(jsb::ErrorReport{fullPath, 0, std::string("can't open ") + path});
            // The line above names only the missing file; a script's
            // require (or executeScript) also names where it asked.
            JS::AutoFilename callerFile;
            unsigned callerLine = 0;
            if (JS::DescribeScriptedCaller(cx, &callerFile, &callerLine) && callerFile.get()) {
                jsb::reportError(jsb::ErrorReport{callerFile.get(), callerLine,
                                                  std::string("the script ") + path + " asked for here is missing"});
            }
        }
        return false;
    }
    bool ok = JS_ExecuteScript(cx, script);
    if (!ok) {
        engine::CCLog("(evaluatedOK == JS_FALSE)");
        reportPendingException(cx);
    }
    return ok;
}

bool ScriptingCore::evalString(const char* text, JS::MutableHandleValue result, const char* fileName, JSContext* cx,
                               JS::HandleObject global) {
    if (!cx) {
        cx = m_cx;
    }
    if (!text || !cx || (!global && !m_global)) {
        return false;
    }
    JS::RootedObject target(cx, global ? global.get() : m_global->get());
    JSAutoRealm realm(cx, target);
    JS::CompileOptions options(cx);
    options.setFileAndLine(fileName, 1);
    JS::SourceText<mozilla::Utf8Unit> source;
    if (!source.init(cx, text, strlen(text), JS::SourceOwnership::Borrowed)) {
        reportPendingException(cx);
        return false;
    }
    JS::RootedScript script(cx, JS::Compile(cx, options, source));
    if (!script) {
        reportPendingException(cx);
        return false;
    }
    bool ok = JS_ExecuteScript(cx, script, result);
    if (!ok) {
        fprintf(stderr, "(evaluatedOK == JS_FALSE)\n");
        reportPendingException(cx);
    }
    return ok;
}

bool ScriptingCore::evalString(const char* text, const char* fileName) {
    if (!m_cx) {
        return false;
    }
    JS::RootedValue ignored(m_cx);
    return evalString(text, &ignored, fileName);
}

int ScriptingCore::executeString(const char* code) {
    evalString(code);
    return 0;
}

// --- calling script functions ---

bool ScriptingCore::executeFunctionWithOwner(JS::HandleValue owner, const char* name,
                                             const JS::HandleValueArray& args) {
    JS::RootedValue ignored(m_cx);
    return executeFunctionWithOwner(owner, name, args, &ignored);
}

bool ScriptingCore::executeFunctionWithOwner(JS::HandleValue owner, const char* name, const JS::HandleValueArray& args,
                                             JS::MutableHandleValue result) {
    return jsb::callFunctionOf(m_cx, owner, name, args, result);
}

void ScriptingCore::executeJSFunctionWithThisObj(JS::HandleValue thisValue, JS::HandleValue callback,
                                                 const JS::HandleValueArray& args) {
    JS::RootedValue ignored(m_cx);
    executeJSFunctionWithThisObj(thisValue, callback, args, &ignored);
}

void ScriptingCore::executeJSFunctionWithThisObj(JS::HandleValue thisValue, JS::HandleValue callback,
                                                 const JS::HandleValueArray& args, JS::MutableHandleValue result) {
    jsb::callFunctionWithThis(m_cx, thisValue, callback, args, result);
}

bool ScriptingCore::setReservedSpot(uint32_t index, JS::HandleObject obj, JS::HandleValue value) {
    jsb_set_reserved_slot(obj, index, value);
    return true;
}

// --- roots ---

void ScriptingCore::removeAllRoots(JSContext* cx) { jsb_internal::removeAllPairsAndTypes(); }

void ScriptingCore::removeScriptObjectByCCObject(engine::CCObject* object) {
    js_proxy* proxy = jsb_get_native_proxy(object);
    if (proxy) {
        jsb_remove_proxy(proxy, proxy);
    }
}

size_t ScriptingCore::scriptRootCount() const { return scriptRoots().roots.size(); }

void ScriptingCore::requestScriptInterrupt() {
    s_interruptPending.store(true);
    std::lock_guard<std::mutex> lock(s_interruptMutex);
    if (s_interruptibleContext) {
        JS_RequestInterruptCallback(s_interruptibleContext);
    }
}

void ScriptingCore::cancelScriptInterrupt() { s_interruptPending.store(false); }

unsigned long ScriptingCore::interruptsServed() { return s_interruptsServed; }

// --- diagnostics ---

void ScriptingCore::reportError(JSContext*, const char* message, JSErrorReport* report) {
    jsb::reportError(message, report);
}

bool ScriptingCore::reportPendingException(JSContext* cx) { return jsb::reportPendingException(cx); }

void ScriptingCore::addScriptRoot(JS::HandleObject obj) {
    scriptRoots().roots.push_back(std::make_unique<JS::Heap<JSObject*>>(obj));
}

void ScriptingCore::removeScriptRoot(JS::HandleObject obj) {
    auto& roots = scriptRoots().roots;
    for (auto it = roots.begin(); it != roots.end(); ++it) {
        if ((*it)->unbarrieredGet() == obj) {
            roots.erase(it);
            return;
        }
    }
}

// --- engine events ---

int ScriptingCore::executeNodeEvent(engine::CCNode* node, int kind) {
    js_proxy* proxy = jsb_get_native_proxy(static_cast<engine::CCObject*>(node));
    if (!proxy || !m_cx) {
        return 0;
    }
    const char* name = nullptr;
    switch (kind) {
    case engine::kNodeOnEnter: name = "onEnter"; break;
    case engine::kNodeOnExit: name = "onExit"; break;
    case engine::kNodeOnEnterTransitionDidFinish: name = "onEnterTransitionDidFinish"; break;
    case engine::kNodeOnExitTransitionDidStart: name = "onExitTransitionDidStart"; break;
    default: break;
    }
    if (name) {
        JS::RootedValue owner(m_cx, JS::ObjectValue(*proxy->obj.get()));
        JS::RootedValueArray<1> args(m_cx);
        args[0].setInt32(1);
        executeFunctionWithOwner(owner, name, args);
    }
    // The node's script schedules follow it: paused while it is out of the
    // running tree, removed at its cleanup.
    jsb::scheduleNodeEvent(proxy->obj.get(), node, kind);
    // A scene's cleanup is its end (replaced or popped): its objects are
    // garbage once the director has released it, by the next frame.
    if (kind == engine::kNodeOnCleanup && dynamic_cast<engine::CCScene*>(node)) {
        m_sceneLeft = true;
    }
    return 1;
}

int ScriptingCore::executeMenuItemEvent(engine::CCMenuItem* item) {
    js_proxy* proxy = jsb_get_native_proxy(item);
    if (!proxy || !m_cx) {
        return 0;
    }
    JS::RootedObject itemObj(m_cx, proxy->obj.get());
    JS::RootedValue callback(m_cx, jsb_get_reserved_slot(itemObj, JSB_SLOT_CALLBACK));
    if (callback.isUndefined()) {
        return 1;
    }
    JS::RootedValue thisValue(m_cx, jsb_get_reserved_slot(itemObj, JSB_SLOT_THIS));
    if (thisValue.isUndefined()) {
        thisValue.setObject(*itemObj);
    }
    JS::RootedValueArray<1> args(m_cx);
    args[0].setObject(*itemObj);
    JSAutoRealm realm(m_cx, itemObj);
    executeJSFunctionWithThisObj(thisValue, callback, args);
    return 1;
}

int ScriptingCore::executeSchedule(int handler, float dt, engine::CCNode* node) {
    js_proxy* proxy = node ? jsb_get_native_proxy(static_cast<engine::CCObject*>(node)) : nullptr;
    if (!proxy || !m_cx) {
        return 0;
    }
    JS::RootedValue owner(m_cx, JS::ObjectValue(*proxy->obj.get()));
    JS::RootedValueArray<1> args(m_cx);
    args[0].set(JS::CanonicalizedDoubleValue(dt));
    executeFunctionWithOwner(owner, "update", args);
    return 1;
}

int ScriptingCore::executeLayerTouchesEvent(engine::CCLayer* layer, int phase, engine::CCSet* touches) {
    if (!m_cx) {
        return 1;
    }
    js_proxy* proxy = jsb_get_native_proxy(layer);
    JS::RootedObject owner(m_cx, proxy ? proxy->obj.get() : nullptr);
    return executeCustomTouchesEvent(phase, touches, owner);
}

int ScriptingCore::executeCustomTouchesEvent(int phase, engine::CCSet* touches, JS::HandleObject owner) {
    JSContext* cx = m_cx;
    if (!cx || !m_global) {
        return 1;
    }
    JS::RootedObject array(cx, JS::NewArrayObject(cx, 0));
    if (!array) {
        reportPendingException(cx);
        return 1;
    }
    if (touches) {
        uint32_t index = 0;
        for (engine::CCObject* touch : *touches) {
            JS::RootedObject obj(cx, touchObject(cx, touch));
            JS::RootedValue value(cx, obj ? JS::ObjectValue(*obj) : JS::NullValue());
            if (!JS_SetElement(cx, array, index++, value)) {
                reportPendingException(cx);
                break;
            }
        }
    }
    if (owner) {
        JS::RootedValue ownerValue(cx, JS::ObjectValue(*owner));
        JS::RootedValueArray<1> args(cx);
        args[0].setObject(*array);
        executeFunctionWithOwner(ownerValue, touchesFunctionName(phase), args);
    }
    if (touches) {
        for (engine::CCObject* touch : *touches) {
            unpairTouch(touch);
        }
    }
    return 1;
}

int ScriptingCore::executeLayerTouchEvent(engine::CCLayer* layer, int phase, engine::CCTouch* touch) {
    if (!m_cx) {
        return 0;
    }
    js_proxy* proxy = jsb_get_native_proxy(layer);
    if (!proxy) {
        // The touch is not handed out, but its pairing rule still holds.
        return 0;
    }
    JS::RootedObject owner(m_cx, proxy->obj.get());
    JS::RootedValue result(m_cx);
    executeCustomTouchEvent(phase, touch, owner, &result);
    return result.isBoolean() && result.toBoolean() ? 1 : 0;
}

int ScriptingCore::executeCustomTouchEvent(int phase, engine::CCTouch* touch, JS::HandleObject owner) {
    JS::RootedValue result(m_cx);
    return executeCustomTouchEvent(phase, touch, owner, &result);
}

int ScriptingCore::executeCustomTouchEvent(int phase, engine::CCTouch* touch, JS::HandleObject owner,
                                           JS::MutableHandleValue result) {
    JSContext* cx = m_cx;
    if (!cx || !m_global) {
        return 1;
    }
    engine::CCObject* touchObjectNative = touch;
    JS::RootedObject obj(cx, touchObject(cx, touchObjectNative));
    if (owner) {
        JS::RootedValue ownerValue(cx, JS::ObjectValue(*owner));
        JS::RootedValueArray<1> args(cx);
        args[0].set(obj ? JS::ObjectValue(*obj) : JS::NullValue());
        executeFunctionWithOwner(ownerValue, touchFunctionName(phase), args, result);
    }
    unpairTouch(touchObjectNative);
    return 1;
}

int ScriptingCore::executeLayerKeypadEvent(engine::CCLayer* layer, int kind) {
    js_proxy* proxy = jsb_get_native_proxy(layer);
    if (!proxy || !m_cx) {
        return 0;
    }
    const char* name = kind == engine::kTypeBackClicked   ? "backClicked"
                       : kind == engine::kTypeMenuClicked ? "menuClicked"
                                                          : nullptr;
    if (name) {
        JS::RootedValue owner(m_cx, JS::ObjectValue(*proxy->obj.get()));
        executeFunctionWithOwner(owner, name);
    }
    return 1;
}

int ScriptingCore::executeAccelerometerEvent(engine::CCLayer* layer, engine::CCAcceleration* value) {
    js_proxy* proxy = jsb_get_native_proxy(layer);
    if (!proxy || !m_cx || !value) {
        return 1;
    }
    JS::RootedObject obj(m_cx, proxy->obj.get());
    JSAutoRealm realm(m_cx, obj);
    JS::RootedValueArray<1> args(m_cx);
    args[0].set(ccacceleration_to_jsval(m_cx, value->x, value->y, value->z, value->timestamp));
    JS::RootedValue owner(m_cx, JS::ObjectValue(*obj));
    executeFunctionWithOwner(owner, "onAccelerometer", args);
    return 1;
}

bool ScriptingCore::parseConfig(ConfigType kind, const std::string& text) {
    JSContext* cx = m_cx;
    if (!cx || !m_global) {
        return false;
    }
    JS::RootedValueArray<2> args(cx);
    args[0].setInt32(static_cast<int32_t>(kind));
    if (text.empty()) {
        args[1].setNull();
    } else {
        JSAutoRealm realm(cx, m_global->get());
        JSString* str = JS_NewStringCopyUTF8N(cx, JS::UTF8Chars(text.data(), text.size()));
        if (!str) {
            reportPendingException(cx);
            args[1].setNull();
        } else {
            args[1].setString(str);
        }
    }
    JS::RootedValue global(cx, JS::ObjectValue(*m_global->get()));
    return executeFunctionWithOwner(global, "__onParseConfig", args);
}

void declareScriptingCoreSettings() { engine::declareSettings({&kObjectMoving}); }

// The host's registration list (ScriptHostRegistration.h).
void registerScriptHost() {
    declareScriptingCoreSettings();
    declareScriptLogSettings();
    declareHostFunctionSettings();
}
