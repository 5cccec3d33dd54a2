// The order step of the database results: a result waits for the results posted before it for its member.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameSrv/core/database/ResultOrder.h"

namespace
{
// Requests are named by the address of an element of this array.
int gRequests[4];
} // namespace

TEST(ResultOrder, ResultsAreAppliedInTheirMembersPostingOrder)
{
    const struct
    {
        std::vector<int> arrivals; // request numbers, all of member 7, posted 0 to 3
        std::vector<int> applied;  // by arrival step: how many have been applied after it
    } cases[] = {
        {{0, 1, 2, 3}, {1, 2, 3, 4}},
        {{3, 2, 1, 0}, {0, 0, 0, 4}},
        {{1, 0, 3, 2}, {0, 2, 2, 4}},
        {{0, 2, 3, 1}, {1, 1, 1, 4}},
    };
    for (const auto& c : cases)
    {
        cResultOrder order;
        std::vector<int> applied;
        for (int& request : gRequests)
            order.Posted(7, &request);
        for (std::size_t step = 0; step < c.arrivals.size(); ++step)
        {
            const int number = c.arrivals[step];
            order.Arrived(7, &gRequests[number], [&applied, number] { applied.push_back(number); });
            EXPECT_EQ(applied.size(), static_cast<std::size_t>(c.applied[step])) << step;
        }
        EXPECT_EQ(applied, (std::vector<int>{0, 1, 2, 3}));
        EXPECT_EQ(order.Held(), 0u);
    }
}

TEST(ResultOrder, MembersAreIndependentAndUnnotedResultsRunAtOnce)
{
    cResultOrder order;
    std::vector<std::string> applied;
    order.Posted(1, &gRequests[0]);
    order.Posted(1, &gRequests[1]);
    order.Posted(2, &gRequests[2]);
    order.Arrived(1, &gRequests[1], [&] { applied.push_back("1b"); });
    order.Arrived(2, &gRequests[2], [&] { applied.push_back("2"); });         // another member's: not held
    order.Arrived(0, &gRequests[3], [&] { applied.push_back("none"); });      // member 0 posts without order
    order.Arrived(1, &gRequests[3], [&] { applied.push_back("unnoted"); });   // not posted through the order
    EXPECT_EQ(order.Held(), 1u);
    order.Arrived(1, &gRequests[0], [&] { applied.push_back("1a"); });
    EXPECT_EQ(applied, (std::vector<std::string>{"2", "none", "unnoted", "1a", "1b"}));
    EXPECT_EQ(order.Held(), 0u);
}

TEST(ResultOrder, AResultThatPostsTheNextRequestKeepsItBehindTheHeldOnes)
{
    cResultOrder order;
    std::vector<int> applied;
    order.Posted(5, &gRequests[0]);
    order.Posted(5, &gRequests[1]);
    order.Arrived(5, &gRequests[1], [&] { applied.push_back(1); });
    order.Arrived(5, &gRequests[0], [&] {
        applied.push_back(0);
        order.Posted(5, &gRequests[2]); // a result that asks the database again
    });
    EXPECT_EQ(applied, (std::vector<int>{0, 1}));
    order.Arrived(5, &gRequests[2], [&] { applied.push_back(2); });
    EXPECT_EQ(applied, (std::vector<int>{0, 1, 2}));
}
