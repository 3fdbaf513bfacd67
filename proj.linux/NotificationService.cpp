// The desktop notifications over the session D-Bus, on a worker thread.
#include "NotificationService.h"

#include "platform/CCCommon.h"
#include "support/ConvertUTF/ConvertUTF.h"
#include "support/Settings.h"

#include <dbus/dbus.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

using engine::Settings;

namespace {

constexpr const char* kServer = "org.freedesktop.Notifications";
constexpr const char* kServerPath = "/org/freedesktop/Notifications";

// The session bus's address as libdbus would find it, but never its
// autolaunch, which would start a bus of our own that outlives the client.
std::string sessionBusAddress() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) {
        return address;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) {
        return "";
    }
    const std::string path = std::string(runtime) + "/bus";
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != getuid()) {
        return "";
    }
    char* escaped = dbus_address_escape_value(path.c_str());
    if (!escaped) {
        return "";
    }
    std::string out = std::string("unix:path=") + escaped;
    dbus_free(escaped);
    return out;
}

// How long one call to the notification server may take.
const engine::RealSetting kCallTimeout("notification.call_timeout_seconds", 5.0, 0.001, 3600.0);

int callTimeoutMillis() { return static_cast<int>(std::max(1.0, kCallTimeout.value() * 1000)); }

// One D-Bus error, freed with it.
struct Error {
    Error() { dbus_error_init(&error); }
    ~Error() { dbus_error_free(&error); }
    Error(const Error&) = delete;
    Error& operator=(const Error&) = delete;
    const char* text() const { return error.message ? error.message : "no answer"; }
    DBusError error;
};

struct MessageRef {
    explicit MessageRef(DBusMessage* m = nullptr) : message(m) {}
    ~MessageRef() {
        if (message) {
            dbus_message_unref(message);
        }
    }
    MessageRef(const MessageRef&) = delete;
    MessageRef& operator=(const MessageRef&) = delete;
    DBusMessage* message;
};

// The worker's side of the bus: the connection and what the server offers.
class Bus {
public:
    ~Bus() {
        if (m_connection) {
            dbus_connection_close(m_connection);
            dbus_connection_unref(m_connection);
        }
    }

    // Connects and asks the server what it offers; false with the reason.
    bool open(const std::string& address, std::string* why) {
        Error error;
        m_connection = dbus_connection_open_private(address.c_str(), &error.error);
        if (!m_connection) {
            *why = std::string("the session bus cannot be reached (") + error.text() + ")";
            return false;
        }
        // A bus that goes away must not end the client.
        dbus_connection_set_exit_on_disconnect(m_connection, FALSE);
        // The bus's greeting by hand: dbus_bus_register would wait without
        // a bound.
        MessageRef hello(dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "Hello"));
        MessageRef welcome(call(hello.message, &error));
        const char* name = nullptr;
        if (!welcome.message ||
            !dbus_message_get_args(welcome.message, &error.error, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID) ||
            !dbus_bus_set_unique_name(m_connection, name)) {
            *why = std::string("the session bus does not answer (") + error.text() + ")";
            return false;
        }
        MessageRef ask(dbus_message_new_method_call(kServer, kServerPath, kServer, "GetCapabilities"));
        MessageRef offered(call(ask.message, &error));
        if (!offered.message) {
            *why = std::string("no notification server on the session bus (") + error.text() + ")";
            return false;
        }
        DBusMessageIter list;
        if (dbus_message_iter_init(offered.message, &list) &&
            dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_ARRAY &&
            dbus_message_iter_get_element_type(&list) == DBUS_TYPE_STRING) {
            DBusMessageIter item;
            for (dbus_message_iter_recurse(&list, &item); dbus_message_iter_get_arg_type(&item) == DBUS_TYPE_STRING;
                 dbus_message_iter_next(&item)) {
                const char* capability = nullptr;
                dbus_message_iter_get_basic(&item, &capability);
                const std::string_view offer(capability);
                m_sound = m_sound || offer == "sound";
                m_body = m_body || offer == "body";
            }
        }
        return true;
    }

    // Shows text; the server's number for it, or nothing with the reason.
    std::optional<uint32_t> notify(const std::string& text, std::string* why) {
        const std::string name = NotificationService::wellFormed(Settings::shared().getString("view.title", "velmo"));
        const std::string body = NotificationService::wellFormed(text);
        const std::string sound = NotificationService::wellFormed(
            Settings::shared().getString("notification.sound_name", "message-new-instant"));
        // A server that shows no body shows the alert text as the summary.
        const std::string& summary = m_body ? name : body;
        const char* empty = "";
        MessageRef message(dbus_message_new_method_call(kServer, kServerPath, kServer, "Notify"));
        DBusMessageIter args, actions, hints, entry, value;
        const char* appName = name.c_str();
        const char* summaryText = summary.c_str();
        const char* bodyText = m_body ? body.c_str() : empty;
        const dbus_uint32_t replaces = 0;
        const dbus_int32_t expires = -1; // the server's own time
        bool built = message.message != nullptr;
        if (built) {
            dbus_message_iter_init_append(message.message, &args);
            built = dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &appName) &&
                    dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &replaces) &&
                    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &empty) &&
                    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &summaryText) &&
                    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &bodyText) &&
                    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "s", &actions) &&
                    dbus_message_iter_close_container(&args, &actions) &&
                    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &hints);
        }
        if (built && m_sound && !sound.empty()) {
            const char* key = "sound-name";
            const char* soundName = sound.c_str();
            built = dbus_message_iter_open_container(&hints, DBUS_TYPE_DICT_ENTRY, nullptr, &entry) &&
                    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key) &&
                    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "s", &value) &&
                    dbus_message_iter_append_basic(&value, DBUS_TYPE_STRING, &soundName) &&
                    dbus_message_iter_close_container(&entry, &value) &&
                    dbus_message_iter_close_container(&hints, &entry);
        }
        built = built && dbus_message_iter_close_container(&args, &hints) &&
                dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &expires);
        if (!built) {
            *why = "out of memory";
            return std::nullopt;
        }
        Error error;
        MessageRef answer(call(message.message, &error));
        dbus_uint32_t id = 0;
        if (!answer.message ||
            !dbus_message_get_args(answer.message, &error.error, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID)) {
            *why = error.text();
            return std::nullopt;
        }
        return id;
    }

    // Asks the server to close a notification; its answer is not awaited
    // (one already closed by the user is an error nobody needs).
    void close(uint32_t id) {
        MessageRef message(dbus_message_new_method_call(kServer, kServerPath, kServer, "CloseNotification"));
        const dbus_uint32_t number = id;
        if (message.message &&
            dbus_message_append_args(message.message, DBUS_TYPE_UINT32, &number, DBUS_TYPE_INVALID)) {
            dbus_message_set_no_reply(message.message, TRUE);
            dbus_connection_send(m_connection, message.message, nullptr);
            dbus_connection_flush(m_connection);
        }
        dropIncoming();
    }

    bool connected() const { return dbus_connection_get_is_connected(m_connection); }

private:
    DBusMessage* call(DBusMessage* message, Error* error) {
        if (!message) {
            return nullptr;
        }
        DBusMessage* answer =
            dbus_connection_send_with_reply_and_block(m_connection, message, callTimeoutMillis(), &error->error);
        dropIncoming();
        return answer;
    }
    // Nothing is subscribed to, but the bus's own signals (NameAcquired,
    // answers to closes) queue up while a call waits.
    void dropIncoming() {
        while (DBusMessage* stray = dbus_connection_pop_message(m_connection)) {
            dbus_message_unref(stray);
        }
    }

    DBusConnection* m_connection = nullptr;
    bool m_sound = false;
    bool m_body = false;
};

} // namespace

NotificationService& NotificationService::shared() {
    // Never destroyed: shutdown() ends the worker before the process does.
    static NotificationService* service = new NotificationService();
    return *service;
}

std::string NotificationService::wellFormed(const std::string& text) {
    const std::string head = text.substr(0, text.find('\0'));
    std::string out;
    const auto* cursor = reinterpret_cast<const UTF8*>(head.data());
    const auto* end = cursor + head.size();
    while (true) {
        const UTF8* start = cursor;
        const bool whole = isLegalUTF8String(&cursor, end);
        out.append(reinterpret_cast<const char*>(start), static_cast<size_t>(cursor - start));
        if (whole) {
            return out;
        }
        out += "\xEF\xBF\xBD";
        ++cursor;
    }
}

void NotificationService::schedule(const std::string& text, int seconds) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_unavailable) {
        return;
    }
    if (!m_thread.joinable()) {
        // Read here, on the main thread, where the environment is changed.
        std::string address = sessionBusAddress();
        if (address.empty()) {
            engine::CCPlatformLog("notifications: no session bus (DBUS_SESSION_BUS_ADDRESS is not set): they are "
                                  "only recorded");
            m_unavailable = true;
            return;
        }
        m_thread = std::thread(&NotificationService::run, this, std::move(address));
    }
    m_pending.push_back({Clock::now() + std::chrono::seconds(std::max(seconds, 0)), m_nextOrder++, text});
    m_wake.notify_one();
}

void NotificationService::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.clear();
    ++m_clears;
    m_toClose.insert(m_toClose.end(), m_shown.begin(), m_shown.end());
    m_shown.clear();
    m_wake.notify_one();
}

void NotificationService::shutdown() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_wake.notify_one();
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.clear();
    m_shown.clear();
    m_toClose.clear();
    m_stopping = false;
    m_unavailable = false;
}

bool NotificationService::running() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_thread.joinable();
}

void NotificationService::run(std::string address) {
    Bus bus;
    std::string why;
    const bool opened = bus.open(address, &why);
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!opened) {
        engine::CCPlatformLog("notifications: %s: they are only recorded", why.c_str());
        m_unavailable = true;
        m_pending.clear();
        return;
    }
    bool failureLogged = false;
    while (true) {
        // Closes asked for before a shutdown still go out: a game that
        // clears and then quits expects its shown notifications gone.
        if (!m_toClose.empty()) {
            std::vector<uint32_t> ids;
            ids.swap(m_toClose);
            lock.unlock();
            for (uint32_t id : ids) {
                bus.close(id);
            }
            lock.lock();
            continue;
        }
        if (m_stopping) {
            return;
        }
        auto next = std::min_element(m_pending.begin(), m_pending.end(), [](const Pending& a, const Pending& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == m_pending.end()) {
            m_wake.wait(lock);
            continue;
        }
        const Clock::time_point due = next->due; // the list may grow while waiting
        if (due > Clock::now()) {
            // The wall clock's own deadline: a changed clock or a suspend
            // counts as the time a device would count.
            m_wake.wait_until(lock, due);
            continue;
        }
        const std::string text = std::move(next->text);
        m_pending.erase(next);
        const uint64_t clears = m_clears;
        lock.unlock();
        const std::optional<uint32_t> id = bus.notify(text, &why);
        const bool connected = bus.connected();
        lock.lock();
        if (id) {
            // Sent while a clear ran: it goes with the others.
            (clears == m_clears ? m_shown : m_toClose).push_back(*id);
        } else if (!connected) {
            engine::CCPlatformLog("notifications: the session bus went away: later ones are only recorded");
            m_unavailable = true;
            m_pending.clear();
            return;
        } else if (!failureLogged) {
            engine::CCPlatformLog("notifications: the notification server refused one (%s)", why.c_str());
            failureLogged = true;
        }
    }
}
