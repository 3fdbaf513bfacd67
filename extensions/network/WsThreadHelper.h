// WsThreadHelper: the two queues of one WebSocket and its per-frame delivery.
// The service thread appends events (open, message, error, close) to the
// main-thread queue; the helper's update, scheduled every frame on the
// director's scheduler, hands the oldest one to the socket. Sends wait in the
// service-thread queue until the connection is writeable. Each queue has its
// own lock and the two are never held together.
#pragma once

#include "cocoa/CCObject.h"
#include "platform/MainThreadQueue.h"

#include <deque>
#include <memory>
#include <mutex>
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
    // Main thread: a send for the service thread.
    void postToSubThread(std::unique_ptr<WsMessage> msg);
    // Service thread: the oldest send, or null; whether more wait after it.
    std::unique_ptr<WsMessage> takeForSubThread(bool* more);
    bool hasSends();

    // The socket served; cleared when the socket goes.
    WebSocket* m_ws = nullptr;

private:
    engine::MainThreadQueue<std::unique_ptr<WsMessage>> m_UIWsMessageQueue;
    std::mutex m_subThreadMutex;
    std::deque<std::unique_ptr<WsMessage>> m_subThreadWsMessageQueue;
    bool m_scheduled = false;
};

} // namespace engine::extension
