// The desktop notifications over the session D-Bus, on a worker thread.
#include "NotificationService.h"

#include "BusConnection.h"
#include "PlatformRegistration.h"
#include "platform/CCCommon.h"
#include "platform/linux/CCEGLView.h"
#include "support/ConvertUTF/ConvertUTF.h"
#include "support/Settings.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

using engine::Settings;

namespace {

constexpr const char* kServer = "org.freedesktop.Notifications";
constexpr const char* kServerPath = "/org/freedesktop/Notifications";
constexpr const char* kLauncherEntry = "com.canonical.Unity.LauncherEntry";
// The desktop file the launcher shows the badge on, its ".desktop" included.
// The launcher's desktop file id, the badge's application.
const engine::TextSetting kDesktopId("notification.desktop_id", "velmo.desktop");
const engine::TextSetting kSoundName("notification.sound_name", "message-new-instant");
// How long one call to the notification server may take.
const engine::RealSetting kCallTimeout("notification.call_timeout_seconds", 5.0, 0.001, 3600.0);

int callTimeoutMillis() { return static_cast<int>(std::max(1.0, kCallTimeout.value() * 1000)); }

// The worker's side of the bus: the connection and what the server offers.
// Every wait on it ends early once *ending is set (the client's end).
class Bus {
public:
    explicit Bus(const std::atomic<bool>* ending)
        : m_connection(callTimeoutMillis(), [ending] { return ending->load(); }) {}

    // Connects to the bus; false with the reason.
    bool open(const std::string& address, std::string* why) {
        if (!m_connection.open(address, why)) {
            *why = "the session bus " + *why;
            return false;
        }
        return true;
    }

    // Asks the notification server what it offers; false with the reason.
    bool askServer(std::string* why) {
        BusError error;
        BusMessage ask(dbus_message_new_method_call(kServer, kServerPath, kServer, "GetCapabilities"));
        BusMessage offered(call(ask.message, &error));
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
        const std::string name = NotificationService::wellFormed(engine::EGLViewOptions::fromSettings().title);
        const std::string body = NotificationService::wellFormed(text);
        const std::string sound = NotificationService::wellFormed(kSoundName.value());
        // A server that shows no body shows the alert text as the summary.
        const std::string& summary = m_body ? name : body;
        const char* empty = "";
        BusMessage message(dbus_message_new_method_call(kServer, kServerPath, kServer, "Notify"));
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
        BusError error;
        BusMessage answer(call(message.message, &error));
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
        BusMessage message(dbus_message_new_method_call(kServer, kServerPath, kServer, "CloseNotification"));
        const dbus_uint32_t number = id;
        if (message.message &&
            dbus_message_append_args(message.message, DBUS_TYPE_UINT32, &number, DBUS_TYPE_INVALID)) {
            dbus_message_set_no_reply(message.message, TRUE);
            send(message.message);
        }
    }

    // The application badge on the game's launcher: the launcher-entry
    // signal, which docks and task managers listen for, from an object
    // path of this process's.
    void badge(int64_t count, bool visible) {
        const std::string path = "/com/canonical/unity/launcherentry/" + std::to_string(getpid());
        const std::string app = "application://" + NotificationService::wellFormed(kDesktopId.value());
        BusMessage message(dbus_message_new_signal(path.c_str(), kLauncherEntry, "Update"));
        const char* appText = app.c_str();
        const char* countKey = "count";
        const char* visibleKey = "count-visible";
        const dbus_int64_t countValue = count;
        const dbus_bool_t visibleValue = visible ? TRUE : FALSE;
        DBusMessageIter args, properties;
        auto property = [&](const char* key, int type, const char* signature, const void* value) {
            DBusMessageIter entry, variant;
            return dbus_message_iter_open_container(&properties, DBUS_TYPE_DICT_ENTRY, nullptr, &entry) &&
                   dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key) &&
                   dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant) &&
                   dbus_message_iter_append_basic(&variant, type, value) &&
                   dbus_message_iter_close_container(&entry, &variant) &&
                   dbus_message_iter_close_container(&properties, &entry);
        };
        if (!message.message) {
            return;
        }
        dbus_message_iter_init_append(message.message, &args);
        if (dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &appText) &&
            dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &properties) &&
            property(countKey, DBUS_TYPE_INT64, "x", &countValue) &&
            property(visibleKey, DBUS_TYPE_BOOLEAN, "b", &visibleValue) &&
            dbus_message_iter_close_container(&args, &properties)) {
            send(message.message);
        }
    }

    bool connected() const { return m_connection.connected(); }

private:
    DBusMessage* call(DBusMessage* message, BusError* error) { return m_connection.call(message, error); }
    void send(DBusMessage* message) { m_connection.send(message); }

    BusConnection m_connection;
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

bool NotificationService::startLocked() {
    if (m_unavailable) {
        return false;
    }
    if (!m_silentBus.empty()) {
        engine::CCPlatformLog("notifications: the session bus did not answer at start (%s): they are only recorded",
                              m_silentBus.c_str());
        m_unavailable = true;
        return false;
    }
    if (!m_thread.joinable()) {
        // Read here, on the main thread, where the environment is changed.
        std::string address = sessionBusAddress();
        if (address.empty()) {
            engine::CCPlatformLog("notifications: no session bus (DBUS_SESSION_BUS_ADDRESS is not set): they are "
                                  "only recorded");
            m_unavailable = true;
            return false;
        }
        m_thread = std::thread(&NotificationService::run, this, std::move(address));
    }
    return true;
}

void NotificationService::schedule(const std::string& text, int seconds) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!startLocked()) {
        return;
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
    // The badge goes to 0 whether or not this run showed it: a launcher may
    // still show the one of an earlier run.
    if (startLocked()) {
        m_badge = 0;
    }
    m_wake.notify_one();
}

void NotificationService::shutdown() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        // A call in flight is not waited for.
        m_ending.store(true);
        m_wake.notify_one();
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.clear();
    m_shown.clear();
    m_toClose.clear();
    m_badge.reset();
    m_stopping = false;
    m_ending.store(false);
    m_unavailable = false;
}

void NotificationService::sessionBusSilent(const std::string& why) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_silentBus = why;
}

bool NotificationService::running() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_thread.joinable();
}

void NotificationService::run(std::string address) {
    Bus bus(&m_ending);
    std::string why;
    const bool opened = bus.open(address, &why);
    // A bus without a notification server still carries the badge.
    const bool server = opened && bus.askServer(&why);
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!opened) {
        engine::CCPlatformLog("notifications: %s: they are only recorded", why.c_str());
        m_unavailable = true;
        m_pending.clear();
        m_badge.reset();
        return;
    }
    if (!server && !m_ending.load()) {
        engine::CCPlatformLog("notifications: %s: they are only recorded", why.c_str());
    }
    bool failureLogged = false;
    while (true) {
        // Closes and the badge asked for before a shutdown still go out: a
        // game that clears and then quits expects its shown notifications
        // gone.
        if (!m_toClose.empty() || m_badge) {
            std::vector<uint32_t> ids;
            ids.swap(m_toClose);
            const std::optional<int> badge = m_badge;
            m_badge.reset();
            lock.unlock();
            for (uint32_t id : ids) {
                bus.close(id);
            }
            if (badge) {
                bus.badge(*badge, *badge != 0);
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
        // The notification fires: the launcher shows its badge number.
        bus.badge(1, true);
        const std::optional<uint32_t> id = server ? bus.notify(text, &why) : std::nullopt;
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
        } else if (server && !failureLogged && !m_ending.load()) {
            engine::CCPlatformLog("notifications: the notification server refused one (%s)", why.c_str());
            failureLogged = true;
        }
    }
}

void declareNotificationSettings() {
    engine::declareSettings({&kCallTimeout});
    engine::declareSettings({&kDesktopId, &kSoundName});
}
