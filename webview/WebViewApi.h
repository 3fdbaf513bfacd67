// The web view module's C interface, shared by the module and its caller
// (the platform helper's web page). The module links no library of the
// client: what it needs comes in as arguments, and failures go out as
// messages through the log function the caller gives.
#pragma once

#include <stddef.h>

extern "C" {

// The module's API version, bumped when the table changes shape. The module
// exports it as the data symbol "velmo_module_api_version", which the
// client's module loader checks before it hands out any entry
// (engine/platform/linux/ModuleLoader.h).
#define VELMO_WEBVIEW_API_VERSION 2

// Defined by every module; the loader reads it, no caller does.
extern const int velmo_module_api_version;

// A frame on the screen, in screen pixels (X11 root coordinates).
typedef struct VelmoWebViewRect {
    int x;
    int y;
    int width;
    int height;
} VelmoWebViewRect;

// Receives the module's messages, one line each, without a trailing newline;
// called from the module's own thread.
typedef void (*VelmoWebViewLogFn)(const char* message);

typedef struct VelmoWebViewApi {
    // Shows the page at url in a borderless window at frame, kept over the
    // X11 window parent (0: none) and titled title; a page already shown
    // loads url instead and moves to frame. The first call starts the
    // module's GTK thread on $DISPLAY, with WebKit's process sandbox on when
    // sandbox is non-zero. Returns 1, or 0 with the reason in error (cut to
    // errorSize bytes, terminated) when the module cannot show pages.
    int (*show)(const char* url, const char* title, unsigned long parent, VelmoWebViewRect frame, int sandbox,
                char* error, size_t errorSize);
    // Moves the page's window to frame (the game window moved); nothing
    // when no page is shown.
    void (*place)(VelmoWebViewRect frame);
    // Closes the page's window; nothing when none is shown.
    void (*hide)(void);
    // Closes the page, ends the web processes and joins the GTK thread. Later
    // shows fail: WebKit cannot be started again in the same process.
    void (*shutdown)(void);
} VelmoWebViewApi;

// The module's entry point, "velmo_webview_api": the table for a caller
// whose messages go to log. The first call's log function stays.
#define VELMO_WEBVIEW_API_ENTRY "velmo_webview_api"
typedef const VelmoWebViewApi* (*VelmoWebViewApiFn)(VelmoWebViewLogFn log);
// Defined by the module; callers look it up by name, never link it.
const VelmoWebViewApi* velmo_webview_api(VelmoWebViewLogFn log);

} // extern "C"
