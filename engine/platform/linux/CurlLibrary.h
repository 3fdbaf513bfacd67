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
#pragma once

namespace engine {

// Whether libcurl has been loaded (a test proves a start did not need it).
bool curlLibraryLoaded();

} // namespace engine
