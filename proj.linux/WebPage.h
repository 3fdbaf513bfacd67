// WebPage: the helper's web page on Linux, a WebKitGTK view in a borderless
// window laid over the game window (the web view module, webview/, loaded
// when the first page is shown; a game that never shows one loads no GTK or
// WebKit library).
//
// The page's frame is the device's: with the game view V wide and V' high
// (the device's screen bounds were its portrait height and width, the game
// landscape), the page lies at (V × 0.125, V' × 0.0625) from the view's
// top-left corner, V × 0.75 wide and V' × 0.875 high, and follows the game
// window when it moves. A press on the game window while the page is shown
// calls the owner's dismiss callback (the helper's hideWebView) and reaches
// nothing else, as the device's transparent button around the page took the
// tap.
//
// A headless run has no window to lay the page over: one log line says the
// page is only recorded. "webview.sandbox" (default 1) keeps WebKit's web
// processes in its bubblewrap sandbox; 0 turns it off where user namespaces
// are not allowed. Main thread.
#pragma once

#include <functional>
#include <string>

struct VelmoWebViewApi;

namespace engine {
class CCEGLView;
}

class WebPage {
public:
    static WebPage& shared();

    enum class Outcome { Shown, Headless, Failed };
    // Shows an http or https page (the caller has checked the scheme); a
    // shown page is replaced. dismiss runs on a press on the game window
    // while the page is shown. Headless and Failed have logged why.
    Outcome show(const std::string& url, std::function<void()> dismiss);
    // Closes the page, when one is shown.
    void hide();
    // Closes the page and ends the module's thread (the client's end).
    void shutdown();

    struct Frame {
        int x;
        int y;
        int width;
        int height;
    };
    // The page's frame on the screen for a game window at (x, y), width ×
    // height screen pixels.
    static Frame frameFor(int x, int y, int width, int height);

private:
    WebPage() = default;
    // The module's table, loaded at the first call; null when it cannot be.
    const VelmoWebViewApi* api();
    void place();

    const VelmoWebViewApi* m_api = nullptr;
    bool m_loadTried = false;
    // The window the page lies over, while one is shown.
    engine::CCEGLView* m_view = nullptr;
};
