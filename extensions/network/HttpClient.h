// The process-wide HTTP client: requests run one after another on a worker
// thread with libcurl; each response is handed to its callback on the main
// thread, at most one a frame, in the order the transfers finished.
//
// Ownership across threads: send() makes the response (which holds the
// request) on the main thread and queues it; the worker only fills the
// response's fields and posts it to the main-thread queue of finished
// transfers, so no reference count is ever touched off the main thread.
// Destroying the client closes the request queue, joins the worker and
// releases what is left on the main thread.
#pragma once

#include "network/HttpResponse.h"
#include "platform/MainThreadQueue.h"
#include "platform/WorkerQueue.h"

#include <atomic>
#include <memory>
#include <thread>

namespace engine::extension {

class CCHttpClient : public CCObject {
public:
    static CCHttpClient* getInstance();
    // Unschedules the dispatcher, ends the worker (after the transfer in
    // progress) and drops what was not delivered.
    static void destroyInstance();

    // Queues the request; a null request is ignored (the worker still starts).
    void send(CCHttpRequest* request);

    void setTimeoutForConnect(int seconds) { m_timeoutForConnect = seconds; }
    int getTimeoutForConnect() const { return m_timeoutForConnect; }
    void setTimeoutForRead(int seconds) { m_timeoutForRead = seconds; }
    int getTimeoutForRead() const { return m_timeoutForRead; }

    // The per-frame dispatcher, run by the scheduler while requests are out.
    void dispatchResponseCallbacks(float delta);

    // Requests sent whose response has not been dispatched yet.
    int outstandingCount() const { return m_outstanding; }
    // Finished transfers waiting for the dispatcher.
    size_t responsesWaiting();

private:
    // A response held by the client: its one reference, let go with it.
    struct ReleaseResponse {
        void operator()(CCHttpResponse* response) const { response->release(); }
    };
    using Response = std::unique_ptr<CCHttpResponse, ReleaseResponse>;

    CCHttpClient();
    ~CCHttpClient() override;

    bool lazyInitThreadSemphore();
    void networkThread();
    void stopWorker();

    // Set on the main thread, read by the worker as each transfer starts.
    std::atomic<int> m_timeoutForConnect;
    std::atomic<int> m_timeoutForRead;
    int m_outstanding = 0;

    std::thread m_worker;
    // Responses waiting for their transfer; closed to end the worker.
    WorkerQueue<CCHttpResponse, ReleaseResponse> m_requestQueue;
    // Set with the close: the running transfer aborts at its next progress
    // call, so ending the client never waits on a stalled peer.
    std::atomic<bool> m_abortTransfer{false};
    // Transfers done, in the order they finished, not yet dispatched.
    MainThreadQueue<Response> m_responseQueue;
};

} // namespace engine::extension
