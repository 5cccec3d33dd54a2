// The game thread's inbox: many producers, one consumer, arrival order, a wait that ends when a task arrives.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "common/TaskInbox.h"

TEST(TaskInbox, TasksOfManyProducersRunOnTheConsumerInEachProducersOrder)
{
    constexpr int PRODUCERS = 4;
    constexpr int EACH = 2'000;
    cTaskInbox inbox;
    // One list per producer. Only the draining thread appends to them, so they need no lock.
    std::vector<std::vector<int>> seen(PRODUCERS);
    std::vector<std::thread> producers;
    for (int producer = 0; producer < PRODUCERS; ++producer)
        producers.emplace_back([&, producer] {
            // The task copies both numbers, since it may run after the loop has moved on or the
            // producer has ended.
            for (int number = 0; number < EACH; ++number)
                inbox.Post([&seen, producer, number] { seen[producer].push_back(number); });
        });
    std::size_t run = 0;
    // Drain returns how many tasks it ran, so the loop ends after 4 * 2000 = 8000. The one-second
    // limit bounds a single wait, not the test.
    while (run < PRODUCERS * EACH)
    {
        inbox.WaitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(1));
        run += inbox.Drain();
    }
    for (std::thread& producer : producers)
        producer.join();
    for (const std::vector<int>& numbers : seen)
    {
        ASSERT_EQ(numbers.size(), static_cast<std::size_t>(EACH));
        // Order is promised within one producer only; how the producers mix is left open.
        for (int number = 0; number < EACH; ++number)
            EXPECT_EQ(numbers[number], number);
    }
}

TEST(TaskInbox, AWaitEndsWhenATaskArrivesAndTasksPostedWhileDrainingRunInTheSameDrain)
{
    cTaskInbox inbox;
    std::vector<int> order;
    std::thread producer([&] {
        // This task posts from inside Drain, so Drain must not hold a lock that Post needs while
        // it runs a task.
        inbox.Post([&] {
            order.push_back(1);
            inbox.Post([&] { order.push_back(3); });
        });
        inbox.Post([&] { order.push_back(2); });
    });
    // Far beyond any test's run: only the arrival ends the wait.
    EXPECT_TRUE(inbox.WaitUntil(std::chrono::steady_clock::now() + std::chrono::hours(1)));
    // The wait may end after the first post. Joining here makes sure that 2 is queued before task
    // 1 runs and adds 3 behind it.
    producer.join();
    inbox.Drain();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    // With an empty inbox and a deadline already reached, the wait gives false at once.
    EXPECT_FALSE(inbox.WaitUntil(std::chrono::steady_clock::now()));
}

TEST(TaskInbox, AThrowingTaskLeavesTheRestForTheNextDrainAndAClosedInboxRefuses)
{
    cTaskInbox inbox;
    std::vector<int> order;
    inbox.Post([&] { order.push_back(1); });
    inbox.Post([] { throw std::runtime_error("fault"); });
    inbox.Post([&] { order.push_back(2); });
    // Task 1 has run and the throwing one is used up, so 2 is still waiting.
    EXPECT_THROW(inbox.Drain(), std::runtime_error);
    inbox.Post([&] { order.push_back(3); });
    // Runs the leftover 2 and the new 3, in that order; the faulty task is not tried again.
    EXPECT_EQ(inbox.Drain(), 2u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    inbox.Post([&] { order.push_back(4); });
    // Closing drops task 4, which was already waiting, and makes Post return false for 5, so
    // neither number reaches the list.
    inbox.Close();
    EXPECT_FALSE(inbox.Post([&] { order.push_back(5); }));
    EXPECT_EQ(inbox.Drain(), 0u);
    EXPECT_EQ(inbox.Waiting(), 0u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}
