/*
 * Pins the collector's lookups: record kind to job entry, job number to the same entry, and code
 * byte to label text. Each test walks a local table of expected values, then compares texts by
 * content, so a changed spelling fails as well as a changed mapping.
 */
#include "LogDemon/LogJobTable.h"
#include "LogDemon/LogLabels.h"

#include <gtest/gtest.h>

#include <string>

TEST(LogJobTable, KindsToJobsAndProcedures)
{
    // The job number is not always 4096 plus the kind: kind 6 has job 4100, which moves kinds 4
    // and 5 on to 4101 and 4102.
    const struct
    {
        std::uint8_t kind;
        std::uint32_t job;
        const char* procedure;
    } expected[] = {
        {0, 4096, "GP_SERVER_EVENT"},     {1, 4097, "GP_MEMBER_EVENT"},    {2, 4098, "GP_CHARACTER_EVENT"},
        {3, 4099, "GP_MONEY_EVENT"},      {6, 4100, "GP_DEPOSIT_EVENT"},   {4, 4101, "GP_INVENTORY_EVENT"},
        {5, 4102, "GP_CONCURRENT_EVENT"}, {7, 4103, "GP_QUEST_EVENT"},     {8, 4104, "GP_GUILD_EVENT"},
        {9, 4105, "GP_DROPITEM_EVENT"},   {10, 4106, "GP_SKILL_EVENT"},    {11, 4107, "GP_ITEM_BILL_EVENT"},
        {12, 4108, "GP_INFCASH_EVENT"},   {13, 4109, "GP_RESERVED_EVENT"}, {14, 4110, "GP_POST_EVENT"},
    };
    for (const auto& e : expected)
    {
        const sLogJob* job = FindLogJobOfKind(e.kind);
        // Fatal, because the lines below dereference the entry.
        ASSERT_NE(job, nullptr) << int(e.kind);
        EXPECT_EQ(job->job, e.job);
        EXPECT_STREQ(job->procedure, e.procedure);
        // Compares addresses: both lookups must return the very same entry, not an equal copy.
        EXPECT_EQ(FindLogJob(e.job), job);
    }
    // Kinds without a job give null, both just past the last kind, 14, and at the top of the byte
    // range.
    for (int kind : {15, 16, 17, 18, 19, 20, 255})
        EXPECT_EQ(FindLogJobOfKind(static_cast<std::uint8_t>(kind)), nullptr) << kind;
    // One below the first job, 4096, and one above the last, 4110.
    EXPECT_EQ(FindLogJob(4095), nullptr);
    EXPECT_EQ(FindLogJob(4111), nullptr);
}

TEST(LogLabels, CodesToTexts)
{
    const struct
    {
        const char* (*label)(std::uint8_t);
        // An int, so that a failure prints the code as a number; a uint8_t would print as a
        // character.
        int code;
        const char* text;
    } cases[] = {
        {AuditLabel, 0, "Success Audit"},       {AuditLabel, 1, "Failure Audit"},  {AuditLabel, 2, "Timeout"},
        {AuditLabel, 3, "Unknown"},             {MemberEventLabel, 0, "Login"},    {MemberEventLabel, 255, "Logout"},
        {MemberEventLabel, 1, "Unknown"},       {CharacterEventLabel, 0, "Create"}, {CharacterEventLabel, 6, "Cancel"},
        {CharacterEventLabel, 9, "Unknow"},     {InventoryReasonLabel, 2, "Update"}, {InventoryReasonLabel, 3, "Unknown"},
        {QuestEventLabel, 4, "Reward"},         {QuestEventLabel, 5, "Unknown"},   {QuestEventLabel, 6, "Unknown"},
        {QuestEventLabel, 7, "Remove"},         {QuestEventLabel, 8, "Timeselect"}, {QuestEventLabel, 9, "Unknown"},
        {InfCashActionLabel, 0, "Unknown"},     {InfCashActionLabel, 1, "Cycle"},  {InfCashActionLabel, 4, "LogOut"},
        {InfCashActionLabel, 5, "Unknown"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.label(static_cast<std::uint8_t>(c.code)), c.text) << c.code << " " << c.text;
}
