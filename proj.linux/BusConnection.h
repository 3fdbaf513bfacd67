// BusConnection: a private connection to a D-Bus bus on which every wait is
// bounded, the client's one way of talking to a bus (the notifications and
// the launcher badge use it, and the start's check of the buses below).
// libdbus's own greeting (dbus_bus_register) and blocking calls wait without
// a bound on a bus that accepts and never answers; here the greeting is sent
// by hand and each answer is awaited in slices, at most the call time-out and
// no longer than ending() is false.
//
// busAnswers() is the start's check: whether a bus greets a client, and a
// second one beside it, within a bound, asked in a child process so that
// nothing the bus does (not even a connect() that blocks on a full queue)
// holds the client.
#pragma once

#include <dbus/dbus.h>

#include <chrono>
#include <functional>
#include <string>

// One D-Bus error, freed with it.
struct BusError {
    BusError() { dbus_error_init(&error); }
    ~BusError() { dbus_error_free(&error); }
    BusError(const BusError&) = delete;
    BusError& operator=(const BusError&) = delete;
    const char* text() const { return error.message ? error.message : "no answer"; }
    DBusError error;
};

// A message reference, dropped with it.
struct BusMessage {
    explicit BusMessage(DBusMessage* m = nullptr) : message(m) {}
    ~BusMessage() {
        if (message) {
            dbus_message_unref(message);
        }
    }
    BusMessage(const BusMessage&) = delete;
    BusMessage& operator=(const BusMessage&) = delete;
    DBusMessage* message;
};

class BusConnection {
public:
    // callTimeoutMillis bounds each call; ending() is asked between slices
    // of every wait, and true ends the wait at once.
    BusConnection(int callTimeoutMillis, std::function<bool()> ending);
    ~BusConnection();
    BusConnection(const BusConnection&) = delete;
    BusConnection& operator=(const BusConnection&) = delete;

    // Connects to the bus and greets it (Hello); false with the reason
    // ("cannot be reached (...)" or "does not answer (...)").
    bool open(const std::string& address, std::string* why);
    // The answer to message, or null with the reason in error.
    DBusMessage* call(DBusMessage* message, BusError* error);
    // Sends a message that wants no answer and writes it out within the
    // call time-out; once ending, only what the socket takes at once.
    void send(DBusMessage* message);
    bool connected() const;

private:
    const int m_timeoutMillis;
    const std::function<bool()> m_ending;
    DBusConnection* m_connection = nullptr;
};

// The session bus's address as libdbus would find it
// (DBUS_SESSION_BUS_ADDRESS, else a socket $XDG_RUNTIME_DIR/bus of this
// user's), but never its autolaunch, which would start a bus of our own that
// outlives the client; empty when there is none.
std::string sessionBusAddress();
// The system bus's address as libdbus would find it.
std::string systemBusAddress();

// What the start's check found of a bus.
enum class BusAnswer {
    Answers, // it greeted both of the check's connections within the bound
    Fails,   // it failed at once (no such socket, refused, closed): a client fails as fast
    Silent,  // a connection had no greeting within the bound, or the wait was cut
};

// Whether the bus at address greets a client (connects, authenticates and
// answers Hello) and then, with that connection kept, a second one, all
// within bound, asked in a child process that is killed at the bound. A bus
// that answers one connection and holds the next (a daemon that stalls
// under load, a proxy that serves one client at a time or holds later
// ones) would hold the connection of SDL's video set-up, which comes after
// the check, so it counts as Silent. cut() is asked every few milliseconds,
// and true ends the wait at once (as Silent). why gets the reason of
// anything but Answers. Only while the process has one thread: the child
// runs the bus library after the fork.
BusAnswer busAnswers(const std::string& address, std::chrono::milliseconds bound, const std::function<bool()>& cut,
                     std::string* why);
