// The worker queue: pops in either order, pops asleep on an empty queue woken
// by a close, pushes after a close refused with the message let go, what is
// queued at a close or at the queue's end let go exactly once, a held queue,
// a pop with a deadline, and many producers feeding one worker. These tests
// also run under ThreadSanitizer.
#include "platform/WorkerQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using engine::WorkerQueue;
using engine::WorkerQueueOrder;

namespace {

// Counts its destructions, so a test sees a message let go once, or never.
struct Counted {
    Counted(int v, std::atomic<int>* counter) : value(v), gone(counter) {}
    ~Counted() { ++*gone; }
    int value;
    std::atomic<int>* gone;
};

// A deleter of the kind a reference-counted record needs: it lets go by
// counting, and only then deletes.
struct CountingRelease {
    std::atomic<int>* released = nullptr;
    void operator()(int* value) const {
        ++*released;
        delete value;
    }
};

// Spins (no sleep, no clock) until count pops are asleep in the queue.
template <typename Queue> void waitForSleepers(const Queue& queue, size_t count) {
    while (queue.waiting() < count) {
        std::this_thread::yield();
    }
}

TEST(WorkerQueueTest, PopsHandOverInTheQueuesOrder) {
    struct Case {
        WorkerQueueOrder order;
        std::vector<int> popped;
    };
    const Case cases[] = {
        {WorkerQueueOrder::OldestFirst, {0, 1, 2, 3, 4}},
        {WorkerQueueOrder::NewestFirst, {4, 3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        const int row = static_cast<int>(c.order);
        WorkerQueue<int> queue(c.order);
        for (int i = 0; i < 5; ++i) {
            EXPECT_TRUE(queue.push(std::make_unique<int>(i))) << row;
        }
        EXPECT_EQ(queue.size(), 5u) << row;
        std::vector<int> popped;
        // pop, tryPop and popUntil take from the same end.
        popped.push_back(*queue.pop());
        popped.push_back(*queue.tryPop());
        popped.push_back(*queue.popUntil(std::chrono::steady_clock::now()));
        popped.push_back(*queue.pop());
        popped.push_back(*queue.pop());
        EXPECT_EQ(popped, c.popped) << row;
        EXPECT_TRUE(queue.empty()) << row;
        EXPECT_EQ(queue.tryPop(), nullptr) << row;
        // clear() gives the rest oldest first, whatever the order.
        queue.push(std::make_unique<int>(7));
        queue.push(std::make_unique<int>(8));
        std::vector<std::unique_ptr<int>> rest = queue.clear();
        ASSERT_EQ(rest.size(), 2u) << row;
        EXPECT_EQ(*rest[0], 7) << row;
        EXPECT_EQ(*rest[1], 8) << row;
        EXPECT_TRUE(queue.empty()) << row;
    }
}

TEST(WorkerQueueTest, ACloseWakesEveryPopAsleepOnAnEmptyQueue) {
    constexpr size_t kSleepers = 3;
    WorkerQueue<int> queue;
    std::atomic<int> woken{0};
    std::atomic<int> gotMessage{0};
    std::vector<std::thread> workers;
    for (size_t i = 0; i < kSleepers; ++i) {
        workers.emplace_back([&, i] {
            // One pop without a deadline, one with a deadline far away: both wake.
            std::unique_ptr<int> message =
                i % 2 == 0 ? queue.pop() : queue.popUntil(std::chrono::steady_clock::now() + std::chrono::hours(24));
            gotMessage += message != nullptr;
            ++woken;
        });
    }
    waitForSleepers(queue, kSleepers);
    EXPECT_EQ(woken.load(), 0);
    queue.close();
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(woken.load(), static_cast<int>(kSleepers));
    EXPECT_EQ(gotMessage.load(), 0);
    EXPECT_TRUE(queue.closed());
    EXPECT_EQ(queue.waiting(), 0u);
}

TEST(WorkerQueueTest, AClosedQueueRefusesPushesAndLetsEachMessageGoOnce) {
    std::atomic<int> gone{0};
    {
        WorkerQueue<Counted> queue;
        EXPECT_TRUE(queue.push(std::make_unique<Counted>(1, &gone)));
        EXPECT_TRUE(queue.push(std::make_unique<Counted>(2, &gone)));
        queue.close();
        // Closed: pops give nothing though two wait.
        EXPECT_EQ(queue.pop(), nullptr);
        EXPECT_EQ(queue.tryPop(), nullptr);
        EXPECT_EQ(queue.popUntil(std::chrono::steady_clock::now()), nullptr);
        EXPECT_EQ(queue.size(), 2u);
        // Refused, and destroyed within the push.
        EXPECT_FALSE(queue.push(std::make_unique<Counted>(3, &gone)));
        EXPECT_EQ(gone.load(), 1);
        EXPECT_EQ(queue.size(), 2u);
        // Taken out by clear: the caller's now, let go when it drops them.
        std::vector<std::unique_ptr<Counted>> taken = queue.clear();
        ASSERT_EQ(taken.size(), 2u);
        EXPECT_EQ(taken[0]->value, 1);
        EXPECT_EQ(gone.load(), 1);
        taken.clear();
        EXPECT_EQ(gone.load(), 3);
        // Reopened: pushes and pops work again; what is left goes with the queue.
        queue.reopen();
        EXPECT_FALSE(queue.closed());
        EXPECT_TRUE(queue.push(std::make_unique<Counted>(4, &gone)));
        EXPECT_EQ(queue.pop()->value, 4);
        EXPECT_EQ(gone.load(), 4);
        EXPECT_TRUE(queue.push(std::make_unique<Counted>(5, &gone)));
        EXPECT_TRUE(queue.push(std::make_unique<Counted>(6, &gone)));
    }
    EXPECT_EQ(gone.load(), 6);

    // A queue's own deleter is what lets its messages go, refused or left.
    std::atomic<int> released{0};
    {
        WorkerQueue<int, CountingRelease> queue;
        const CountingRelease release{&released};
        EXPECT_TRUE(queue.push(WorkerQueue<int, CountingRelease>::Message(new int(1), release)));
        queue.close();
        EXPECT_FALSE(queue.push(WorkerQueue<int, CountingRelease>::Message(new int(2), release)));
        EXPECT_EQ(released.load(), 1);
    }
    EXPECT_EQ(released.load(), 2);
}

TEST(WorkerQueueTest, AHeldQueueKeepsItsMessagesUntilLetGo) {
    WorkerQueue<int> queue;
    queue.hold(true);
    queue.push(std::make_unique<int>(1));
    queue.push(std::make_unique<int>(2));
    EXPECT_EQ(queue.tryPop(), nullptr);
    EXPECT_EQ(queue.popUntil(std::chrono::steady_clock::now()), nullptr) << "a passed deadline gives nothing";
    std::vector<int> popped;
    std::thread worker([&] {
        for (int i = 0; i < 2; ++i) {
            popped.push_back(*queue.pop());
        }
        // Held again, with a message waiting: only the close ends this pop.
        EXPECT_EQ(queue.pop(), nullptr);
    });
    waitForSleepers(queue, 1);
    EXPECT_EQ(queue.size(), 2u) << "the worker took nothing while held";
    queue.hold(false);
    while (!queue.empty()) {
        std::this_thread::yield();
    }
    queue.hold(true);
    queue.push(std::make_unique<int>(3));
    waitForSleepers(queue, 1);
    queue.close();
    worker.join();
    EXPECT_EQ(popped, (std::vector<int>{1, 2}));
    EXPECT_EQ(queue.size(), 1u);
}

TEST(WorkerQueueTest, ManyProducersFeedOneWorkerLosingNothingAndKeepingTheirOrder) {
    constexpr int kProducers = 6;
    constexpr int kPerProducer = 5000;
    struct Produced {
        int producer;
        int sequence;
    };
    WorkerQueue<Produced> queue;
    std::vector<int> next(kProducers, 0);
    int total = 0;
    int outOfOrder = 0;
    // The worker pops until the close, as a request thread does.
    std::thread worker([&] {
        while (std::unique_ptr<Produced> item = queue.pop()) {
            if (item->sequence != next[item->producer]) {
                ++outOfOrder;
            }
            next[item->producer] = item->sequence + 1;
            ++total;
        }
    });
    std::atomic<bool> go{false};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&queue, &go, p] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            for (int i = 0; i < kPerProducer; ++i) {
                queue.push(std::make_unique<Produced>(Produced{p, i}));
            }
        });
    }
    go = true;
    for (std::thread& producer : producers) {
        producer.join();
    }
    // Everything is pushed; the worker empties the queue, then sleeps.
    while (!queue.empty() || queue.waiting() == 0) {
        std::this_thread::yield();
    }
    queue.close();
    worker.join();
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_EQ(total, kProducers * kPerProducer);
    EXPECT_EQ(next, std::vector<int>(kProducers, kPerProducer));
}

// A music player's calls: each returns once the worker has run it, and the
// caller reads what the worker wrote (ThreadSanitizer checks that the
// worker's writes happen before the caller's reads).
TEST(WorkerQueueTest, APushThatWaitsReturnsOnceTheWorkerHasHandledIt) {
    WorkerQueue<int> queue;
    int seen = -1; // written by the worker only, read by the caller after each wait
    std::thread worker([&] {
        while (std::unique_ptr<int> call = queue.pop()) {
            seen = *call;
            queue.done();
        }
    });
    int wrong = 0;
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(queue.pushAndWait(std::make_unique<int>(i))) << i;
        if (seen != i) {
            ++wrong;
        }
    }
    queue.close();
    worker.join();
    EXPECT_EQ(wrong, 0);
}

// A wait on a queue closed before the push, or while the message waits
// unhandled (the worker stopped first): false, and the message let go once.
TEST(WorkerQueueTest, APushThatWaitsEndsFalseAtAClose) {
    std::atomic<int> gone{0};
    {
        WorkerQueue<Counted> queue;
        queue.close();
        EXPECT_FALSE(queue.pushAndWait(std::make_unique<Counted>(1, &gone)));
        EXPECT_EQ(gone.load(), 1) << "a refused message is let go in the push";
    }
    gone = 0;
    {
        WorkerQueue<Counted> queue;
        bool handled = true;
        std::thread caller([&] { handled = queue.pushAndWait(std::make_unique<Counted>(2, &gone)); });
        while (queue.size() == 0) {
            std::this_thread::yield();
        }
        queue.close();
        caller.join();
        EXPECT_FALSE(handled);
        EXPECT_EQ(gone.load(), 0) << "what was queued stays until the queue's end";
    }
    EXPECT_EQ(gone.load(), 1);
}

} // namespace
