// CCDataReaderHelper: turns armature export files (XML or JSON, plain or
// packed) into the data records and registers them with the data manager,
// at once on the calling thread or in the background on one loader thread.
//
// Loading: a file is read plain, or from name + ".gzvelmo" (zlib or gzip), or
// from name + "gzvelmo" (scrambled with the "armature.scramble.key" setting,
// then zlib or gzip); the reader is chosen by the extension of the path asked
// for. The loaded-file list holds each path once; a load that registers
// nothing (a missing, empty, unreadable or unparsable file, or one of another
// kind) leaves it, with a log line, so the file can be loaded once it is
// there.
//
// Background loads: requests are served newest first on the loader thread,
// which reads and decodes each file into records of its own (never touching
// the registries, except to look up an armature under the registry lock).
// The main thread finishes one file a frame: it registers the records, adds
// the sprite sheets and tells the requester (the selector with the loaded
// fraction, or the scripts' callback for a tag). The singleton owns the
// thread and joins it when it goes; purging it while loads are pending lets
// them complete first, since the scheduler holds it until the last one has.
#pragma once

#include "cocoa/CCObject.h"
#include "platform/MainThreadQueue.h"
#include "platform/WorkerQueue.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <vector>

namespace engine {
class CCScheduler;
}

namespace engine::extension {

class CCArmatureData;

// One background request; it lets its target go when it ends, on the main
// thread (the loader hands every request it takes on to the main thread).
struct _AsyncStruct {
    _AsyncStruct() = default;
    _AsyncStruct(const _AsyncStruct&) = delete;
    _AsyncStruct& operator=(const _AsyncStruct&) = delete;
    ~_AsyncStruct() {
        if (target != nullptr) {
            target->release();
        }
    }

    std::string fileName;
    // The file text, read on the loader thread.
    std::string fileContent;
    // 0 the XML reader, 1 the JSON reader.
    int configType = 0;
    std::string baseFilePath;
    // Told of completion, or null; retained while the request lives.
    CCObject* target = nullptr;
    SEL_SCHEDULE selector = nullptr;
    // The manager's flag when the request was made.
    bool autoLoadSpriteFile = false;
    std::string imagePath;
    std::string plistPath;
    // The scripts' tag; empty for an untagged request.
    std::string tag;
};

// The parse context of one file. The records a load decodes are staged here
// (each holding one reference) and registered on the main thread.
struct _DataInfo {
    enum class Kind { Armature, Animation, Texture };
    struct Staged {
        Kind kind;
        std::string name;
        CCObject* record;
    };

    _DataInfo() = default;
    _DataInfo(const _DataInfo&) = delete;
    _DataInfo& operator=(const _DataInfo&) = delete;
    // Releases what is still staged or kept; on the main thread.
    ~_DataInfo();

    // Takes over one reference of record.
    void stage(Kind kind, const std::string& name, CCObject* record);
    // Keeps one reference of a record replaced while decoding, so that its
    // last release happens on the main thread.
    void keep(CCObject* record);
    // The last staged armature of that name, or null.
    CCArmatureData* stagedArmature(const std::string& name) const;

    // The background request, or null for a load on the calling thread.
    std::unique_ptr<_AsyncStruct> request;
    // Sheet names the JSON reader found during a background load.
    std::queue<std::string> spriteSheetNames;
    float contentScale = 0.0f;
    std::string fileName;
    std::string baseFilePath;
    float positionScale = 0.0f;
    float xmlVersion = 0.0f;
    float jsonVersion = 0.0f;

    std::vector<Staged> staged;
    std::vector<CCObject*> kept;
    // Records registered from this context so far.
    int registeredCount = 0;
};

class CCDataReaderHelper : public CCObject {
public:
    static CCDataReaderHelper* sharedDataReaderHelper();
    // Empties the loaded-file list and releases the singleton.
    static void purge();

    // Loads the file on the calling thread unless its path is loaded.
    static void addDataFromFile(const char* filePath);
    // Parse text and register its records (now, or at completion for a
    // background load). text is zero-terminated; the forms with a length
    // read exactly that many bytes.
    static void addDataFromCache(const char* text, _DataInfo* dataInfo);
    static void addDataFromCache(const char* text, size_t length, _DataInfo* dataInfo);
    static void addDataFromJsonCache(const char* text, _DataInfo* dataInfo);
    static void addDataFromJsonCache(const char* text, size_t length, _DataInfo* dataInfo);

    // Queues a background load; for a loaded path the selector is told the
    // loaded fraction at once instead.
    void addDataFromFileAsync(const char* imagePath, const char* plistPath, const char* filePath, CCObject* target,
                              SEL_SCHEDULE selector);
    // Queues a background load that ends with the scripts' callback for the
    // tag; for a loaded path the callback runs at once instead.
    void addDataFromFileAsyncWithTag(const char* imagePath, const char* plistPath, const char* filePath,
                                     const char* tag, CCObject* target, SEL_SCHEDULE selector);
    // The main thread's completion step, scheduled while loads are pending:
    // finishes at most one file.
    void addDataAsyncCallBack(float dt);
    // Cancels every queued request (newest first; one being read completes),
    // returning their paths. A cancelled request is forgotten: not loaded,
    // not pending, its target released, no callback.
    std::vector<std::string> getAllAsyncConfigAndRemoveAll();

    // Forgets the path in the loaded-file list.
    void removeConfigFile(const char* configFile);
    // Whether the path is in the loaded-file list: loaded, or an untagged
    // background load of it is under way.
    static bool isLoaded(const std::string& path);

    // Test hooks. While paused the loader takes no request; the hook runs on
    // the loader thread with each request's path once it has taken it.
    void setLoaderPaused(bool paused);
    void setLoaderHook(std::function<void(const std::string&)> hook);
    // Loader threads started and not yet joined, process-wide.
    static int loaderThreadCount();
    // Decoded files waiting for the completion step.
    size_t resultsWaiting() const { return m_results.size(); }

private:
    CCDataReaderHelper();
    ~CCDataReaderHelper() override;

    void queueRequest(std::unique_ptr<_AsyncStruct> request);
    void loadData();
    void scheduleCompletion();
    void unscheduleCompletion();
    static void runScriptCallback(const std::string& tag);
    // The path is listed from the start of its load.
    static void noteLoading(const std::string& path);

    // Registers what the context staged; returns how many records it gave.
    static int registerStaged(_DataInfo* dataInfo);
    // The loaded-file rule after a load on the main thread.
    static void noteLoaded(const std::string& path, int registered);

    // Main thread only.
    unsigned int m_pending = 0;
    unsigned int m_total = 0;
    // The scheduler the completion step is on, or null.
    CCScheduler* m_scheduledOn = nullptr;

    // Requests waiting for the loader, served newest first; held while the
    // loader is paused, closed to end it.
    WorkerQueue<_AsyncStruct> m_requests{WorkerQueueOrder::NewestFirst};
    std::mutex m_hookMutex;
    std::function<void(const std::string&)> m_hook;
    std::thread m_loader;

    // Decoded files, oldest first.
    MainThreadQueue<std::unique_ptr<_DataInfo>> m_results;
};

} // namespace engine::extension
