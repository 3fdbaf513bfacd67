// VAssetsManager: the update engine the update scene drives. Its check asks
// the version server, one step at a time, which resource version follows the
// installed one until the server names the version it was asked about, and
// probes the size of each step's package; the download then fetches and
// unpacks the packages of every step in order on the worker thread, with one
// percentage over the whole list.
//
// The check blocks the calling (main) thread: every query and probe is held
// to the connection time-out, and the chain to 64 steps (a server whose
// answers form a cycle gives a network error, not a frozen program).
#pragma once

#include "AssetsManager/AssetsManager.h"

#include <string>
#include <vector>

class VAssetsManager : public engine::extension::AssetsManager {
public:
    struct PackageInfo {
        std::string packageUrl;
        int size = 0;
        // The version the package installs.
        std::string version;
    };

    // The most version steps one check follows.
    static constexpr int kMaxChainSteps = 64;

    // baseUrl gets a trailing "/" when not empty.
    VAssetsManager(const char* baseUrl, const char* storagePath);
    ~VAssetsManager() override;

    // Main thread, blocking: the version chain; posts the check result
    // (after any error it met) and returns whether there is an update.
    bool checkUpdate() override;
    // Starts the download of the list, unless a worker runs.
    void update() override;
    int calculatePercentage(double dltotal, double dlnow, double ultotal, double ulnow) override;

    // The installed resource version: "version.velmo" through the search
    // paths, trailing white space removed ("" when missing).
    std::string getCurrentVersion();
    // One version query; "" on failure (reported) or an empty answer.
    std::string checkThisVersion(const std::string& version);
    // The package URL of a version and its probed size (0 when unknown).
    PackageInfo getPackageInfoOfThisVersion(const std::string& version);

    static void downloadListAndUncompress(engine::extension::AssetsManager* manager);
    static size_t throwAway(void* data, size_t size, size_t count, void* user);

    const std::vector<PackageInfo>& getDownloadList() const { return m_downloadList; }
    const std::string& getBaseUrl() const { return m_baseUrl; }

private:
    std::string m_baseUrl;
    std::vector<PackageInfo> m_downloadList;
    int m_downloadedBytes = 0;
};
