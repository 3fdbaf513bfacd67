// NotificationBus: the notification worker's client of the session bus. It
// talks to the freedesktop notification server (GetCapabilities, Notify,
// CloseNotification on org.freedesktop.Notifications) and sends the
// launcher-entry signal that carries the application badge, over one
// BusConnection whose every wait ends early once the client ends.
//
// The worker (NotificationService) owns one while it runs and decides what
// to send and when; this file only knows how each thing is said on the bus.
// Every text it puts on the bus goes through wellFormed() first.
#pragma once

#include "BusConnection.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

class NotificationBus {
public:
    // Every wait on the bus ends early once *ending is set.
    explicit NotificationBus(const std::atomic<bool>* ending);

    // Connects to the bus at address; false with the reason.
    bool open(const std::string& address, std::string* why);
    // Asks the notification server what it offers (sounds, a body); false
    // with the reason when no server answers.
    bool askServer(std::string* why);
    // Shows text with the game's name; the server's number for it, or
    // nothing with the reason.
    std::optional<uint32_t> notify(const std::string& text, std::string* why);
    // Asks the server to close a notification; its answer is not awaited
    // (one already closed by the user is an error nobody needs).
    void close(uint32_t id);
    // The application badge on the game's launcher.
    void badge(int64_t count, bool visible);

    bool connected() const { return m_connection.connected(); }

    // Text fit for the bus, which carries only well-formed UTF-8 (libdbus
    // aborts on anything else): each byte that starts no well-formed
    // sequence becomes U+FFFD, and a NUL ends the text.
    static std::string wellFormed(const std::string& text);

private:
    BusConnection m_connection;
    bool m_sound = false;
    bool m_body = false;
};
