// The web view module: pages in a WebKitGTK view inside a borderless GTK
// window that the caller keeps over its game window.
//
// The game's main loop is SDL's, so GTK runs on one thread of its own, started
// at the first show and joined by shutdown (unless its start is still held:
// kGtkStartWait); every GTK and WebKit call happens
// there. The caller's calls post commands to that thread's main context
// (g_idle_add, which always queues: the context may be free between two
// iterations, and g_main_context_invoke would then run GTK on the caller's
// thread). That context is the hand-over, not a queue of the house: GTK
// must wait in its own loop, which also serves the X11 and the web
// processes' events. WebKit takes the GTK thread for its main thread, so it can run on
// one thread per process: after shutdown it cannot start again.
//
// WebKit's choices here:
// - Its web content runs in child processes (a web process per view and a
//   network process). The context is ephemeral (no cookie or cache file is
//   written), and its bubblewrap sandbox is on unless the caller turns it
//   off: it confines the pages the game opens from the internet, and it
//   runs as root too where user namespaces are allowed. A page that closes
//   ends its web process at once (a page whose script never returns, or one
//   still loading, would go on for seconds without its view); the network
//   process goes with the context. Shutdown then waits, for a bounded time,
//   until every process WebKit started and all below them (bubblewrap's
//   sandboxed children included, which are not this process's children) have
//   ended, and kills what is left: nothing of the run outlives the client.
//   WebKit's processes are told apart by the programs they run
//   (WebKitProcesses.h), so a helper of the client's own is left alone.
// - Hardware acceleration is never used: the view draws in software, which is
//   what Xvfb and machines without a GPU can show.
// - GDK is held to its X11 backend: the frame and the window kept under the
//   page are X11 coordinates and an X11 window. GTK leaves the locale alone.
#include "WebKitProcesses.h"
#include "WebViewApi.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

// What the caller's threads and the GTK thread share.
struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    // Late: GTK's start outlasted the first page's wait and goes on; what
    // is asked meanwhile waits for it (heldCommands).
    enum class State { Idle, Starting, Late, Running, Failed, Ended } state = State::Idle;
    std::string failure;
    std::thread thread;
};

// Never destroyed: the process may end while the GTK thread still exists
// (a client that never shut the module down).
Shared& shared() {
    static auto* state = new Shared;
    return *state;
}

std::atomic<VelmoWebViewLogFn> s_log{nullptr};

void say(const std::string& message) {
    if (VelmoWebViewLogFn log = s_log.load()) {
        log(message.c_str());
    }
}

void copyOut(const std::string& text, char* out, size_t size) {
    if (!out || size == 0) {
        return;
    }
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// --- the end of WebKit's processes ------------------------------------------

// How long the end waits for WebKit's processes to end, and then for those
// it had to kill: together well inside the client's five seconds of end.
constexpr std::chrono::milliseconds kEndWait{1000};
constexpr std::chrono::milliseconds kKilledWait{250};

// --- the GTK thread's own state ---------------------------------------------

struct Page {
    WebKitWebContext* context = nullptr;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    // The caller's window as GDK knows a window of another client, and its id.
    GdkWindow* parent = nullptr;
    unsigned long parentId = 0;
    // What the end waits for; and the directory of WebKit's programs, which
    // tells its processes apart (WebKitProcesses.h).
    std::vector<velmo::webkit::Process> ending;
    std::string programs;
};

Page g_page;

struct Command {
    enum class Kind { Show, Place, Hide, Quit } kind;
    std::string url;
    std::string title;
    unsigned long parent = 0;
    VelmoWebViewRect frame{};
};

// What the caller asked for while GTK's start was late, in order, posted
// once it is up; the holder holds shared().mutex.
std::vector<Command>& heldCommands() {
    static auto* held = new std::vector<Command>;
    return *held;
}

void onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer) {
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
        return; // a newer page replaced it
    }
    // The address may carry a session: the reason alone is logged.
    say(std::string("web view: the page did not load: ") + (error ? error->message : "unknown error"));
}

void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
    say(reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "web view: the page's web process ran out of memory"
                                                           : "web view: the page's web process ended unexpectedly");
}

void keepOver(unsigned long parentId) {
    if (parentId == g_page.parentId) {
        return;
    }
    g_clear_object(&g_page.parent);
    g_page.parentId = parentId;
    if (parentId != 0) {
        g_page.parent = gdk_x11_window_foreign_new_for_display(gdk_display_get_default(), parentId);
    }
}

void createWindow() {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), TRUE);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(window), TRUE);
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_UTILITY);
    // The game closes the page (a tap beside it or hideWebView), as on the
    // device: a window manager's close is refused.
    g_signal_connect(window, "delete-event", G_CALLBACK(gtk_true), nullptr);
    WebKitSettings* settings =
        webkit_settings_new_with_settings("hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER,
                                          // The device's view plays media inline, as a desktop view does; it
                                          // starts media the page starts.
                                          "media-playback-requires-user-gesture", FALSE, nullptr);
    GtkWidget* view =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", g_page.context, "settings", settings, nullptr));
    g_object_unref(settings);
    g_signal_connect(view, "load-failed", G_CALLBACK(onLoadFailed), nullptr);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), nullptr);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_page.window = window;
    g_page.view = WEBKIT_WEB_VIEW(view);
}

void placeWindow(const VelmoWebViewRect& frame) {
    GtkWindow* window = GTK_WINDOW(g_page.window);
    const int width = std::max(1, frame.width);
    const int height = std::max(1, frame.height);
    gtk_window_set_default_size(window, width, height);
    gtk_window_resize(window, width, height);
    gtk_window_move(window, frame.x, frame.y);
}

void showPage(const Command& command) {
    if (!g_page.window) {
        createWindow();
    }
    gtk_window_set_title(GTK_WINDOW(g_page.window), command.title.c_str());
    placeWindow(command.frame);
    gtk_widget_realize(g_page.window);
    keepOver(command.parent);
    // Transient for the game window: a window manager keeps it above that one.
    if (g_page.parent) {
        gdk_window_set_transient_for(gtk_widget_get_window(g_page.window), g_page.parent);
    }
    gtk_widget_show_all(g_page.window);
    webkit_web_view_load_uri(g_page.view, command.url.c_str());
}

void hidePage() {
    if (!g_page.window) {
        return;
    }
    // The page's web process ends with it, now, and reports nothing.
    velmo::webkit::noteEnding(g_page.ending, g_page.programs);
    g_signal_handlers_disconnect_by_func(g_page.view, reinterpret_cast<gpointer>(onWebProcessTerminated), nullptr);
    webkit_web_view_terminate_web_process(g_page.view);
    gtk_widget_destroy(g_page.window);
    g_page.window = nullptr;
    g_page.view = nullptr;
}

void quit() {
    velmo::webkit::noteEnding(g_page.ending, g_page.programs);
    hidePage();
    g_clear_object(&g_page.parent);
    g_page.parentId = 0;
    g_clear_object(&g_page.context);
    gtk_main_quit();
}

gboolean runCommand(gpointer data) {
    const Command& command = *static_cast<Command*>(data);
    switch (command.kind) {
    case Command::Kind::Show: showPage(command); break;
    case Command::Kind::Place:
        if (g_page.window) {
            placeWindow(command.frame);
        }
        break;
    case Command::Kind::Hide: hidePage(); break;
    case Command::Kind::Quit: quit(); break;
    }
    return G_SOURCE_REMOVE;
}

void deleteCommand(gpointer data) { delete static_cast<Command*>(data); }

// The client moves WebKit's collector signal off SIGUSR1 through
// JSC_SIGNAL_FOR_GC, which WebKit reads once in this process, as its first
// object is made. WebKit's processes would inherit it, and their script
// engine takes every JSC_ variable for one of its options and prints
// "ERROR: invalid option" for this one; they need no such move (no signal of
// the client reaches them), so it leaves the environment once WebKit has
// read it here, before the context starts the first of them. Only when it is
// the environment's last entry, as the client's setenv at its start left it:
// its removal then moves no other entry under a thread reading one (the
// caller's thread waits in show() meanwhile, unless GTK's start was late).
void forgetCollectorSignal() {
    constexpr char kName[] = "JSC_SIGNAL_FOR_GC";
    char** entry = environ;
    while (entry && *entry && entry[1]) {
        ++entry;
    }
    if (entry && *entry && std::strncmp(*entry, kName, sizeof kName - 1) == 0 && (*entry)[sizeof kName - 1] == '=') {
        unsetenv(kName);
    }
}

// Queues a command for the GTK thread; the caller holds the mutex and the
// thread runs.
void post(Command* command) { g_idle_add_full(G_PRIORITY_DEFAULT, runCommand, command, deleteCommand); }

void gtkThread(bool sandbox) {
    Shared& s = shared();
    gdk_set_allowed_backends("x11");
    // The locale is the process's, and the client's numbers are read and
    // written in the C locale: GTK must not set it from the environment
    // (from this thread, while the game runs).
    gtk_disable_setlocale();
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = std::getenv("DISPLAY");
        std::lock_guard<std::mutex> lock(s.mutex);
        s.failure = std::string("GTK cannot open the X11 display \"") + (display ? display : "") + "\"";
        if (s.state != Shared::State::Ended) {
            s.state = Shared::State::Failed;
        }
        heldCommands().clear();
        s.changed.notify_all();
        return;
    }
    {
        // Up after the module was shut down: nobody would end its loop.
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.state == Shared::State::Ended) {
            return;
        }
    }
    // WebKit's start in this process, before the variable goes.
    g_object_unref(webkit_settings_new());
    forgetCollectorSignal();
    g_page.programs =
        velmo::webkit::programDirectoryAt(reinterpret_cast<const void*>(&webkit_web_context_new_ephemeral));
    std::error_code missing;
    if (!std::filesystem::is_directory(g_page.programs, missing)) {
        say("web view: WebKit's programs are not in \"" + g_page.programs +
            "\": the end cannot tell its processes apart, and leaves them");
    }
    g_page.context = webkit_web_context_new_ephemeral();
    webkit_web_context_set_sandbox_enabled(g_page.context, sandbox ? TRUE : FALSE);
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.state == Shared::State::Ended) {
            return;
        }
        s.state = Shared::State::Running;
        for (const Command& command : heldCommands()) {
            post(new Command(command));
        }
        heldCommands().clear();
        s.changed.notify_all();
    }
    gtk_main();
    // What the teardown queued (the windows' last events, the processes'
    // ends) runs before the thread goes.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    const size_t killed = velmo::webkit::awaitEnd(g_page.ending, kEndWait, kKilledWait);
    if (killed > 0) {
        say("web view: " + std::to_string(killed) + " of WebKit's processes did not end with it: killed");
    }
    g_page.ending.clear();
}

// How long the first page waits for GTK to start on its thread. GTK's start
// greets the session bus (for its accessibility bridge) with libdbus's own
// greeting, which a bus that stopped answering after the client's start
// holds for ever; the page, asked for by a script on the game's thread, is
// then shown once GTK is up, if it ever is, and the caller goes on.
// It leaves an end that comes meanwhile inside its five seconds.
constexpr std::chrono::seconds kGtkStartWait(3);

// Posts a command, or holds it while GTK's start is late; the caller holds
// the mutex.
void postOrHold(Command command) {
    if (shared().state == Shared::State::Late) {
        heldCommands().push_back(std::move(command));
    } else {
        post(new Command(std::move(command)));
    }
}

// Starts the GTK thread (the caller holds lock) and waits for GTK to be up,
// at most kGtkStartWait.
void start(std::unique_lock<std::mutex>& lock, bool sandbox) {
    Shared& s = shared();
    s.state = Shared::State::Starting;
    // The client's signals (the end, the memory warning) stay with its own
    // threads; the threads GTK and WebKit start inherit the mask. WebKit's
    // collector signal and the fault signals stay open.
    sigset_t blocked;
    sigset_t previous;
    sigemptyset(&blocked);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM}) {
        sigaddset(&blocked, signal);
    }
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    s.thread = std::thread(gtkThread, sandbox);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (!s.changed.wait_for(lock, kGtkStartWait, [&] { return s.state != Shared::State::Starting; })) {
        static_assert(kGtkStartWait.count() == 3, "the line gives the wait");
        say("web view: GTK has not started within 3 s (a desktop service it greets, such as the session bus, does "
            "not answer): the page shows once it is up");
        s.state = Shared::State::Late;
        return;
    }
    if (s.state == Shared::State::Failed) {
        // The thread has ended.
        lock.unlock();
        s.thread.join();
        lock.lock();
    }
}

int show(const char* url, const char* title, unsigned long parent, VelmoWebViewRect frame, int sandbox, char* error,
         size_t errorSize) {
    Shared& s = shared();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (s.state == Shared::State::Idle) {
        start(lock, sandbox != 0);
    }
    switch (s.state) {
    case Shared::State::Running:
    case Shared::State::Late: break;
    case Shared::State::Failed: copyOut(s.failure, error, errorSize); return 0;
    default: copyOut("the web view has been shut down", error, errorSize); return 0;
    }
    postOrHold(Command{Command::Kind::Show, url ? url : "", title ? title : "", parent, frame});
    return 1;
}

void postIfRunning(Command::Kind kind, VelmoWebViewRect frame = {}) {
    Shared& s = shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.state == Shared::State::Running || s.state == Shared::State::Late) {
        postOrHold(Command{kind, "", "", 0, frame});
    }
}

void place(VelmoWebViewRect frame) { postIfRunning(Command::Kind::Place, frame); }

void hide() { postIfRunning(Command::Kind::Hide); }

void shutdown() {
    Shared& s = shared();
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.state == Shared::State::Running) {
            post(new Command{Command::Kind::Quit, "", "", 0, {}});
            thread = std::move(s.thread);
        }
        // A start still held is not waited for: its thread ends when GTK is
        // up, or with the process.
        if (s.state != Shared::State::Idle) {
            s.state = Shared::State::Ended;
        }
        heldCommands().clear();
    }
    if (thread.joinable()) {
        thread.join();
    }
}

const VelmoWebViewApi kApi = {show, place, hide, shutdown};

} // namespace

extern "C" __attribute__((visibility("default"))) const int velmo_module_api_version = VELMO_WEBVIEW_API_VERSION;

extern "C" __attribute__((visibility("default"))) const VelmoWebViewApi* velmo_webview_api(VelmoWebViewLogFn log) {
    VelmoWebViewLogFn none = nullptr;
    s_log.compare_exchange_strong(none, log);
    return &kApi;
}
