// The host's queue of promise jobs (jsb_job_queue.h).
#include "jsb_job_queue.h"

#include "ScriptingCore.h"

#include <js/CallAndConstruct.h>
#include <js/Exception.h>
#include <js/Realm.h>
#include <jsapi.h>

#include <utility>

namespace jsb_internal {

// What the engine sets aside while it runs its own jobs: the queue as it
// stood, put back when the engine is done.
class HostJobQueue::Saved final : public JS::JobQueue::SavedJobQueue {
public:
    // The swap hands over the jobs without moving them and leaves the live queue empty. Clearing
    // m_running lets run() work on jobs queued in the meantime, even when the save is made from
    // inside a running job.
    explicit Saved(HostJobQueue* queue) : m_queue(queue), m_running(queue->m_running) {
        m_held.jobs.swap(queue->m_jobs);
        queue->m_running = false;
    }
    // Jobs still in the live queue at this point end up in m_held and are dropped with it. The old
    // m_running comes back too, so an interrupted run() goes on as the active pass.
    ~Saved() override {
        m_queue->m_jobs.swap(m_held.jobs);
        m_queue->m_running = m_running;
    }
    Saved(const Saved&) = delete;
    Saved& operator=(const Saved&) = delete;

private:
    // The set-aside jobs stay traced.
    struct Held final : JSBTraced {
        std::deque<JS::Heap<JSObject*>> jobs;
        void trace(JSTracer* trc) override {
            for (JS::Heap<JSObject*>& job : jobs) {
                JS::TraceEdge(trc, &job, "saved promise job");
            }
        }
        void dropScriptValues() override { jobs.clear(); }
    };
    HostJobQueue* m_queue;
    Held m_held;
    bool m_running;
};

HostJobQueue::HostJobQueue(JSContext* cx) { JS::SetJobQueue(cx, this); }

JSObject* HostJobQueue::getIncumbentGlobal(JSContext* cx) { return JS::CurrentGlobalOrNull(cx); }

bool HostJobQueue::enqueuePromiseJob(JSContext* cx, JS::HandleObject, JS::HandleObject job, JS::HandleObject,
                                     JS::HandleObject) {
    // The job is the one argument kept; it joins the back, while run() takes from the front.
    m_jobs.emplace_back(job);
    return true;
}

void HostJobQueue::run(JSContext* cx) {
    if (m_running) {
        return;
    }
    // With A and B queued and A queuing C, the pass runs A, B, C, since emptiness is tested afresh
    // on each turn.
    m_running = true;
    while (!m_jobs.empty()) {
        // Rooted before the pop, which destroys the traced JS::Heap that kept the job alive.
        JS::RootedObject job(cx, m_jobs.front());
        m_jobs.pop_front();
        if (!job) {
            continue;
        }
        // The call has to happen in the realm the job belongs to, whichever realm the caller was
        // in.
        JSAutoRealm realm(cx, job);
        JS::RootedValue ignored(cx);
        if (JS::Call(cx, JS::UndefinedHandleValue, job, JS::HandleValueArray::empty(), &ignored)) {
            continue;
        }
        // No exception: the interrupt ended the job uncatchably.
        if (!ScriptingCore::reportPendingException(cx)) {
            break;
        }
    }
    m_running = false;
}

void HostJobQueue::trace(JSTracer* trc) {
    for (JS::Heap<JSObject*>& job : m_jobs) {
        // The edge is passed by address, so a moving collection can update the stored pointer in
        // place.
        JS::TraceEdge(trc, &job, "promise job");
    }
}

js::UniquePtr<JS::JobQueue::SavedJobQueue> HostJobQueue::saveJobQueue(JSContext* cx) {
    auto saved = js::MakeUnique<Saved>(this);
    if (!saved) {
        // The caller gets null with the error pending, and the live queue is untouched.
        JS_ReportOutOfMemory(cx);
    }
    return saved;
}

} // namespace jsb_internal
