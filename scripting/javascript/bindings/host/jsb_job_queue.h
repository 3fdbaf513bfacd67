// The host's queue of promise jobs (the reactions a settled promise owes its
// `then` functions). The engine's own queue cannot be emptied from outside,
// so a job an old game queued just before a reset would run in the new
// game's first frame and keep the old global, and all it reaches, alive
// through the reset's collection. This queue is the host's: the clean-up
// drops every job with the other script values the natives hold.
//
// Jobs run, in the order they were queued, when the main loop starts a
// frame (run()); a job queued by a running job runs in the same pass. Main
// thread only.
#pragma once

#include "js_proxy.h"

#include <js/Promise.h>
#include <js/RootingAPI.h>

#include <deque>

namespace jsb_internal {

class HostJobQueue final : public JS::JobQueue, public JSBTraced {
public:
    // Installs the queue on cx; before the context's first script (the
    // engine's built-in code included) and for the context's whole life.
    explicit HostJobQueue(JSContext* cx);

    // Runs every job queued, and those they queue, until none is left; a
    // failed job is reported and the next one runs. A job ended by the
    // client's interrupt ends the pass (the rest wait for the next). Does
    // nothing when called from inside a job.
    void run(JSContext* cx);
    size_t size() const { return m_jobs.size(); }

    // JS::JobQueue
    JSObject* getIncumbentGlobal(JSContext* cx) override;
    bool enqueuePromiseJob(JSContext* cx, JS::HandleObject promise, JS::HandleObject job,
                           JS::HandleObject allocationSite, JS::HandleObject incumbentGlobal) override;
    void runJobs(JSContext* cx) override { run(cx); }
    bool empty() const override { return m_jobs.empty(); }

    // JSBTraced
    void trace(JSTracer* trc) override;
    // The scripts go: their jobs never run.
    void dropScriptValues() override { m_jobs.clear(); }

private:
    js::UniquePtr<SavedJobQueue> saveJobQueue(JSContext* cx) override;
    class Saved;

    // A deque never moves its elements as it grows, so each JS::Heap stays
    // where the tracer last saw it.
    std::deque<JS::Heap<JSObject*>> m_jobs;
    bool m_running = false;
};

} // namespace jsb_internal
