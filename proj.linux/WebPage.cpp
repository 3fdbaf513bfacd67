// The helper's web page over the game window.
#include "WebPage.h"

#include "CCDirector.h"
#include "PlatformRegistration.h"
#include "WebViewApi.h"
#include "platform/CCCommon.h"
#include "platform/linux/CCEGLView.h"
#include "platform/linux/ModuleLoader.h"
#include "support/Settings.h"

#include <cmath>

namespace {

// 0 turns bubblewrap's sandbox off, where user namespaces are not allowed.
const engine::FlagSetting kSandbox("webview.sandbox", true);

void logFromModule(const char* message) { engine::CCPlatformLog("%s", message); }

// The director's view when it is a window.
engine::CCEGLView* windowView() {
    // The cast gives null for a missing view and for one of another kind, so callers need a single
    // null test.
    auto* view = dynamic_cast<engine::CCEGLView*>(engine::CCDirector::sharedDirector()->getOpenGLView());
    return view && !view->isHeadless() ? view : nullptr;
}

VelmoWebViewRect toRect(const WebPage::Frame& frame) { return {frame.x, frame.y, frame.width, frame.height}; }

} // namespace

WebPage& WebPage::shared() {
    static WebPage page;
    return page;
}

// Offset and size are rounded separately, so opposite margins can differ by a pixel. A 1280 × 720
// window at (100, 50) gives (260, 95), 960 × 630; at width 1284 the left margin is 161 and the
// right 160.
WebPage::Frame WebPage::frameFor(int x, int y, int width, int height) {
    auto part = [](int length, double share) { return static_cast<int>(std::lround(length * share)); };
    return {x + part(width, 0.125), y + part(height, 0.0625), part(width, 0.75), part(height, 0.875)};
}

const VelmoWebViewApi* WebPage::api() {
    if (!m_loadTried) {
        // Set before the load, so a failure is remembered: later calls return null without trying
        // again.
        m_loadTried = true;
        // A module of another version is refused by the loader.
        auto entry = reinterpret_cast<VelmoWebViewApiFn>(
            engine::moduleSymbol("velmo_webview", VELMO_WEBVIEW_API_VERSION, VELMO_WEBVIEW_API_ENTRY));
        m_api = entry ? entry(logFromModule) : nullptr;
    }
    return m_api;
}

WebPage::Outcome WebPage::show(const std::string& url, std::function<void()> dismiss) {
    engine::CCEGLView* view = windowView();
    int x = 0, y = 0, width = 0, height = 0;
    unsigned long parent = 0;
    // A view that cannot give its frame counts as headless too.
    if (!view || !view->screenFrame(x, y, width, height, parent)) {
        engine::CCPlatformLog("web view: no window to show the page over (headless): it is only recorded");
        return Outcome::Headless;
    }
    const VelmoWebViewApi* table = api();
    if (!table) {
        engine::CCPlatformLog("web view: the page cannot be shown without the web view module");
        return Outcome::Failed;
    }
    const std::string title = engine::EGLViewOptions::fromSettings().title + " web page";
    const bool sandbox = kSandbox.value();
    // Starts empty, so the log line below has a valid text even if the module writes none.
    char error[256] = "";
    if (!table->show(url.c_str(), title.c_str(), parent, toRect(frameFor(x, y, width, height)), sandbox ? 1 : 0, error,
                     sizeof error)) {
        engine::CCPlatformLog("web view: the page cannot be shown: %s", error);
        return Outcome::Failed;
    }
    // Set only once the module has accepted the page: a non-null m_view tells place() and hide()
    // that m_api is loaded.
    m_view = view;
    view->setPlatformOverlay({std::move(dismiss), [this] { place(); }});
    return Outcome::Shown;
}

void WebPage::place() {
    int x = 0, y = 0, width = 0, height = 0;
    unsigned long parent = 0;
    if (m_view && m_view->screenFrame(x, y, width, height, parent)) {
        m_api->place(toRect(frameFor(x, y, width, height)));
    }
}

// The overlay goes first, so the view no longer holds the dismiss and place callbacks when the
// module closes the page. A repeated call returns early.
void WebPage::hide() {
    if (!m_view) {
        return;
    }
    // The view outlives the director's end, when the client's end gets here.
    m_view->setPlatformOverlay({});
    m_view = nullptr;
    m_api->hide();
}

// Tests m_api rather than calling api(), which would load the module merely to end it.
void WebPage::shutdown() {
    hide();
    if (m_api) {
        m_api->shutdown();
    }
}

void declareWebPageSettings() { engine::declareSettings({&kSandbox}); }
