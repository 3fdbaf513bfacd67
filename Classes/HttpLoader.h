// The http object of the shell's scripts: GET and POST requests through the
// engine's HTTP client, each answered on the main thread by the scripts'
// global onHttpData(tag, body) or onHttpError(tag, error) (an HTTP error
// status is an answer: its body is data), and the upload of a script text to
// the game's web server (gzip, Base64, a signed URL), whose answer is only
// logged. Main thread only.
#pragma once

#include "base_nodes/CCNode.h"

#include <string>

namespace engine::extension {
class CCHttpClient;
class CCHttpResponse;
} // namespace engine::extension

class HttpLoader : public engine::CCNode {
public:
    // Settings: the upload's host (host[:port]) and its signing suffix, a
    // secret the server shares (no default; never logged).
    static constexpr const char* kUploadHostSetting = "shell.upload.host";
    static constexpr const char* kUploadSuffixSetting = "shell.upload_signing.secret";

    // The one loader of the scripts, made on first use and never freed.
    static HttpLoader* pInstance;
    static HttpLoader* instance();

    ~HttpLoader() override;

    void get(const char* url, const char* tag);
    void post(const char* url, const char* tag, const char* body);
    // The POST of an upload: its answer is only logged.
    void postC(const char* url, const char* tag, const char* body);
    void uploadCode(const char* code);

    void onHttpRequestCompleted(engine::extension::CCHttpClient* client, engine::extension::CCHttpResponse* response);
    void onDataCompleted(engine::extension::CCHttpClient* client, engine::extension::CCHttpResponse* response);

    // Calls the global script function name with two byte texts (one script
    // character per byte, each up to its first zero byte).
    static void executeGlobalFunctionName2(const char* name, const char* first, const char* second);

    // The upload's parts, for the loader and its tests: the body "d=" + the
    // Base64 text of the gzip stream of code, and the URL signed with the
    // suffix. False when compression fails (an empty code text).
    static bool uploadParts(const std::string& code, const std::string& host, const std::string& suffix,
                            std::string* url, std::string* body);
};
