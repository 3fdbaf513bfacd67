// The update engine's base: the message list, the package download, the
// unpacking and the steps after success.
#include "AssetsManager/AssetsManager.h"

#include "AssetsManager/AssetsRegistration.h"
#include "AssetsManager/PackageUnpacker.h"
#include "CCDirector.h"
#include "CCScheduler.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform/linux/CCApplication.h"
#include "platform/linux/CurlLibrary.h"
#include "platform/user_default/CCUserDefault.h"
#include "support/InputRefusal.h"
#include "support/Settings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace engine::extension {

namespace {

const char* const kTempPackageName = "update-temp-package.zip";

// 0 would turn the stall check off.
const IntSetting kStallTimeout("update.stall_timeout_seconds", 30, 1, 86400);
// A version is a short text.
const IntSetting kVersionMaxBytes("update.version_max_bytes", 4096, 1, 1 << 20);

// libcurl's progress callback in its current form.
int transferInfo(void* data, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
    return AssetsManager::assetsManagerProgressFunc(data, static_cast<double>(dltotal), static_cast<double>(dlnow),
                                                    static_cast<double>(ultotal), static_cast<double>(ulnow));
}

// The checks' progress callback: it reports nothing, it only cancels.
int checkInfo(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return AssetsManager::transferCancelled(data) ? 1 : 0;
}

struct PackageFile {
    std::FILE* file;
    curl_off_t written;
    // errno of the first short write.
    int error;
};

} // namespace

// --- messages ---------------------------------------------------------------

AssetsManager::Helper::Helper(AssetsManager* owner) : m_owner(owner) {
    CCDirector::sharedDirector()->getScheduler()->scheduleUpdateForTarget(this, 0, false);
}

AssetsManager::Helper::~Helper() = default;

void AssetsManager::Helper::sendMessage(std::unique_ptr<_Message> message) { m_messages.post(std::move(message)); }

void AssetsManager::Helper::update(float) {
    if (m_messages.empty()) {
        return;
    }
    // A delegate may delete the manager (and so detach this helper) while
    // the messages are handed on: the helper stays alive to the end.
    retain();
    m_messages.drain([this](std::unique_ptr<_Message>&& message) {
        AssetsManager* manager = m_owner;
        if (!manager) {
            return;
        }
        AssetsManagerDelegateProtocol* delegate = manager->getDelegate();
        switch (message->kind) {
        case kMessageUpdateSucceed: handleUpdateSucceed(message.get()); break;
        case kMessageProgress:
            if (delegate) {
                delegate->onProgress(message->percent);
            }
            break;
        case kMessageError:
            manager->m_reportedFailure = message->failure;
            if (delegate) {
                delegate->onError(message->code);
            }
            break;
        case kMessageDownloadStarting:
            if (delegate) {
                delegate->onFileOperation(message->packageUrl.c_str(), 1);
            }
            break;
        case kMessageDownloaded:
            if (delegate) {
                delegate->onFileOperation(message->packageUrl.c_str(), 2);
            }
            break;
        case kMessageCheckResult:
            if (delegate) {
                delegate->onCheckUpdate(message->hasUpdate, message->totalBytes);
            }
            break;
        default: break; // unknown kinds are dropped unread
        }
    });
    release();
}

void AssetsManager::Helper::handleUpdateSucceed(_Message*) {
    AssetsManager* manager = m_owner;
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    defaults->setStringForKey("current-version-code", "");
    defaults->setStringForKey("downloaded-version-code", "");
    defaults->flush();
    manager->setSearchPath();
    manager->removeTempPackage();
    if (AssetsManagerDelegateProtocol* delegate = manager->getDelegate()) {
        delegate->onSuccess();
    }
}

// --- the manager ------------------------------------------------------------

AssetsManager::AssetsManager(const char* packageUrl, const char*, const char* storagePath)
    : m_storagePath(storagePath ? storagePath : ""), m_packageUrl(packageUrl ? packageUrl : "") {
    if (!m_storagePath.empty() && m_storagePath.back() != '/') {
        m_storagePath += '/';
    }
    m_pHelper = new Helper(this);
}

AssetsManager::~AssetsManager() {
    cancelAndJoin();
    CCDirector::sharedDirector()->getScheduler()->unscheduleUpdateForTarget(m_pHelper);
    m_pHelper->detach();
    m_pHelper->release();
}

std::string AssetsManager::tempPackagePath() const { return m_storagePath + kTempPackageName; }

void AssetsManager::removeTempPackage() const { std::remove(tempPackagePath().c_str()); }

void AssetsManager::startWorker(void (*fn)(AssetsManager*)) {
    if (m_worker.joinable()) {
        m_worker.join();
    }
    m_cancel.store(false);
    m_running.store(true);
    m_worker = std::thread(fn, this);
}

void AssetsManager::cancelAndJoin() {
    m_cancel.store(true);
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

bool AssetsManager::cancelled() const { return m_cancel.load(); }

void AssetsManager::sendMessage(int kind) {
    auto message = std::make_unique<_Message>();
    message->kind = kind;
    message->manager = this;
    message->packageUrl = m_packageUrl;
    m_pHelper->sendMessage(std::move(message));
}

void AssetsManager::sendErrorMessage(ErrorCode code, AssetsManager* manager) {
    postError(code, manager ? manager : this, Failure{});
}

void AssetsManager::postError(ErrorCode code, AssetsManager* manager, const Failure& failure) {
    auto message = std::make_unique<_Message>();
    message->kind = kMessageError;
    message->code = code;
    message->failure = failure;
    message->manager = manager;
    m_pHelper->sendMessage(std::move(message));
}

// The checks run on the main thread, where the quit flag is set (by the
// signal handler): a quit ends a check that waits on a silent server. The
// worker's transfers end through the cancel flag, which the manager's
// destructor sets when the quitting program ends the scene.
bool AssetsManager::transferCancelled(void* manager) {
    return static_cast<AssetsManager*>(manager)->cancelled() || CCApplication::quitRequested();
}

void AssetsManager::setCommonOptions(void* handle, AssetsManager* manager, bool reportsProgress) {
    CURL* curl = static_cast<CURL*>(handle);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Only web addresses, also after a redirect: a package must not come
    // from a local file or another service.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // The progress callback lets a cancel or a quit end a stalled transfer.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, reportsProgress ? transferInfo : checkInfo);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, manager);
}

bool AssetsManager::Failure::storage() const {
    return systemError == ENOSPC || systemError == EDQUOT || systemError == EROFS || systemError == EACCES ||
           systemError == EPERM;
}

void AssetsManager::reportFailure(ErrorCode code, const Failure& failure) {
    const std::string version = m_packageVersion.empty() ? "" : " (version " + m_packageVersion + ")";
    CCLog("update: the package %s%s cannot be installed: %s", m_packageUrl.c_str(), version.c_str(),
          failure.reason.c_str());
    postError(code, this, failure);
}

bool AssetsManager::downLoad() {
    const std::string path = tempPackagePath();
    PackageFile sink{std::fopen(path.c_str(), "wb"), 0, 0};
    if (!sink.file) {
        const int systemError = errno;
        reportFailure(kCreateFileError, {systemError, "cannot create " + path + ": " + std::strerror(systemError)});
        return false;
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        std::fclose(sink.file);
        sendErrorMessage(kNetworkError);
        return false;
    }
    m_curl = curl;
    setCommonOptions(curl, this, true);
    curl_easy_setopt(curl, CURLOPT_URL, m_packageUrl.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, downLoadPackage);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    if (m_connectionTimeout > 0) {
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_connectionTimeout));
    }
    // A transfer that stops moving ends; a slow one that moves finishes.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(kStallTimeout.value()));
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    m_curl = nullptr;
    const bool closed = std::fclose(sink.file) == 0;
    const int closeError = closed ? 0 : errno;
    // A package the disk cannot take (a short write, which libcurl reports
    // as its write error, or a failed flush at the close) is no network
    // fault: the player is told of the disk, and the partial file goes.
    if (result == CURLE_WRITE_ERROR || !closed) {
        const int systemError = sink.error != 0 ? sink.error : closeError != 0 ? closeError : ENOSPC;
        removeTempPackage();
        reportFailure(kCreateFileError, {systemError, "cannot write " + path + ": " + std::strerror(systemError)});
        return false;
    }
    if (result != CURLE_OK || status < 200 || status > 299 || (m_expectedSize > 0 && sink.written < m_expectedSize)) {
        CCLog("update: the package %s did not arrive (%s, status %ld, %lld of %lld bytes)", m_packageUrl.c_str(),
              curl_easy_strerror(result), status, static_cast<long long>(sink.written), m_expectedSize);
        sendErrorMessage(kNetworkError);
        return false;
    }
    return true;
}

bool AssetsManager::uncompress() {
    const UnpackResult result = unpackPackage(tempPackagePath(), m_storagePath);
    if (!result.ok) {
        // Of no use now, and it would keep the room a full disk lacks.
        removeTempPackage();
        reportFailure(kUncompressError, {result.systemError, result.error});
    }
    return result.ok;
}

void AssetsManager::setSearchPath() { putFirstInSearchPaths(m_storagePath); }

void AssetsManager::putFirstInSearchPaths(const std::string& directory) {
    std::vector<std::string> paths = CCFileUtils::sharedFileUtils()->getSearchPaths();
    paths.insert(paths.begin(), directory);
    CCFileUtils::sharedFileUtils()->setSearchPaths(paths);
}

size_t AssetsManager::getVersionCode(void* data, size_t size, size_t count, void* text) {
    auto* answer = static_cast<std::string*>(text);
    const size_t bytes = size * count;
    // A longer answer fails the query: libcurl ends a transfer whose write
    // callback takes less than it was given.
    const int64_t limit = kVersionMaxBytes.value();
    if (answer->size() + bytes > static_cast<uint64_t>(limit)) {
        CCRefuseInput(false, "update: the version answer",
                      "longer than " + std::to_string(limit) + " bytes (the " + kVersionMaxBytes.key() + " setting)");
        return 0;
    }
    answer->append(static_cast<const char*>(data), bytes);
    return bytes;
}

size_t AssetsManager::downLoadPackage(void* data, size_t size, size_t count, void* file) {
    auto* sink = static_cast<PackageFile*>(file);
    errno = 0;
    const size_t written = std::fwrite(data, size, count, sink->file);
    sink->written += static_cast<curl_off_t>(written * size);
    if (written < count && sink->error == 0) {
        // A write that took nothing without saying why: a full disk.
        sink->error = errno != 0 ? errno : ENOSPC;
    }
    return written;
}

int AssetsManager::assetsManagerProgressFunc(void* data, double dltotal, double dlnow, double ultotal, double ulnow) {
    auto* manager = static_cast<AssetsManager*>(data);
    if (manager->cancelled()) {
        return 1; // ends the transfer with an error
    }
    auto message = std::make_unique<_Message>();
    message->kind = kMessageProgress;
    message->manager = manager;
    message->percent = manager->calculatePercentage(dltotal, dlnow, ultotal, ulnow);
    manager->m_pHelper->sendMessage(std::move(message));
    return 0;
}

void declareAssetsManagerSettings() { declareSettings({&kStallTimeout, &kVersionMaxBytes}); }

} // namespace engine::extension
