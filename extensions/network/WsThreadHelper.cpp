// The queues of one WebSocket and the delivery of its events, one a frame.
#include "network/WsThreadHelper.h"

#include "network/WebSocket.h"

#include "CCDirector.h"
#include "CCScheduler.h"

namespace engine::extension {

WsThreadHelper::WsThreadHelper() {
    CCDirector::sharedDirector()->getScheduler()->scheduleUpdateForTarget(this, 0, false);
    m_scheduled = true;
}

WsThreadHelper::~WsThreadHelper() { stopDelivery(); }

void WsThreadHelper::stopDelivery() {
    if (m_scheduled) {
        m_scheduled = false;
        CCDirector::sharedDirector()->getScheduler()->unscheduleUpdateForTarget(this);
    }
}

void WsThreadHelper::update(float) {
    std::optional<std::unique_ptr<WsMessage>> item = m_UIWsMessageQueue.take();
    if (!item) {
        return;
    }
    std::unique_ptr<WsMessage> msg = std::move(*item);
    // The delivery may destroy the socket, which stops this helper and lets
    // it go: it lives until the delivery is over, and reads nothing of the
    // socket after it.
    retain();
    if (WebSocket* ws = m_ws) {
        ws->onUIThreadReceiveMessage(msg.get());
    }
    msg.reset();
    release();
}

void WsThreadHelper::postToUIThread(std::unique_ptr<WsMessage> msg) { m_UIWsMessageQueue.post(std::move(msg)); }

} // namespace engine::extension
