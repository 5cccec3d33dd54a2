// A field server's view of the PvP event: a notice claims it for one PvP channel until that match can have ended,
// only that channel's statuses drive it, and the team message frees it once registration has closed.
#include "GameSrv/core/link/PvPField.h"

#include <gtest/gtest.h>

namespace
{
// Passed by address, because a null pointer stands for an arena that the tables do not know.
constexpr std::uint32_t ARENA_MINUTES = 15;
using Step = cPvPField::StatusStep;

TEST(PvPField, AStatusActsOnlyForTheChannelThatClaimedTheEntry)
{
    cPvPField field;
    EXPECT_EQ(field.Status(101, 2, 101, 0, 1000), Step::NONE) << "no notice claimed the entry yet";
    EXPECT_FALSE(field.IsRegistrationOpen());

    ASSERT_TRUE(field.Notice(101, 5, 101, 0, &ARENA_MINUTES, 1000));
    EXPECT_EQ(field.Entry().status, 1u);
    // The claim lasts the match's minutes, the notice's minutes and 6 more: 15 + 5 + 6 = 26
    // minutes, or 1,560,000 ms, counted from 1000.
    EXPECT_EQ(field.Entry().noticeDeadline, 1000u + (15 + 5 + 6) * 60'000u);
    EXPECT_EQ(field.Status(102, 2, 102, 0, 2000), Step::NONE) << "another PvP channel's status";
    EXPECT_EQ(field.Status(101, 2, 101, 0, 2000), Step::INVITE);
    EXPECT_TRUE(field.IsRegistrationOpen());
    // Registration runs one minute from the status that opened it: 2000 + 60,000.
    EXPECT_EQ(field.Entry().inviteDeadline, 62'000u);
    EXPECT_FALSE(field.Team()) << "the teams come only after registration closed";
    EXPECT_EQ(field.Status(101, 3, 101, 0, 3000), Step::READY_CLOSED);
    EXPECT_FALSE(field.IsRegistrationOpen());
    EXPECT_EQ(field.Entry().inviteDeadline, 0u);
    // Succeeds once, after status 3 has closed registration; it frees the entry, so the second
    // call below fails.
    EXPECT_TRUE(field.Team());
    EXPECT_EQ(field.Entry().pvpChannel, 0) << "freed";
    EXPECT_EQ(field.Entry().status, 5u);
    EXPECT_FALSE(field.Team());
}

TEST(PvPField, AnotherChannelTakesTheEntryOnlyOnceTheClaimHasRunOut)
{
    cPvPField field;
    ASSERT_TRUE(field.Notice(101, 5, 101, 0, &ARENA_MINUTES, 0));
    const std::uint64_t deadline = field.Entry().noticeDeadline;
    // The deadline itself still belongs to the claim; another channel gets in from one millisecond
    // later.
    EXPECT_FALSE(field.Notice(102, 5, 102, 0, &ARENA_MINUTES, deadline)) << "Duplicate while 101's claim holds";
    EXPECT_EQ(field.Entry().pvpChannel, 101);
    // One minute later with one minute less to go, the sum is the same: 60,000 + (15 + 4 + 6) *
    // 60,000 = 1,560,000.
    EXPECT_TRUE(field.Notice(101, 4, 101, 0, &ARENA_MINUTES, 60'000)) << "the owner's next notice";
    EXPECT_TRUE(field.Notice(102, 5, 102, 0, &ARENA_MINUTES, field.Entry().noticeDeadline + 1));
    EXPECT_EQ(field.Entry().pvpChannel, 102);
    EXPECT_EQ(field.Entry().originId, 102u);

    EXPECT_FALSE(field.Notice(102, 5, 102, 0, nullptr, 0)) << "an arena the tables do not know";
    EXPECT_EQ(field.Entry().pvpChannel, 102) << "the entry stays as it was";

    // Status 5 asks for no step but gives up the claim, so 101 gets in at time 0, long before
    // 102's deadline.
    EXPECT_EQ(field.Status(102, 5, 102, 0, 0), Step::NONE);
    EXPECT_EQ(field.Entry().pvpChannel, 0) << "the end frees it";
    EXPECT_TRUE(field.Notice(101, 5, 101, 0, &ARENA_MINUTES, 0));
}
} // namespace
