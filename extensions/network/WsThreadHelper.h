// WsThreadHelper: the event queue of one WebSocket and its per-frame
// delivery. The service thread appends events (open, message, error, close)
// to the main-thread queue; the helper's update, scheduled every frame on the
// director's scheduler, hands the oldest one to the socket. Sends wait in the
// connection's own queue (WsConnection), which outlives the socket, until the
// connection is writeable.
#pragma once

#include "cocoa/CCObject.h"
#include "platform/MainThreadQueue.h"

#include <memory>
#include <vector>

namespace engine::extension {

class WebSocket;

// One queued item: its kind and its bytes (a text with its terminating zero).
struct WsMessage {
    enum Kind : unsigned {
        kSendText = 0,
        kSendBinary = 1,
        kOpen = 2,
        kMessage = 3,
        kError = 4,
        kClose = 5,
    };
    unsigned what = kOpen;
    std::vector<char> payload;
    // The length a receiver sees (a text's zero not counted).
    int length = 0;
    bool binary = false;
};

class WsThreadHelper : public engine::CCObject {
public:
    // Scheduled every frame (priority 0, not paused) from here on.
    WsThreadHelper();
    ~WsThreadHelper() override;

    // Main thread, once a frame: at most one event to the socket.
    void update(float dt) override;
    // Delivery stops; events still queued are never delivered.
    void stopDelivery();

    // Service thread: an event for the main thread.
    void postToUIThread(std::unique_ptr<WsMessage> msg);

    // The socket served; cleared when the socket goes.
    WebSocket* m_ws = nullptr;

private:
    engine::MainThreadQueue<std::unique_ptr<WsMessage>> m_UIWsMessageQueue;
    bool m_scheduled = false;
};

} // namespace engine::extension
