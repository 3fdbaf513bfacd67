/*
 * Stands in for libcurl's entry points, so that the client starts even where the library is
 * absent. The first call through curl() opens the library and fills a table of function pointers,
 * which the C functions below then forward to. If the library or one of its symbols is missing,
 * the table stays empty and each function gives a failure value or does nothing.
 */
#include "platform/linux/CurlLibrary.h"

#include "platform/CCCommon.h"

#include <dlfcn.h>

#include <atomic>

namespace engine {

namespace {

// The soname of the library the headers describe (libcurl's ABI 4).
constexpr const char* kLibraryName = "libcurl.so.4";

struct Functions {
    CURLcode (*globalInit)(long);
    CURL* (*easyInit)();
    void (*easyCleanup)(CURL*);
    CURLcode (*easyPerform)(CURL*);
    // Declared variadic like libcurl's own function: calling it through a fixed-argument type
    // would be undefined behaviour.
    CURLcode (*easySetopt)(CURL*, CURLoption, ...);
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...);
    const char* (*easyStrerror)(CURLcode);
    char* (*easyEscape)(CURL*, const char*, int);
    void (*free)(void*);
    curl_slist* (*slistAppend)(curl_slist*, const char*);
    void (*slistFreeAll)(curl_slist*);
};

// Set only after every symbol is bound. Reading it does not start a load, so it is also false
// before the first use of curl().
std::atomic<bool> s_loaded{false};

// T is deduced from the table's member, so the cast takes that member's exact signature.
template <typename T> bool bind(void* handle, const char* name, T& out) {
    out = reinterpret_cast<T>(dlsym(handle, name));
    return out != nullptr;
}

Functions loadFunctions() {
    Functions f{};
    // Never unloaded: transfers and their threads may run until the end.
    void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        CCLog("network: %s cannot be loaded (%s)", kLibraryName, why ? why : "unknown error");
        return f;
    }
    const bool complete =
        bind(handle, "curl_global_init", f.globalInit) && bind(handle, "curl_easy_init", f.easyInit) &&
        bind(handle, "curl_easy_cleanup", f.easyCleanup) && bind(handle, "curl_easy_perform", f.easyPerform) &&
        bind(handle, "curl_easy_setopt", f.easySetopt) && bind(handle, "curl_easy_getinfo", f.easyGetinfo) &&
        bind(handle, "curl_easy_strerror", f.easyStrerror) && bind(handle, "curl_easy_escape", f.easyEscape) &&
        bind(handle, "curl_free", f.free) && bind(handle, "curl_slist_append", f.slistAppend) &&
        bind(handle, "curl_slist_free_all", f.slistFreeAll);
    if (!complete) {
        CCLog("network: %s lacks an entry point the client calls", kLibraryName);
        // A fresh empty table, not f, whose members before the missing symbol are already set;
        // callers thus see all or nothing.
        return Functions{};
    }
    s_loaded.store(true);
    return f;
}

// Null members when libcurl could not be loaded.
const Functions& curl() {
    // A function-local static is initialised once, even when threads race to it. A failed load is
    // kept too and not tried again.
    static const Functions functions = loadFunctions();
    return functions;
}

} // namespace

bool curlLibraryLoaded() { return s_loaded.load(); }

// Null after a failed load, so the result needs a check before it is called.
CurlSetoptFunction curlSetoptFunction() { return curl().easySetopt; }

CurlGetinfoFunction curlGetinfoFunction() { return curl().easyGetinfo; }

} // namespace engine

using engine::curl;

// The entry points, with libcurl's own declarations (curl/curl.h); the two
// variadic ones are the header's forwarders.
extern "C" {

CURLcode curl_global_init(long flags) { return curl().globalInit ? curl().globalInit(flags) : CURLE_FAILED_INIT; }

CURL* curl_easy_init() { return curl().easyInit ? curl().easyInit() : nullptr; }

void curl_easy_cleanup(CURL* handle) {
    // The handle is tested first, so cleaning up a null one does not trigger the load.
    if (handle && curl().easyCleanup) {
        curl().easyCleanup(handle);
    }
}

CURLcode curl_easy_perform(CURL* handle) { return curl().easyPerform ? curl().easyPerform(handle) : CURLE_FAILED_INIT; }

const char* curl_easy_strerror(CURLcode code) {
    return curl().easyStrerror ? curl().easyStrerror(code) : "libcurl cannot be loaded";
}

char* curl_easy_escape(CURL* handle, const char* text, int length) {
    return curl().easyEscape ? curl().easyEscape(handle, text, length) : nullptr;
}

void curl_free(void* pointer) {
    if (pointer && curl().free) {
        curl().free(pointer);
    }
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    // Null is also libcurl's own sign of a failed append; the list passed in then still belongs to
    // the caller.
    return curl().slistAppend ? curl().slistAppend(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
    if (list && curl().slistFreeAll) {
        curl().slistFreeAll(list);
    }
}

} // extern "C"
