// The resource package loader (see VPackageLoader.h).
#include "VPackageLoader.h"

#include "GzipFunctions.h"
#include "HttpLoader.h"
#include "ShellRegistration.h"

#include "AssetsManager/AssetsManager.h"
#include "AssetsManager/PackageUnpacker.h"
#include "js_manual_conversions.h"
#include "jsb_call.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform/zip_support/ZipUtils.h"
#include "support/InputRefusal.h"
#include "support/Settings.h"

#include <jsapi.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using engine::extension::CCQuickHTTPRequest;
using engine::extension::CCQuickNetwork;

namespace {

// The longest text a kind-1 package may inflate to. A bound in bytes, not a
// ratio to the download: level data and JSON compress by hundreds to one,
// and the memory the text takes is what needs the bound. The text becomes a
// script string, which holds at most 2^30 - 2 characters.
const engine::IntSetting kTextMaxBytes("package_loader.text_max_bytes", 64ll * 1024 * 1024, 1, (1ll << 30) - 2);

// Calls the global script function name with the key as its one argument
// (never pasted into script text, so no key can change what runs).
void callWithKey(const char* name, const std::string& key) {
    JSContext* cx = jsb::hostContext();
    if (!cx || !jsb::hostGlobal()) {
        return;
    }
    JS::RootedObject global(cx, jsb::hostGlobal());
    JSAutoRealm realm(cx, global);
    JS::RootedValueArray<1> args(cx);
    args[0].set(charptr_to_jsval(cx, key.c_str()));
    JS::RootedValue owner(cx, JS::ObjectValue(*global));
    JS::RootedValue ignored(cx);
    if (!jsb::callFunctionOf(cx, owner, name, args, &ignored)) {
        engine::CCLog("VPackageLoader: the scripts define no %s", name);
    }
}

} // namespace

VPackageLoader* VPackageLoader::getInstance() {
    static VPackageLoader* instance = nullptr;
    if (!instance) {
        instance = new VPackageLoader();
    }
    return instance;
}

VPackageLoader::VPackageLoader()
    : m_downloadDirectory(engine::CCFileUtils::sharedFileUtils()->getWritablePath() +
                          engine::extension::kDownloadDirectory + "/") {
    // The directory holds code the search paths reach first: it is the
    // process's own (0700 under the umask), never world-writable.
    ::mkdir(m_downloadDirectory.c_str(), 0700);
}

std::string VPackageLoader::keyOf(const std::string& url) {
    const size_t slash = url.rfind('/');
    return slash == std::string::npos ? url : url.substr(slash + 1);
}

std::string VPackageLoader::archiveNameOf(const std::string& key) {
    return key.find(".zip") == std::string::npos ? key + ".zip" : key;
}

bool VPackageLoader::start(const std::string& url, int kind) {
    m_pendingKinds[url] = kind;
    CCQuickNetwork::createHTTPRequest(this, url.c_str(), CCQuickHTTPRequest::kCCHTTPRequestMethodGET);
    return true;
}

bool VPackageLoader::addToDownLoad(const std::string& url, int kind) {
    if (url.empty() || url.find(".zip") == std::string::npos) {
        return false;
    }
    return start(url, kind);
}

bool VPackageLoader::addToDownLoadWithSuffix(const std::string& url, int kind) {
    if (url.empty() || url.find('.') == std::string::npos) {
        return false;
    }
    return start(url, kind);
}

bool VPackageLoader::checkDownloadRes(const std::string& name) const {
    return engine::CCFileUtils::sharedFileUtils()->isFileExist(m_downloadDirectory + name);
}

std::string VPackageLoader::unzipRawFileToString(const std::string& name) const {
    std::string path = engine::CCFileUtils::sharedFileUtils()->fullPathForFilename(name.c_str());
    unsigned char* out = nullptr;
    int length = engine::ZipUtils::ccInflateGZipFile(path.c_str(), &out);
    std::string text;
    if (length > 0 && out) {
        text.assign(reinterpret_cast<const char*>(out), static_cast<size_t>(length));
    }
    std::free(out);
    return text;
}

void VPackageLoader::handleFinished(const std::string& url, const unsigned char* data, size_t length) {
    int kind = kKindCard;
    auto found = m_pendingKinds.find(url);
    if (found != m_pendingKinds.end()) {
        kind = found->second;
        m_pendingKinds.erase(found);
    }
    const std::string key = keyOf(url);
    if (kind == kKindText) {
        const auto bound = static_cast<size_t>(kTextMaxBytes.value());
        std::string text;
        bool filled = false;
        // A text of bound bytes fits: the capacity holds one byte more.
        const int inflated = length == 0 ? -1 : gzdecompressToString(data, length, bound + 1, text, &filled);
        if (inflated != 0 || text.empty()) {
            const std::string why = filled ? "it inflates to more than " + std::to_string(bound) + " bytes (the " +
                                                 kTextMaxBytes.key() + " setting)"
                                    : inflated == -2 ? "it goes on after its gzip stream"
                                    : inflated != 0  ? "it is no whole gzip stream"
                                                     : "it inflates to nothing";
            engine::ccRefuseInput("VPackageLoader: the text " + key, why);
            callWithKey("VPackageLoaderManagerClearErrorByKey", key);
            return;
        }
        // One character per byte, up to the first zero byte, as the shell
        // has always handed texts to the scripts.
        HttpLoader::executeGlobalFunctionName2("VPackageLoaderManagerGotFile", key.c_str(), text.c_str());
        return;
    }
    const std::string archive = m_downloadDirectory + archiveNameOf(key);
    FILE* file = std::fopen(archive.c_str(), "wb");
    if (!file) {
        callWithKey("VPackageLoaderManagerClearErrorByKey", key);
        return;
    }
    const bool written = (length == 0 || std::fwrite(data, 1, length, file) == length);
    const bool closed = std::fclose(file) == 0;
    engine::extension::UnpackResult result;
    if (written && closed) {
        result = engine::extension::unpackPackage(archive, m_downloadDirectory, "");
    }
    ::unlink(archive.c_str());
    if (!result.ok) {
        if (!result.error.empty()) {
            engine::CCLog("VPackageLoader: %s not unpacked: %s", key.c_str(), result.error.c_str());
        }
        callWithKey("VPackageLoaderManagerClearErrorByKey", key);
    } else if (kind == kKindZip) {
        callWithKey("VPackageLoaderManagerZipFinished", key);
    } else {
        callWithKey("VPackageLoaderManagerResetLoaderByKey", key);
    }
}

void VPackageLoader::requestFinished(CCQuickHTTPRequest* request) {
    // The request hands out a copy of its bytes, ours to free.
    void* data = request->getResponseData();
    handleFinished(request->getUrl(), static_cast<const unsigned char*>(data),
                   static_cast<size_t>(request->getResponseDataLength()));
    std::free(data);
}

void VPackageLoader::requestFailed(CCQuickHTTPRequest* request) {
    // The pending entry stays until a later download of the URL finishes.
    callWithKey("VPackageLoaderManagerClearErrorByKey", keyOf(request->getUrl()));
}

void declarePackageLoaderSettings() { engine::declareSettings({&kTextMaxBytes}); }
