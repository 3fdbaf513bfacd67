// AssetsManager: downloads one update package (a zip archive) into a
// writable storage directory on a worker thread, unpacks it there and
// reports to a delegate on the main thread. Every result travels as a
// message that the Helper hands on once a frame, after taking it off the
// list, so a delegate may post or delete freely. When every package is in,
// the storage directory goes first in the search paths.
//
// Transfers use the manager's own libcurl handles: http and https only,
// redirects followed within those, TLS verification on. An answer other than
// 2xx, a package shorter than its announced or probed size and a transfer
// that stops moving for the stall time-out ("update.stall_timeout_seconds")
// are network errors; so is a version answer longer than the setting
// "update.version_max_bytes" (4096 bytes), which a check's time-out of 0 (none)
// would otherwise let grow without end. A package that cannot be written (a
// full or read-only disk: the temporary file cannot be made, a write or its
// close fails) is a kCreateFileError, and the partial file goes at once, so
// it does not keep the disk full; a package that cannot be unpacked is a
// kUncompressError and its file goes too. The temporary file is this
// class's alone: it makes it, and it removes it (those two failures and
// the success), in one place.
// Each of those logs one line naming the package's URL, its version and why,
// and its error carries a Failure, which the delegate reads while it is told
// (reportedFailure) to word what the player sees. The worker
// is cancelled through libcurl's progress callback and joined before the
// manager goes; a check on the main thread also ends when the program is
// asked to quit.
#pragma once

#include "cocoa/CCObject.h"
#include "platform/MainThreadQueue.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace engine::extension {

// The download directory's name in a game's writable directory: where the
// client's updates and resource packages are downloaded and unpacked, first
// on the search paths.
inline constexpr const char* kDownloadDirectory = "tmpdir";

class AssetsManagerDelegateProtocol;

class AssetsManager {
public:
    enum ErrorCode {
        kCreateFileError = 0,
        kNetworkError = 1,
        kNoNewVersionError = 2,
        kUncompressError = 3,
    };

    enum MessageKind {
        kMessageUpdateSucceed = 0,
        kMessageProgress = 2,
        kMessageError = 3,
        kMessageDownloadStarting = 4,
        kMessageDownloaded = 5,
        kMessageCheckResult = 6,
    };

    // Why a package was not installed.
    struct Failure {
        // errno of the write, making or move that failed; 0 when the package
        // itself is at fault (no archive, a corrupt entry).
        int systemError = 0;
        // The step, the file and the system error, as logged.
        std::string reason;
        // A full, over-quota or read-only disk, or a write refused: room or
        // rights are missing, not a whole package.
        bool storage() const;
    };

    // One message and its record; the kind says which fields count.
    struct _Message {
        int kind = 0;
        AssetsManager* manager = nullptr;
        int percent = 0;
        ErrorCode code = kNetworkError;
        Failure failure;
        std::string packageUrl;
        bool hasUpdate = false;
        int totalBytes = 0;
    };

    // Drains the manager's messages once a frame on the main thread.
    class Helper : public CCObject {
    public:
        explicit Helper(AssetsManager* owner);
        ~Helper() override;

        // Any thread.
        void sendMessage(std::unique_ptr<_Message> message);
        // Main thread: hands every waiting message on, in posting order.
        void update(float dt) override;
        void handleUpdateSucceed(_Message* message);
        // The owner is going: later messages are dropped.
        void detach() { m_owner = nullptr; }

    private:
        AssetsManager* m_owner;
        MainThreadQueue<std::unique_ptr<_Message>> m_messages;
    };

    // Either URL may be null; a non-empty storage path gets a trailing "/".
    AssetsManager(const char* packageUrl = nullptr, const char* versionFileUrl = nullptr,
                  const char* storagePath = nullptr);
    // Cancels and joins a running worker first.
    virtual ~AssetsManager();
    AssetsManager(const AssetsManager&) = delete;
    AssetsManager& operator=(const AssetsManager&) = delete;

    virtual bool checkUpdate() = 0;
    virtual void update() = 0;
    virtual int calculatePercentage(double dltotal, double dlnow, double ultotal, double ulnow) = 0;

    void setPackageUrl(const char* url) { m_packageUrl = url ? url : ""; }
    const std::string& getPackageUrl() const { return m_packageUrl; }
    // The version the package of the URL installs, for the log ("" unknown).
    void setPackageVersion(const std::string& version) { m_packageVersion = version; }
    const std::string& getStoragePath() const { return m_storagePath; }
    void setDelegate(AssetsManagerDelegateProtocol* delegate) { m_delegate = delegate; }
    AssetsManagerDelegateProtocol* getDelegate() const { return m_delegate; }
    void setConnectionTimeout(unsigned int seconds) { m_connectionTimeout = seconds; }
    unsigned int getConnectionTimeout() const { return m_connectionTimeout; }
    // Whether a worker thread runs.
    bool isRunning() const { return m_running.load(); }

    // Worker thread: the package URL into the temporary file.
    bool downLoad();
    // Worker thread: the temporary file into the storage path, whole or not
    // at all; a failure is reported as kUncompressError, and the file,
    // of no use then, goes (the next try downloads it again).
    bool uncompress();
    // Main thread: the storage path first in the search paths.
    void setSearchPath();
    // Main thread: the directory first in the file utilities' search paths,
    // so that a downloaded file hides the bundle's of the same name (the
    // update scene does it for its download directory before any update).
    static void putFirstInSearchPaths(const std::string& directory);
    // Any thread; manager null means this one.
    void sendErrorMessage(ErrorCode code, AssetsManager* manager = nullptr);
    void sendMessage(int kind);
    // Worker thread: logs the package's URL, its version and why it was not
    // installed, and posts the error with the failure.
    void reportFailure(ErrorCode code, const Failure& failure);
    // Main thread: the failure of the error the delegate is being told of
    // (empty for errors that carry none, such as network errors).
    const Failure& reportedFailure() const { return m_reportedFailure; }

    // libcurl callbacks.
    static size_t getVersionCode(void* data, size_t size, size_t count, void* text);
    static size_t downLoadPackage(void* data, size_t size, size_t count, void* file);
    static int assetsManagerProgressFunc(void* manager, double dltotal, double dlnow, double ultotal, double ulnow);
    // Whether a check's transfer is to stop (cancelled, or a quit).
    static bool transferCancelled(void* manager);

    // "update-temp-package.zip" in the storage path.
    std::string tempPackagePath() const;

protected:
    // Starts fn on the worker thread (main thread; the running mark is set
    // first). A finished earlier worker is joined.
    void startWorker(void (*fn)(AssetsManager*));
    // Asks a running worker to stop and waits for it.
    void cancelAndJoin();
    bool cancelled() const;
    // The size the next package must reach (0: any).
    void setExpectedPackageSize(long long bytes) { m_expectedSize = bytes; }
    // The libcurl options every transfer of the manager shares; only the
    // package download reports progress, every transfer can be cancelled.
    static void setCommonOptions(void* curl, AssetsManager* manager, bool reportsProgress);

    std::string m_storagePath;
    std::string m_packageUrl;
    std::string m_packageVersion;
    void* m_curl = nullptr;
    Helper* m_pHelper = nullptr;
    std::atomic<bool> m_running{false};
    unsigned int m_connectionTimeout = 0;
    AssetsManagerDelegateProtocol* m_delegate = nullptr;

private:
    void postError(ErrorCode code, AssetsManager* manager, const Failure& failure);
    // Removes the temporary file (none there is no failure).
    void removeTempPackage() const;

    std::thread m_worker;
    std::atomic<bool> m_cancel{false};
    long long m_expectedSize = 0;
    Failure m_reportedFailure;
};

// The receiver of a manager's reports, on the main thread.
class AssetsManagerDelegateProtocol {
public:
    virtual void onError(AssetsManager::ErrorCode errorCode) = 0;
    virtual void onProgress(int percent) = 0;
    virtual void onSuccess() = 0;
    // operation 1: a download is starting; 2: it has finished.
    virtual void onFileOperation(const char* packageUrl, int operation) = 0;
    virtual void onCheckUpdate(bool hasUpdate, int totalBytes) = 0;

protected:
    ~AssetsManagerDelegateProtocol() = default;
};

} // namespace engine::extension
