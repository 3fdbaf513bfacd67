// A D-Bus connection whose every wait is bounded, and the start's check of a
// bus in a child process.
#include "BusConnection.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// How long one wait on the socket lasts before the end is looked at again.
constexpr int kSliceMillis = 50;
// How often the start's check looks at its cut while the child waits.
constexpr int kCheckSliceMillis = 10;
// The check's child waits this long for a greeting: longer than any bound,
// as the parent kills it at its own.
constexpr int kChildCallMillis = std::numeric_limits<int>::max();

long long millisLeft(Clock::time_point deadline) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
}

} // namespace

BusConnection::BusConnection(int callTimeoutMillis, std::function<bool()> ending)
    : m_timeoutMillis(std::max(1, callTimeoutMillis)), m_ending(std::move(ending)) {}

BusConnection::~BusConnection() {
    if (m_connection) {
        dbus_connection_close(m_connection);
        dbus_connection_unref(m_connection);
    }
}

bool BusConnection::open(const std::string& address, std::string* why) {
    BusError error;
    m_connection = dbus_connection_open_private(address.c_str(), &error.error);
    if (!m_connection) {
        *why = std::string("cannot be reached (") + error.text() + ")";
        return false;
    }
    // A bus that goes away must not end the client.
    dbus_connection_set_exit_on_disconnect(m_connection, FALSE);
    // The bus's greeting by hand: dbus_bus_register would wait without a
    // bound.
    BusMessage hello(
        dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello"));
    BusMessage welcome(call(hello.message, &error));
    const char* name = nullptr;
    if (!welcome.message ||
        !dbus_message_get_args(welcome.message, &error.error, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID) ||
        !dbus_bus_set_unique_name(m_connection, name)) {
        *why = std::string("does not answer (") + error.text() + ")";
        return false;
    }
    return true;
}

// libdbus's own blocking call cannot be cut short, so the wait is done here,
// in slices.
DBusMessage* BusConnection::call(DBusMessage* message, BusError* error) {
    if (!message) {
        return nullptr;
    }
    DBusPendingCall* pending = nullptr;
    if (!dbus_connection_send_with_reply(m_connection, message, &pending, DBUS_TIMEOUT_INFINITE) || !pending) {
        dbus_set_error_const(&error->error, DBUS_ERROR_DISCONNECTED, "the bus connection is closed");
        return nullptr;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_timeoutMillis);
    while (!dbus_pending_call_get_completed(pending)) {
        if (m_ending()) {
            dbus_set_error_const(&error->error, DBUS_ERROR_NO_REPLY, "the client is ending");
            break;
        }
        const long long left = millisLeft(deadline);
        if (left <= 0) {
            dbus_set_error_const(&error->error, DBUS_ERROR_NO_REPLY, "no answer within the call time-out");
            break;
        }
        // Reads, writes and hands what came to libdbus: the answer completes
        // the call; the bus's signals (NameAcquired, a notification server's
        // NotificationClosed) are dropped, as nothing handles them.
        if (!dbus_connection_read_write_dispatch(m_connection,
                                                 static_cast<int>(std::min<long long>(left, kSliceMillis)))) {
            dbus_set_error_const(&error->error, DBUS_ERROR_DISCONNECTED, "the bus went away");
            break;
        }
    }
    DBusMessage* answer = nullptr;
    if (dbus_pending_call_get_completed(pending)) {
        answer = dbus_pending_call_steal_reply(pending);
    } else {
        dbus_pending_call_cancel(pending);
    }
    dbus_pending_call_unref(pending);
    if (answer && dbus_set_error_from_message(&error->error, answer)) {
        dbus_message_unref(answer);
        answer = nullptr;
    }
    return answer;
}

void BusConnection::send(DBusMessage* message) {
    if (!dbus_connection_send(m_connection, message, nullptr)) {
        return;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_timeoutMillis);
    while (dbus_connection_has_messages_to_send(m_connection)) {
        const int wait =
            m_ending() ? 0 : static_cast<int>(std::clamp<long long>(millisLeft(deadline), 0, kSliceMillis));
        if (!dbus_connection_read_write_dispatch(m_connection, wait) || wait == 0) {
            break;
        }
    }
}

bool BusConnection::connected() const { return dbus_connection_get_is_connected(m_connection); }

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

std::string systemBusAddress() {
    const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    // libdbus's own default.
    return address && *address ? address : "unix:path=/var/run/dbus/system_bus_socket";
}

BusAnswer busAnswers(const std::string& address, std::chrono::milliseconds bound, const std::function<bool()>& cut,
                     std::string* why) {
    // The bound runs from before the fork: a parent the machine holds
    // between the fork and its first look at the clock still ends the check
    // within it.
    const auto deadline = Clock::now() + bound;
    const pid_t parent = getpid();
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        *why = std::string("the check cannot start (") + std::strerror(errno) + ")";
        return BusAnswer::Fails;
    }
    const pid_t child = fork();
    if (child < 0) {
        *why = std::string("the check cannot start (") + std::strerror(errno) + ")";
        close(report[0]);
        close(report[1]);
        return BusAnswer::Fails;
    }
    if (child == 0) {
        // The child greets the bus, keeps that connection and greets it
        // again beside it, reporting "1" after the first greeting, then "A",
        // or "F" and the reason. It ends with _exit: nothing of the client's
        // runs at its end. It waits for each greeting as long as it lives:
        // only the parent, at its bound, calls a bus silent, so a child whose
        // own wait ran out while the parent was held on a busy machine never
        // reports a slow bus as one that failed (the start then left a
        // silent system bus to SDL, which waited on it for ever).
        close(report[0]);
        // Nor does it outlive a parent that went without killing it.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) {
            _exit(0);
        }
        const auto say = [&](const std::string& word) {
            for (size_t done = 0; done < word.size();) {
                const ssize_t n = write(report[1], word.data() + done, word.size() - done);
                if (n <= 0) {
                    break;
                }
                done += static_cast<size_t>(n);
            }
        };
        BusConnection first(kChildCallMillis, [] { return false; });
        std::string reason;
        if (!first.open(address, &reason)) {
            say("F" + reason);
            _exit(0);
        }
        say("1");
        BusConnection second(kChildCallMillis, [] { return false; });
        say(second.open(address, &reason) ? "A" : "F" + reason);
        _exit(0);
    }
    close(report[1]);
    std::string word;
    bool ended = false;
    bool wasCut = false;
    while (!ended) {
        if (cut()) {
            wasCut = true;
            break;
        }
        const long long left = millisLeft(deadline);
        if (left <= 0) {
            break;
        }
        pollfd readable{report[0], POLLIN, 0};
        const int n = poll(&readable, 1, static_cast<int>(std::min<long long>(left, kCheckSliceMillis)));
        if (n < 0 && errno != EINTR) {
            break;
        }
        if (n > 0) {
            char buffer[512];
            const ssize_t got = read(report[0], buffer, sizeof buffer);
            if (got > 0) {
                word.append(buffer, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ended = true; // the child has reported and gone
            }
        }
    }
    close(report[0]);
    // Whatever the child still waits in ends here.
    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    const bool greetedOnce = word.rfind('1', 0) == 0;
    if (greetedOnce) {
        word.erase(0, 1);
    }
    if (!ended || (greetedOnce && word.empty())) {
        const std::string within = " within " + std::to_string(bound.count()) + " ms";
        *why = wasCut        ? "the client is ending"
               : greetedOnce ? "it greeted one connection, and not a second beside it" + within
                             : "no greeting" + within;
        return BusAnswer::Silent;
    }
    if (word == "A") {
        return BusAnswer::Answers;
    }
    *why = word.size() > 1 ? word.substr(1) : "the check ended without a word";
    return BusAnswer::Fails;
}
