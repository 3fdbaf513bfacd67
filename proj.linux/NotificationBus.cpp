// The notification worker's side of the session bus: what the notification
// server and the launcher are told, and how.
#include "NotificationBus.h"

#include "PlatformRegistration.h"
#include "platform/linux/CCEGLView.h"
#include "support/ConvertUTF/ConvertUTF.h"
#include "support/Settings.h"

#include <unistd.h>

#include <algorithm>
#include <string_view>

namespace {

// One string serves as both the bus name and the interface name in the method calls below; the
// object path is the same name with slashes.
constexpr const char* kServer = "org.freedesktop.Notifications";
constexpr const char* kServerPath = "/org/freedesktop/Notifications";
constexpr const char* kLauncherEntry = "com.canonical.Unity.LauncherEntry";
// The desktop file the launcher shows the badge on, its ".desktop" included.
// The launcher's desktop file id, the badge's application.
const engine::TextSetting kDesktopId("notification.desktop_id", "velmo.desktop");
// A setting that is empty after wellFormed() leaves the sound hint out of the notification.
const engine::TextSetting kSoundName("notification.sound_name", "message-new-instant");
// How long one call to the notification server may take.
const engine::RealSetting kCallTimeout("notification.call_timeout_seconds", 5.0, 0.001, 3600.0);

// Whole milliseconds for the connection: 5.0 seconds gives 5000, and the upper bound of 3600 gives
// 3600000, which fits an int. The floor of 1 keeps the smallest setting, 0.001, from being
// truncated to 0 if the product lands just below 1.
int callTimeoutMillis() { return static_cast<int>(std::max(1.0, kCallTimeout.value() * 1000)); }

} // namespace

// The flag is read through the pointer each time the connection asks, so it must outlive this
// object. The timeout is read once, here.
NotificationBus::NotificationBus(const std::atomic<bool>* ending)
    : m_connection(callTimeoutMillis(), [ending] { return ending->load(); }) {}

bool NotificationBus::open(const std::string& address, std::string* why) {
    if (!m_connection.open(address, why)) {
        *why = "the session bus " + *why;
        return false;
    }
    return true;
}

// Sets the two flags that notify() reads, so it runs before the first notify(); until then both
// are false and the alert text goes out as the summary, without a sound.
bool NotificationBus::askServer(std::string* why) {
    BusError error;
    BusMessage ask(dbus_message_new_method_call(kServer, kServerPath, kServer, "GetCapabilities"));
    BusMessage offered(m_connection.call(ask.message, &error));
    if (!offered.message) {
        *why = std::string("no notification server on the session bus (") + error.text() + ")";
        return false;
    }
    DBusMessageIter list;
    // A reply of another shape leaves both flags false but still counts as success, since a server
    // did answer.
    if (dbus_message_iter_init(offered.message, &list) && dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_ARRAY &&
        dbus_message_iter_get_element_type(&list) == DBUS_TYPE_STRING) {
        DBusMessageIter item;
        // Past the last element the iterator's type is DBUS_TYPE_INVALID, which ends the loop and
        // also covers an empty list.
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

// With a body, the window title is the summary and the text the body; without one, the text takes
// the summary's place and the title is sent only as the application name.
std::optional<uint32_t> NotificationBus::notify(const std::string& text, std::string* why) {
    const std::string name = wellFormed(engine::EGLViewOptions::fromSettings().title);
    const std::string body = wellFormed(text);
    const std::string sound = wellFormed(kSoundName.value());
    // A server that shows no body shows the alert text as the summary.
    const std::string& summary = m_body ? name : body;
    const char* empty = "";
    BusMessage message(dbus_message_new_method_call(kServer, kServerPath, kServer, "Notify"));
    DBusMessageIter args, actions, hints, entry, value;
    const char* appName = name.c_str();
    const char* summaryText = summary.c_str();
    const char* bodyText = m_body ? body.c_str() : empty;
    // Zero asks for a new notification rather than the replacement of one already shown.
    const dbus_uint32_t replaces = 0;
    const dbus_int32_t expires = -1; // the server's own time
    bool built = message.message != nullptr;
    if (built) {
        dbus_message_iter_init_append(message.message, &args);
        // The order is the method's signature, susssasa{sv}i: name, replaced id, icon, summary,
        // body, actions, hints, expiry. libdbus takes the address of each value, hence the named
        // locals, and the first append that fails stops the chain.
        built = dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &appName) &&
                dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &replaces) &&
                dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &empty) &&
                dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &summaryText) &&
                dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &bodyText) &&
                dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "s", &actions) &&
                dbus_message_iter_close_container(&args, &actions) &&
                dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &hints);
    }
    // Skipping this leaves the hints array empty, which is still a valid argument.
    if (built && m_sound && !sound.empty()) {
        const char* key = "sound-name";
        const char* soundName = sound.c_str();
        built = dbus_message_iter_open_container(&hints, DBUS_TYPE_DICT_ENTRY, nullptr, &entry) &&
                dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key) &&
                dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "s", &value) &&
                dbus_message_iter_append_basic(&value, DBUS_TYPE_STRING, &soundName) &&
                dbus_message_iter_close_container(&entry, &value) && dbus_message_iter_close_container(&hints, &entry);
    }
    // The hints must be closed before the expiry is appended to the outer arguments.
    built = built && dbus_message_iter_close_container(&args, &hints) &&
            dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &expires);
    if (!built) {
        *why = "out of memory";
        return std::nullopt;
    }
    BusError error;
    BusMessage answer(m_connection.call(message.message, &error));
    dbus_uint32_t id = 0;
    // A reply whose first argument is not a UINT32 also fills the error, so both failures give
    // their reason the same way.
    if (!answer.message ||
        !dbus_message_get_args(answer.message, &error.error, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID)) {
        *why = error.text();
        return std::nullopt;
    }
    return id;
}

void NotificationBus::close(uint32_t id) {
    BusMessage message(dbus_message_new_method_call(kServer, kServerPath, kServer, "CloseNotification"));
    const dbus_uint32_t number = id;
    if (message.message && dbus_message_append_args(message.message, DBUS_TYPE_UINT32, &number, DBUS_TYPE_INVALID)) {
        // Tells the server to send no reply, so none arrives that nobody would read.
        dbus_message_set_no_reply(message.message, TRUE);
        m_connection.send(message.message);
    }
}

// The launcher-entry signal, which docks and task managers listen for, from
// an object path of this process's.
void NotificationBus::badge(int64_t count, bool visible) {
    const std::string path = "/com/canonical/unity/launcherentry/" + std::to_string(getpid());
    const std::string app = "application://" + wellFormed(kDesktopId.value());
    BusMessage message(dbus_message_new_signal(path.c_str(), kLauncherEntry, "Update"));
    const char* appText = app.c_str();
    const char* countKey = "count";
    const char* visibleKey = "count-visible";
    const dbus_int64_t countValue = count;
    // libdbus reads a BOOLEAN through the pointer as a 32-bit dbus_bool_t; a C++ bool here would
    // be read past its end.
    const dbus_bool_t visibleValue = visible ? TRUE : FALSE;
    DBusMessageIter args, properties;
    // Appends one key and variant pair to properties, which must be open by then. The value must
    // point to the libdbus type that both type and signature name, such as dbus_int64_t for "x".
    // Containers close innermost first.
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
    // If an append fails, the signal is dropped without a report.
    if (dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &appText) &&
        dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &properties) &&
        property(countKey, DBUS_TYPE_INT64, "x", &countValue) &&
        property(visibleKey, DBUS_TYPE_BOOLEAN, "b", &visibleValue) &&
        dbus_message_iter_close_container(&args, &properties)) {
        m_connection.send(message.message);
    }
}

std::string NotificationBus::wellFormed(const std::string& text) {
    const std::string head = text.substr(0, text.find('\0'));
    std::string out;
    const auto* cursor = reinterpret_cast<const UTF8*>(head.data());
    const auto* end = cursor + head.size();
    while (true) {
        const UTF8* start = cursor;
        // Moves cursor over the well-formed sequences and stops at the first bad one, or at the
        // end with true. For the bytes 61 FF 62, the first pass copies 61 and stops at FF, which
        // becomes U+FFFD; the second copies 62 and returns.
        const bool whole = isLegalUTF8String(&cursor, end);
        out.append(reinterpret_cast<const char*>(start), static_cast<size_t>(cursor - start));
        if (whole) {
            return out;
        }
        out += "\xEF\xBF\xBD";
        // Skips just one byte, so a good sequence right after a bad byte is kept. A sequence cut
        // short at the end, E2 82, becomes two U+FFFD. The step stays in range because a false
        // result leaves cursor before end.
        ++cursor;
    }
}

void declareNotificationSettings() {
    engine::declareSettings({&kCallTimeout});
    engine::declareSettings({&kDesktopId, &kSoundName});
}
