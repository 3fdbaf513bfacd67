// Resource packages fetched while the game runs: zip archives unpacked into
// the download directory (the writable path + "tmpdir/", first on the search
// paths) through the update engine's unpacker, and gzip texts inflated in
// memory for the scripts. Each download runs on a worker of the quick HTTP
// request; the results are handled on the main thread and reach the scripts
// through four global functions, each given the download's key (the URL's
// last segment, query included) as a string argument:
// VPackageLoaderManagerGotFile(key, text), VPackageLoaderManagerZipFinished,
// VPackageLoaderManagerResetLoaderByKey and, for every failure,
// VPackageLoaderManagerClearErrorByKey. A text reaches the scripts one
// character per byte, up to its first zero byte; one that inflates to more
// than "package_loader.text_max_bytes" (64 MiB), or is no whole gzip stream,
// is refused with one "Input refused:" line naming its key.
#pragma once

#include "base_nodes/CCNode.h"
#include "network/CCQuickHTTPRequest.h"

#include <map>
#include <string>

class VPackageLoader : public engine::CCNode, public engine::extension::CCQuickHTTPRequestDelegate {
public:
    enum { kKindCard = 0, kKindText = 1, kKindZip = 2 };

    static VPackageLoader* getInstance();

    VPackageLoader();

    // Starts a GET of an archive URL (it must contain ".zip") of the kind;
    // false, starting nothing, for an empty URL or one without ".zip".
    bool addToDownLoad(const std::string& url, int kind);
    // The same for any URL holding a ".".
    bool addToDownLoadWithSuffix(const std::string& url, int kind);
    // Whether the download directory holds name.
    bool checkDownloadRes(const std::string& name) const;
    // The inflated bytes of the gzip file name resolves to on the search
    // paths; empty when it is missing or no gzip file.
    std::string unzipRawFileToString(const std::string& name) const;

    void requestFinished(engine::extension::CCQuickHTTPRequest* request) override;
    void requestFailed(engine::extension::CCQuickHTTPRequest* request) override;

    // The key of a URL, and the archive file name of a key.
    static std::string keyOf(const std::string& url);
    static std::string archiveNameOf(const std::string& key);
    // What a finished download of that kind gives the scripts, as the name of
    // the global function to call with the key (and, for text, the text).
    void handleFinished(const std::string& url, const unsigned char* data, size_t length);

    const std::string& downloadDirectory() const { return m_downloadDirectory; }

private:
    bool start(const std::string& url, int kind);

    std::string m_downloadDirectory;
    std::map<std::string, int> m_pendingKinds;
};
