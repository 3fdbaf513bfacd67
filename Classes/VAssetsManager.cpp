// The version chain, the package probes and the download of the list.
#include "VAssetsManager.h"

#include "ShellRegistration.h"

#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform/linux/CurlLibrary.h"
#include "support/Numbers.h"
#include "support/Settings.h"
#include "support/Trim.h"

#include <algorithm>
#include <climits>
#include <mutex>

using namespace engine;
using namespace engine::extension;

namespace {

// The version server's base address; empty: no version is checked.
const engine::TextSetting kVersionHost("update.version_host", "");

// Status 0, which libcurl reports when no response arrived, falls outside the range and so counts
// as a failure.
bool isSuccess(long status) { return status >= 200 && status <= 299; }

// A server or gateway that does not serve HEAD (405 Method Not Allowed, 501
// Not Implemented) may still serve the package to a GET: the probe tells
// nothing of its size, and the download goes on.
bool refusesHead(long status) { return status == 405 || status == 501; }

void initialiseCurl() {
    static std::once_flag ready;
    std::call_once(ready, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

} // namespace

VAssetsManager::VAssetsManager(const char* baseUrl, const char* storagePath)
    : AssetsManager(nullptr, nullptr, storagePath), m_baseUrl(baseUrl ? baseUrl : "") {
    // "res" becomes "res/", so a version can be appended directly; an empty base stays empty,
    // which checkThisVersion() takes as nothing to ask.
    if (!m_baseUrl.empty() && m_baseUrl.back() != '/') {
        m_baseUrl += '/';
    }
}

// The worker calls this class's percentage: it ends before the class does.
VAssetsManager::~VAssetsManager() { cancelAndJoin(); }

std::string VAssetsManager::getCurrentVersion() {
    unsigned long size = 0;
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    std::string version;
    if (files->isFileExist(files->fullPathForFilename("version.velmo"))) {
        unsigned char* data = files->getFileData("version.velmo", "r", &size);
        if (data) {
            version.assign(reinterpret_cast<const char*>(data), size);
            delete[] data;
        }
    }
    // A file holding "1.1" and a newline must give "1.1": the text goes into the query URL and is
    // compared with the server's answer, which is trimmed the same way.
    version = engine::trimmedEnd(version);
    return version;
}

// Follows the chain one query at a time. With 1.0 installed and the server answering 1.1, then
// 1.2, then 1.2 again, the list holds the packages of 1.1 and 1.2, in that order. Each of these
// steps blocks the caller.
bool VAssetsManager::checkUpdate() {
    const std::string current = getCurrentVersion();
    bool hasUpdate = false;
    int total = 0;
    if (!current.empty()) {
        // Only a check that queries loads libcurl: a bundle with no version
        // boots without it.
        initialiseCurl();
        m_downloadList.clear();
        std::string v = current;
        for (int step = 0;; ++step) {
            // Tested before the query, so at most 64 queries run. The last one must confirm the
            // version it asked about, so a chain of 63 packages still completes and a 64th package
            // turns the check into an error.
            if (step == kMaxChainSteps) {
                CCLog("update: the version chain goes on past %d steps", kMaxChainSteps);
                sendErrorMessage(kNetworkError, this);
                m_downloadList.clear();
                v = current;
                break;
            }
            const std::string next = checkThisVersion(v);
            // A failed or empty answer drops the steps already found as well, so half a chain is
            // never offered; resetting v makes hasUpdate false.
            if (next.empty()) {
                m_downloadList.clear();
                v = current;
                break;
            }
            if (next == v) {
                break;
            }
            v = next;
            m_downloadList.push_back(getPackageInfoOfThisVersion(v));
        }
        hasUpdate = v != current;
        long long sum = 0;
        for (const PackageInfo& info : m_downloadList) {
            sum += info.size;
        }
        // Summed in 64 bits and capped: two packages of 1,500,000,000 bytes give 3,000,000,000,
        // reported as 2,147,483,647.
        total = static_cast<int>(std::min<long long>(sum, INT_MAX));
    }
    auto message = std::make_unique<_Message>();
    message->kind = kMessageCheckResult;
    message->manager = this;
    message->hasUpdate = hasUpdate;
    message->totalBytes = total;
    m_pHelper->sendMessage(std::move(message));
    return hasUpdate;
}

std::string VAssetsManager::checkThisVersion(const std::string& version) {
    const std::string host = kVersionHost.value();
    // Returns without an error message, so a build with no version host sees "no update" rather
    // than a network failure.
    if (m_baseUrl.empty() || version.empty() || host.empty()) {
        return "";
    }
    const std::string url = host + "/TarvinixVersion/version.php?version=" + version + "&plaform=" + "IOS_QD";
    CURL* curl = curl_easy_init();
    if (!curl) {
        return "";
    }
    std::string body;
    setCommonOptions(curl, this, false);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, getVersionCode);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "libcurl");
    if (m_connectionTimeout != 0) {
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(m_connectionTimeout) * 1000);
    }
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    // Must be read before the cleanup frees the handle.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    // Both tests are needed: unless told otherwise, libcurl returns CURLE_OK for a completed 404
    // or 500 answer.
    if (result != CURLE_OK || !isSuccess(status)) {
        CCLog("update: the version query for %s failed (%s, status %ld)", version.c_str(), curl_easy_strerror(result),
              status);
        sendErrorMessage(kNetworkError, this);
        return "";
    }
    body = engine::trimmedEnd(body);
    // A successful status can still carry an HTML page, whose markup would otherwise pass as the
    // next version and end up in a package URL.
    if (!body.empty() && body[0] == '<') {
        CCLog("update: the version server answered a page, not a version");
        sendErrorMessage(kNetworkError, this);
        return "";
    }
    return body;
}

// URL and version are filled in before the probe, so the entry can be downloaded whatever the
// probe finds. A failed probe posts an error but does not stop the chain: checkUpdate() may report
// both an error and an update.
VAssetsManager::PackageInfo VAssetsManager::getPackageInfoOfThisVersion(const std::string& version) {
    PackageInfo info;
    info.packageUrl = m_baseUrl + version + "/package.zip";
    info.version = version;
    CURL* curl = curl_easy_init();
    if (!curl) {
        return info;
    }
    setCommonOptions(curl, this, false);
    curl_easy_setopt(curl, CURLOPT_URL, info.packageUrl.c_str());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, throwAway);
    curl_easy_setopt(curl, CURLOPT_HEADER, 0L);
    // The probe blocks the main thread as the query does, and as long.
    if (m_connectionTimeout != 0) {
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(m_connectionTimeout) * 1000);
    }
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (result == CURLE_OK && refusesHead(status)) {
        CCLog("update: the server answers the probe of %s (HEAD) with status %ld; its size is unknown",
              info.packageUrl.c_str(), status);
    } else if (result != CURLE_OK || !isSuccess(status)) {
        CCLog("update: the probe of %s failed (%s, status %ld)", info.packageUrl.c_str(), curl_easy_strerror(result),
              status);
        sendErrorMessage(kNetworkError, this);
    } else {
        // libcurl gives -1 for an unknown length; that and 0 leave info.size at 0.
        curl_off_t length = -1;
        if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0) {
            info.size = static_cast<int>(std::min<curl_off_t>(length, INT_MAX));
        }
    }
    curl_easy_cleanup(curl);
    return info;
}

void VAssetsManager::update() {
    if (isRunning()) {
        return;
    }
    // Repeated here because update() does not depend on checkUpdate() having initialised libcurl,
    // and done before the worker thread starts.
    initialiseCurl();
    startWorker(downloadListAndUncompress);
}

// Runs on the worker and reads m_downloadList while it works, so checkUpdate(), which clears and
// refills that list, must not run at the same time.
void VAssetsManager::downloadListAndUncompress(AssetsManager* base) {
    auto* manager = static_cast<VAssetsManager*>(base);
    manager->m_downloadedBytes = 0;
    bool succeeded = true;
    for (const PackageInfo& entry : manager->m_downloadList) {
        // The inherited download and unpack steps handle one package at a time, so its URL,
        // version and size are set anew for each entry.
        manager->setPackageUrl(entry.packageUrl.c_str());
        manager->setPackageVersion(entry.version);
        manager->setExpectedPackageSize(entry.size);
        manager->sendMessage(kMessageDownloadStarting);
        // A failure ends the whole run, so no later package is unpacked over a skipped step;
        // packages already unpacked stay.
        if (!manager->downLoad()) {
            succeeded = false;
            break;
        }
        manager->m_downloadedBytes += entry.size;
        manager->sendMessage(kMessageDownloaded);
        if (!manager->uncompress()) {
            succeeded = false;
            break;
        }
    }
    if (succeeded) {
        manager->sendMessage(kMessageUpdateSucceed);
    }
    manager->m_running.store(false);
}

// With sizes 300 and 100, the first package done and 50 bytes of the second received, this gives
// (300 + 50) * 100 / 400 = 87.5 before conversion. Unknown sizes count as 0, so the quotient can
// pass 100 or, with a total of 0, not be finite; hence the saturating conversion and the clamp.
int VAssetsManager::calculatePercentage(double, double dlnow, double, double) {
    double total = 0;
    for (const PackageInfo& info : m_downloadList) {
        total += info.size;
    }
    const double quotient = (m_downloadedBytes + dlnow) * 100 / total;
    return std::clamp(ccSaturatingInt(quotient), 0, 100);
}

// Reports every byte as consumed; a smaller count would make libcurl abort the transfer with a
// write error.
size_t VAssetsManager::throwAway(void*, size_t size, size_t count, void*) { return size * count; }

void declareVersionCheckSettings() { engine::declareSettings({&kVersionHost}); }
