// The data reader's background loads: requests on the main thread, the loader
// thread that reads and decodes them newest first, the main thread's
// completion step that finishes one file a frame, and cancelling.
//
// Ownership: a request and its context belong to the main thread except
// while the loader works on them; the loader makes records but never
// releases one (a record a file replaces is kept in the context), so every
// reference count the loader touches is one of its own objects', and every
// last release happens on the main thread.
#include "Studio/Armature/utils/CCDataReaderHelper.h"

#include "CCDirector.h"
#include "CCScheduler.h"
#include "Studio/Armature/utils/ArmatureFileText.h"
#include "Studio/Armature/utils/CCArmatureDataManager.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "script_support/CCScriptSupport.h"

namespace engine::extension {

namespace {

std::atomic<int> s_loaderThreads{0};

// 1 for the JSON reader, 0 for the XML reader (also for any other kind,
// which it reads as nothing).
int configTypeOf(const std::string& path) {
    const std::string extension = armatureExtensionOf(path);
    return extension == ".json" || extension == ".ExportJson" ? 1 : 0;
}

// One background load of the file at path and its sheets, tagged (for a
// script's callback) or not.
std::unique_ptr<_AsyncStruct> makeRequest(const std::string& path, const char* imagePath, const char* plistPath,
                                          const char* tag, CCObject* target, SEL_SCHEDULE selector) {
    auto request = std::make_unique<_AsyncStruct>();
    request->fileName = path;
    request->baseFilePath = armatureBasePath(path);
    request->target = target;
    request->selector = selector;
    request->autoLoadSpriteFile = CCArmatureDataManager::sharedArmatureDataManager()->isAutoLoadSpriteFile();
    request->imagePath = orEmpty(imagePath);
    request->plistPath = orEmpty(plistPath);
    request->tag = tag;
    request->configType = configTypeOf(path);
    return request;
}

} // namespace

CCDataReaderHelper::CCDataReaderHelper() = default;

CCDataReaderHelper::~CCDataReaderHelper() {
    // Requests still queued are dropped (nobody is left to complete them);
    // one being read is waited for.
    m_requests.close();
    if (m_loader.joinable()) {
        m_loader.join();
        --s_loaderThreads;
    }
    m_requests.clear();
    m_results.drain([](std::unique_ptr<_DataInfo>&&) {});
}

int CCDataReaderHelper::loaderThreadCount() { return s_loaderThreads.load(); }

void CCDataReaderHelper::setLoaderPaused(bool paused) { m_requests.hold(paused); }

void CCDataReaderHelper::setLoaderHook(std::function<void(const std::string&)> hook) {
    std::lock_guard<std::mutex> lock(m_hookMutex);
    m_hook = std::move(hook);
}

void CCDataReaderHelper::runScriptCallback(const std::string& tag) {
    CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (engine == nullptr) {
        return;
    }
    // The tag goes in as the caller wrote it: the game's scripts pass a
    // quoted string.
    const std::string code = "VCharacterUtil.jsbingdingCallBack(" + tag + ");";
    engine->executeString(code.c_str());
}

void CCDataReaderHelper::scheduleCompletion() {
    CCScheduler* scheduler = CCDirector::sharedDirector()->getScheduler();
    if (m_scheduledOn == scheduler) {
        return;
    }
    // A scheduler of an ended director let the step go with it.
    m_scheduledOn = scheduler;
    scheduler->scheduleSelector(schedule_selector(CCDataReaderHelper::addDataAsyncCallBack), this, 0, false);
}

void CCDataReaderHelper::unscheduleCompletion() {
    CCScheduler* scheduler = CCDirector::sharedDirector()->getScheduler();
    const bool scheduled = m_scheduledOn == scheduler;
    m_scheduledOn = nullptr;
    if (scheduled) {
        // May release the last reference of a purged helper: nothing of this
        // object is used after.
        scheduler->unscheduleSelector(schedule_selector(CCDataReaderHelper::addDataAsyncCallBack), this);
    }
}

void CCDataReaderHelper::queueRequest(std::unique_ptr<_AsyncStruct> request) {
    if (m_pending == 0) {
        scheduleCompletion();
    }
    ++m_pending;
    ++m_total;
    if (request->target != nullptr) {
        request->target->retain();
    }
    // The file utilities are made on first use, without a lock: make them
    // here, so the loader only ever finds them made.
    CCFileUtils::sharedFileUtils();
    m_requests.push(std::move(request));
    if (!m_loader.joinable()) {
        m_loader = std::thread(&CCDataReaderHelper::loadData, this);
        ++s_loaderThreads;
    }
}

void CCDataReaderHelper::addDataFromFileAsync(const char* imagePath, const char* plistPath, const char* filePath,
                                              CCObject* target, SEL_SCHEDULE selector) {
    const std::string path = orEmpty(filePath);
    if (isLoaded(path)) {
        if (target != nullptr && selector != nullptr) {
            const float progress = m_pending == 0 && m_total == 0
                                       ? 1.0f
                                       : static_cast<float>(m_total - m_pending) / static_cast<float>(m_total);
            (target->*selector)(progress);
        }
        return;
    }
    noteLoading(path);

    queueRequest(makeRequest(path, imagePath, plistPath, "", target, selector));
}

void CCDataReaderHelper::addDataFromFileAsyncWithTag(const char* imagePath, const char* plistPath, const char* filePath,
                                                     const char* tag, CCObject* target, SEL_SCHEDULE selector) {
    const std::string path = orEmpty(filePath);
    if (isLoaded(path)) {
        if (target != nullptr && selector != nullptr) {
            runScriptCallback(orEmpty(tag));
        }
        return;
    }
    // A tagged request is listed as loaded only once it has completed.
    queueRequest(makeRequest(path, imagePath, plistPath, orEmpty(tag), target, selector));
}

void CCDataReaderHelper::loadData() {
    // The newest request first: the file asked for last is ready soonest.
    while (std::unique_ptr<_AsyncStruct> request = m_requests.pop()) {
        std::function<void(const std::string&)> hook;
        {
            std::lock_guard<std::mutex> lock(m_hookMutex);
            hook = m_hook;
        }
        if (hook) {
            hook(request->fileName);
        }

        request->fileContent = readArmatureFileText(request->fileName);
        auto dataInfo = std::make_unique<_DataInfo>();
        dataInfo->fileName = request->fileName;
        dataInfo->baseFilePath = request->baseFilePath;
        const std::string& text = request->fileContent;
        const int configType = request->configType;
        dataInfo->request = std::move(request);
        if (configType == 1) {
            addDataFromJsonCache(text.data(), text.size(), dataInfo.get());
        } else {
            addDataFromCache(text.data(), text.size(), dataInfo.get());
        }
        // The text is not needed any more; the main thread finishes the rest.
        std::string().swap(dataInfo->request->fileContent);
        m_results.post(std::move(dataInfo));
    }
}

void CCDataReaderHelper::addDataAsyncCallBack(float) {
    std::optional<std::unique_ptr<_DataInfo>> taken = m_results.take();
    if (!taken) {
        return;
    }
    std::unique_ptr<_DataInfo> dataInfo = std::move(*taken);
    const _AsyncStruct* request = dataInfo->request.get();

    noteLoaded(request->fileName, registerStaged(dataInfo.get()));

    CCArmatureDataManager* manager = CCArmatureDataManager::sharedArmatureDataManager();
    // Recorded under the empty path, so that unloading the file leaves
    // them; the file still knows them, to add them again.
    if (!request->imagePath.empty() && !request->plistPath.empty()) {
        manager->addSpriteFrameFromFile(request->plistPath.c_str(), request->imagePath.c_str(), "");
        manager->noteFileSheet(request->fileName, request->plistPath, request->imagePath);
    }
    while (!dataInfo->spriteSheetNames.empty()) {
        const std::string base = request->baseFilePath + dataInfo->spriteSheetNames.front();
        dataInfo->spriteSheetNames.pop();
        manager->addSpriteFrameFromFile((base + ".plist").c_str(), (base + ".png").c_str(), "");
        manager->noteFileSheet(request->fileName, base + ".plist", base + ".png");
    }

    --m_pending;
    if (request->target != nullptr && request->selector != nullptr) {
        if (!request->tag.empty()) {
            runScriptCallback(request->tag);
        } else {
            (request->target->*(request->selector))(static_cast<float>(m_total - m_pending) /
                                                    static_cast<float>(m_total));
        }
    }
    // The request goes with its context, and lets its target go.
    dataInfo.reset();

    if (m_pending == 0) {
        m_total = 0;
        unscheduleCompletion();
    }
}

std::vector<std::string> CCDataReaderHelper::getAllAsyncConfigAndRemoveAll() {
    std::vector<std::unique_ptr<_AsyncStruct>> cancelled = m_requests.clear();
    std::vector<std::string> paths;
    for (auto it = cancelled.rbegin(); it != cancelled.rend(); ++it) {
        paths.push_back((*it)->fileName);
        removeConfigFile((*it)->fileName.c_str());
        --m_pending;
        it->reset();
    }
    if (!cancelled.empty() && m_pending == 0) {
        m_total = 0;
        unscheduleCompletion();
    }
    return paths;
}

} // namespace engine::extension
