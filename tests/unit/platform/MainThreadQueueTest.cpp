// The main-thread queue: producers on several threads while the main thread
// drains in small bites (nothing lost, nothing twice, each producer's order
// kept), the drain limits, work posted during a drain, taking one item, and
// a drain on a second thread; a queue with a capacity holding its producer
// back, the main thread's wait for an item, and the close. These tests also run under ThreadSanitizer.
#include "platform/MainThreadQueue.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using engine::MainThreadQueue;

namespace {

struct Item {
    int producer;
    int sequence;
};

TEST(MainThreadQueueTest, ManyProducersLoseNothingAndKeepTheirOrder) {
    constexpr int kProducers = 6;
    constexpr int kPerProducer = 5000;
    MainThreadQueue<Item> queue;
    std::atomic<bool> go{false};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&queue, &go, p] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            for (int i = 0; i < kPerProducer; ++i) {
                queue.post({p, i});
            }
        });
    }
    go = true;

    // The main thread drains while the producers still post, a few at a time,
    // as a dispatcher with a per-frame limit does.
    std::vector<int> next(kProducers, 0);
    int total = 0;
    int outOfOrder = 0;
    size_t largestBite = 0;
    while (total < kProducers * kPerProducer) {
        size_t bite = queue.drain(
            [&](Item&& item) {
                if (item.sequence != next[item.producer]) {
                    ++outOfOrder;
                }
                next[item.producer] = item.sequence + 1;
                ++total;
            },
            7);
        largestBite = std::max(largestBite, bite);
        if (bite == 0) {
            std::this_thread::yield();
        }
    }
    for (std::thread& t : producers) {
        t.join();
    }
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_EQ(total, kProducers * kPerProducer);
    EXPECT_EQ(next, std::vector<int>(kProducers, kPerProducer));
    EXPECT_LE(largestBite, 7u);
    EXPECT_TRUE(queue.empty());
    EXPECT_FALSE(queue.take().has_value());
}

TEST(MainThreadQueueTest, ADrainHandsOverAtMostItsLimitOldestFirst) {
    const size_t all = MainThreadQueue<int>::kAll;
    struct Case {
        size_t limit;
        std::vector<int> handed;
        size_t left;
    };
    const Case cases[] = {
        {0, {}, 5},
        {1, {0}, 4},
        {3, {0, 1, 2}, 2},
        {5, {0, 1, 2, 3, 4}, 0},
        {9, {0, 1, 2, 3, 4}, 0},
        {all, {0, 1, 2, 3, 4}, 0},
    };
    for (const Case& c : cases) {
        MainThreadQueue<int> queue;
        for (int i = 0; i < 5; ++i) {
            queue.post(i);
        }
        std::vector<int> handed;
        EXPECT_EQ(queue.drain([&](int&& i) { handed.push_back(i); }, c.limit), c.handed.size()) << c.limit;
        EXPECT_EQ(handed, c.handed) << c.limit;
        EXPECT_EQ(queue.size(), c.left) << c.limit;
        // The rest comes next, in order.
        handed.clear();
        queue.drain([&](int&& i) { handed.push_back(i); });
        EXPECT_EQ(handed.size(), c.left) << c.limit;
        EXPECT_TRUE(handed.empty() || handed.front() == static_cast<int>(c.handed.size())) << c.limit;
    }
}

TEST(MainThreadQueueTest, TasksRunOnTheDrainingThreadAndWhatTheyPostWaits) {
    MainThreadQueue<> queue;
    std::vector<std::string> ran;
    std::thread::id ranOn;
    std::thread worker([&] {
        queue.post([&] {
            ran.push_back("first");
            ranOn = std::this_thread::get_id();
            // Posted during the drain: not part of it.
            queue.post([&] { ran.push_back("posted by first"); });
        });
        queue.post([&] { ran.push_back("second"); });
    });
    worker.join();
    EXPECT_TRUE(ran.empty()) << "posting runs nothing";
    EXPECT_EQ(queue.size(), 2u);

    EXPECT_EQ(queue.run(1), 1u);
    EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(queue.run(), 2u);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "posted by first"}));
    EXPECT_EQ(queue.run(), 0u);
}

TEST(MainThreadQueueTest, TakeGivesTheOldestItemOrNone) {
    MainThreadQueue<std::string> queue;
    EXPECT_FALSE(queue.take().has_value());
    queue.post("a");
    queue.post(std::string("b\0c", 3));
    EXPECT_EQ(queue.take(), "a");
    EXPECT_EQ(queue.take(), std::string("b\0c", 3)) << "items are kept whole";
    EXPECT_FALSE(queue.take().has_value());
}

TEST(MainThreadQueueTest, DrainingOnASecondThreadIsAProgrammingError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    MainThreadQueue<int> queue;
    queue.post(1);
    EXPECT_EQ(queue.take(), 1);
    // The engine's assertion report goes to standard output.
    EXPECT_DEATH(
        {
            dup2(2, 1);
            std::thread other([&] { queue.drain([](int&&) {}); });
            other.join();
        },
        "Assert failed: a main-thread queue is drained on its main thread only");
    // The main thread itself goes on draining.
    queue.post(2);
    EXPECT_EQ(queue.take(), 2);
}

// The movie's pictures: the producer never runs more than the capacity
// ahead of what the main thread has taken, and everything comes in order.
TEST(MainThreadQueueTest, ACapacityHoldsTheProducerBack) {
    constexpr size_t kCapacity = 2;
    constexpr int kItems = 50;
    MainThreadQueue<int> queue(kCapacity);
    std::atomic<int> posted{0};
    std::thread producer([&] {
        for (int i = 0; i < kItems; ++i) {
            ASSERT_TRUE(queue.postWait(i));
            ++posted;
        }
    });
    // Let it fill the queue, and run ahead if it could.
    while (queue.size() < kCapacity) {
        std::this_thread::yield();
    }
    for (int i = 0; i < 1000; ++i) {
        std::this_thread::yield();
    }
    int taken = 0;
    int ahead = 0;
    int outOfOrder = 0;
    while (taken < kItems) {
        if (posted.load() > taken + static_cast<int>(kCapacity)) {
            ++ahead;
        }
        ASSERT_TRUE(queue.waitFor(std::chrono::seconds(30))) << "no item came after " << taken;
        std::optional<int> item = queue.take();
        ASSERT_TRUE(item.has_value());
        if (*item != taken) {
            ++outOfOrder;
        }
        ++taken;
    }
    producer.join();
    EXPECT_EQ(ahead, 0);
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_TRUE(queue.empty());
}

// The close ends a producer's wait for room (false, the item let go) and the
// main thread's wait for an item (true); later posts are refused, what was
// posted before stays to be taken.
TEST(MainThreadQueueTest, ACloseEndsEveryWaitAndRefusesLaterPosts) {
    MainThreadQueue<std::shared_ptr<int>> queue(1);
    EXPECT_FALSE(queue.waitFor(std::chrono::milliseconds(1))) << "nothing waits and the queue is open";
    auto held = std::make_shared<int>(0);
    ASSERT_TRUE(queue.postWait(held));
    auto refused = std::make_shared<int>(1);
    bool accepted = true;
    std::thread producer([&] { accepted = queue.postWait(refused); });
    while (refused.use_count() < 2) {
        std::this_thread::yield(); // the producer holds its copy
    }
    queue.close();
    producer.join();
    EXPECT_FALSE(accepted);
    EXPECT_EQ(refused.use_count(), 1) << "the refused item is let go";
    EXPECT_TRUE(queue.closed());
    queue.post(std::make_shared<int>(2));
    EXPECT_FALSE(queue.postWait(std::make_shared<int>(3)));
    EXPECT_TRUE(queue.waitFor(std::chrono::seconds(30))) << "a closed queue is not waited on";
    EXPECT_EQ(queue.size(), 1u);
    std::optional<std::shared_ptr<int>> item = queue.take();
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(*item, held);
    EXPECT_FALSE(queue.take().has_value());
}

} // namespace
