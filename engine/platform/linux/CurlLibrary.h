// CurlLibrary: libcurl is loaded the first time a transfer needs it, not by
// the loader at exec. With its TLS, HTTP/2, LDAP and Kerberos dependencies it
// is a fifth of the client's shared libraries, and a game that makes no
// request before its first scene should not bind them at every start.
//
// CurlLibrary.cpp defines the libcurl entry points the client calls
// (curl_easy_*, curl_slist_*, curl_free, curl_global_init); each loads
// libcurl once (thread-safe) and calls its own function. When the library
// cannot be loaded, one line is logged and each call fails as libcurl's own
// would (null handles, CURLE_FAILED_INIT), so a transfer is refused, never a
// crash. An entry point the client starts to call must be added there.
//
// The two variadic entry points, curl_easy_setopt and curl_easy_getinfo, are
// not defined as variadic functions: reading their arguments would need
// va_start on the option's enum, whose promotion makes that undefined. Code
// that calls them includes this header instead of <curl/curl.h>, and the
// public names become typed forwarders that hand libcurl's own variadic
// function exactly the argument type it reads for the option. A file that
// calls them without this header fails to link (nothing links libcurl).
#pragma once

#include <curl/curl.h>

#include <type_traits>

namespace engine {

// Whether libcurl has been loaded (a test proves a start did not need it).
bool curlLibraryLoaded();

// The loaded library's own variadic functions; null when it cannot be loaded.
using CurlSetoptFunction = CURLcode (*)(CURL*, CURLoption, ...);
using CurlGetinfoFunction = CURLcode (*)(CURL*, CURLINFO, ...);
CurlSetoptFunction curlSetoptFunction();
CurlGetinfoFunction curlGetinfoFunction();

// The option's number says the type libcurl reads: long below the object
// range, curl_off_t in the offset range, a pointer (data, text, list, blob or
// callback) elsewhere. An argument of the other kind is refused as libcurl
// refuses a bad argument, instead of being read as what it is not.
template <typename T> CURLcode curlEasySetopt(CURL* handle, CURLoption option, T value) {
    static_assert(std::is_integral_v<T> || std::is_enum_v<T> || std::is_pointer_v<T> || std::is_null_pointer_v<T>,
                  "a libcurl option takes a number, a pointer or a callback");
    const CurlSetoptFunction setopt = curlSetoptFunction();
    if (!setopt) {
        return CURLE_FAILED_INIT;
    }
    const bool takesLong = option < CURLOPTTYPE_OBJECTPOINT;
    const bool takesOffset = option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB;
    if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        if (takesLong) {
            return setopt(handle, option, static_cast<long>(value));
        }
        if (takesOffset) {
            return setopt(handle, option, static_cast<curl_off_t>(value));
        }
        return CURLE_BAD_FUNCTION_ARGUMENT;
    } else {
        if (takesLong || takesOffset) {
            return CURLE_BAD_FUNCTION_ARGUMENT;
        }
        if constexpr (std::is_null_pointer_v<T>) {
            return setopt(handle, option, static_cast<void*>(nullptr));
        } else if constexpr (std::is_function_v<std::remove_pointer_t<T>>) {
            return setopt(handle, option, value);
        } else {
            return setopt(handle, option, const_cast<void*>(static_cast<const void*>(value)));
        }
    }
}

// Every piece of information is written through a pointer of the caller's.
template <typename T> CURLcode curlEasyGetinfo(CURL* handle, CURLINFO info, T* out) {
    const CurlGetinfoFunction getinfo = curlGetinfoFunction();
    return getinfo ? getinfo(handle, info, out) : CURLE_FAILED_INIT;
}

} // namespace engine

// <curl/curl.h> defines both names as macros of themselves; these replace them.
#undef curl_easy_setopt
#undef curl_easy_getinfo
#define curl_easy_setopt(handle, option, value) ::engine::curlEasySetopt((handle), (option), (value))
#define curl_easy_getinfo(handle, info, out) ::engine::curlEasyGetinfo((handle), (info), (out))
