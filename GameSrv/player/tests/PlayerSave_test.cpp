// The 140-byte character update: every field at its offset, the unwritten bytes zero, the reasons 1 to 13 with
// their texts, the position rule of instanced rooms and the snapshot time's four words.
#include "GameSrv/player/tests/PlayerTestKit.h"

#include "GameSrv/db/PlayerRecords.h"

namespace
{
// A player is filled with distinct values, turned into a character update record by
// BuildCharacterUpdate, and compared byte by byte with an expected image built by hand. SetUp
// provides the values, Bytes exposes the record as raw bytes, and Le16 and Le32 encode the
// expected side. The other tests change the map mode, attempt a save without a database path, or
// move the snapshot time, and read the result back from the same player.
class PlayerSave : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        player.Init(0x41, 0x07, 0, 0, "account");
        player.Character().SetLoginPosition(3, 1000.0f, 2000.0f);
        player.Character().SetLevel(33);
        player.Vitals().SetMaxHP(900);
        player.Vitals().SetMaxMP(800);
        player.Vitals().SetHP(700);
        player.Vitals().SetMP(600);
        player.Character().SetTitle(44);
        player.Character().SetGuild(55, 2);
        player.Character().SetPvPRecord(9, 8, 1234);
        // Starts from zero, so the fields not set below hold no stray values.
        PlayerProgress progress{};
        progress.exp = 100'000;
        progress.sxpLevel = 4;
        progress.sxp = 5'000;
        progress.skillPoints = 3;
        progress.totalSkillPoints = 30;
        progress.savedValue = 66;
        progress.makeSkill[0].value = 11;
        progress.makeSkill[1].value = 22;
        progress.storedExp = 777;
        player.Character().SetProgress(progress);
        player.Death().SetStoredExpDeadline(TIMESTAMP_STRUCT{2026, 12, 24, 18, 30, 15, 999});
        // 2026-11-02 07:08:09, with a fraction that is not kept.
        player.Save().SetInventorySnapshotTime(2026 | 11 << 16, 2 | 7 << 16, 8 | 9 << 16, 12345);
        player.Duties().SetPlayCounters(88, 99'000);
    }
    std::vector<std::uint8_t> Bytes(std::uint32_t reason) const
    {
        // No initial values are given here, so the zeros expected in the gaps must come from the
        // record's own construction or from BuildCharacterUpdate.
        sCharacterUpdateRecord record;
        player.Save().BuildCharacterUpdate(record, reason);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
        return std::vector<std::uint8_t>(bytes, bytes + sizeof(record));
    }

    cPlayer player;
};

// Lowest byte first, by shifts and so independent of the host's byte order: 100,000 is 0x000186A0
// and becomes A0 86 01 00.
std::vector<std::uint8_t> Le32(std::uint32_t value)
{
    return {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16), std::uint8_t(value >> 24)};
}

// As Le32 for two bytes: 2026 is 0x07EA and becomes EA 07.
std::vector<std::uint8_t> Le16(std::uint16_t value)
{
    return {std::uint8_t(value), std::uint8_t(value >> 8)};
}
} // namespace

TEST_F(PlayerSave, RecordHoldsEveryFieldAtItsOffset)
{
    const std::vector<std::uint8_t> bytes = Bytes(eUPDATE_PROCESS);
    ASSERT_EQ(bytes.size(), 140u);
    std::vector<std::uint8_t> expected;
    // Parts are only appended, so an offset is the sum of the sizes before it; a part of the wrong
    // size shifts all that follow.
    const auto put = [&expected](const std::vector<std::uint8_t>& part) {
        expected.insert(expected.end(), part.begin(), part.end());
    };
    const auto f32 = [](float value) {
        // Copies the float's bit pattern instead of converting its value: 1000.0f is 0x447A0000
        // and becomes 00 00 7A 44.
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return Le32(bits);
    };
    put(Le32(0x41));          // 0 connection (member) index
    put(Le32(0x07));          // 4 character index
    put(Le16(3));             // 8 map
    // The map ends at 10, and two bytes of padding bring the float x to a multiple of four.
    put({0, 0});              // 10 not written
    put(f32(1000.0f));        // 12 x
    put(f32(2000.0f));        // 16 y
    put(Le32(700));           // 20 HP
    put(Le32(600));           // 24 MP
    put(Le32(66));            // 28 the progress block's saved value
    put(Le32(44));            // 32 title
    put(Le32(55));            // 36 guild
    put({2, 33, 0, 0});       // 40 guild grade, 41 level, 42 not written
    put(Le32(100'000));       // 44 experience
    put({4, 0, 0, 0});        // 48 SXP level, 49 not written
    put(Le32(5'000));         // 52 SXP
    put(Le32(3));             // 56 unspent skill points
    put(Le32(30));            // 60 total skill points
    put(Le32(0xFFFFFFFF));    // 64 result -1
    put(Le32(1));             // 68 reason
    put(Le32(11));            // 72 first make-skill value
    put(Le32(22));            // 76 second make-skill value
    put(Le32(777));           // 80 stored experience
    // Six 16-bit words and a 32-bit fraction take 16 bytes, which leads from 84 to 100. Unlike the
    // snapshot time, the deadline keeps its fraction of 999.
    put(Le16(2026));          // 84 recovery deadline
    put(Le16(12));
    put(Le16(24));
    put(Le16(18));
    put(Le16(30));
    put(Le16(15));
    put(Le32(999));
    put(Le32(9));             // 100 PvP wins
    put(Le32(8));             // 104 PvP losses
    put(Le32(1234));          // 108 PvP points
    put({0, 0, 0, 0});        // 112 points changed, 113 not written
    // SetUp passes the time packed two values to a word, the first in the low half: 2026 | 11 <<
    // 16 yields year 2026 and month 11. The fraction 12345 is saved as 0.
    put(Le16(2026));          // 116 snapshot time, fraction 0
    put(Le16(11));
    put(Le16(2));
    put(Le16(7));
    put(Le16(8));
    put(Le16(9));
    put(Le32(0));
    put(Le32(88));            // 132 internet-cafe minutes
    put(Le32(99'000));        // 136 milliseconds played this hour
    EXPECT_EQ(bytes, expected);
}

TEST_F(PlayerSave, ReasonsOneToThirteenCarryTheirCodeAndText)
{
    const char* texts[] = {"Process",         "LevelUp",     "Cheat < LevelUp", "SkillUp",
                           "Cheat < SkillUp", "Skill < Add", "Skill < Reset",   "Skill < PointPlus",
                           "Out",             "Exp Recover", "Map0 Login",      "Exp Plus",
                           "Sxp Plus"};
    // The record for reason 1 is the reference for the comparisons in the loop.
    const std::vector<std::uint8_t> first = Bytes(1);
    for (std::uint32_t reason = 1; reason <= 13; ++reason)
    {
        ASSERT_NE(CharacterUpdateReasonText(reason), nullptr);
        EXPECT_STREQ(CharacterUpdateReasonText(reason), texts[reason - 1]);
        std::vector<std::uint8_t> bytes = Bytes(reason);
        // The four bytes from offset 68 hold the reason. They are then overwritten with those of
        // the reference, so the last comparison covers everything else.
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 68, bytes.begin() + 72), Le32(reason));
        // Apart from the reason the record is the same for every reason on a normal server.
        std::copy(first.begin() + 68, first.begin() + 72, bytes.begin() + 68);
        EXPECT_EQ(bytes, first) << reason;
    }
    // 0 and 14 lie just outside the range and give a null pointer, which callers have to expect.
    EXPECT_EQ(CharacterUpdateReasonText(0), nullptr);
    EXPECT_EQ(CharacterUpdateReasonText(14), nullptr);
}

TEST_F(PlayerSave, InstancedRoomsSaveTheReturnPosition)
{
    player.MapChange().SetReturnPosition(9, 111.0f, 222.0f);
    player.MapChange().SetInstancedMode(true, 501);
    sCharacterUpdateRecord record;
    player.Save().BuildCharacterUpdate(record, eUPDATE_OUT);
    EXPECT_EQ(record.map, 9);
    EXPECT_EQ(record.x, 111.0f);
    EXPECT_EQ(record.y, 222.0f);
    // The return position stays set; switching the mode off is enough to bring back map 3 and the
    // character's own place.
    player.MapChange().SetInstancedMode(false, 0);
    player.Save().BuildCharacterUpdate(record, eUPDATE_OUT);
    EXPECT_EQ(record.map, 3);
    EXPECT_EQ(record.x, 1000.0f);
}

TEST_F(PlayerSave, WithoutADatabasePathNothingIsPendingButTheTimerMoves)
{
    player.Save().AddExpSinceSave(500);
    // The save reports failure, yet the experience counter falls from 500 to 0 and the next save
    // moves 900,000 ms, or 15 minutes, ahead. A failed attempt is therefore not repeated at once
    // by the timer.
    EXPECT_FALSE(player.Save().CharacterUpdate(0, eUPDATE_LEVELUP));
    EXPECT_FALSE(player.Save().IsSavePending());
    EXPECT_EQ(player.Save().GetExpSinceSave(), 0u);
    EXPECT_EQ(player.Save().GetNextSaveTime(), now + 900'000);
}

TEST_F(PlayerSave, SnapshotTimeTurnsToCalendarSecondsAndBack)
{
    const std::int64_t seconds = player.Save().GetSnapshotTime();
    ASSERT_GT(seconds, 0);
    // One hour more turns 07:08:09 into 08:08:09, hence the hour 8 below.
    player.Save().SetSavePosition(seconds + 3'600);
    EXPECT_EQ(player.Save().GetSnapshotTime(), seconds + 3'600);
    EXPECT_EQ(player.Save().GetInventorySnapshotTime().hour, 8);
    EXPECT_EQ(player.Save().GetInventorySnapshotTime().fraction, 0u);
    cPlayer fresh;
    // A player whose snapshot time was not set reports 0 and not some converted date.
    EXPECT_EQ(fresh.Save().GetSnapshotTime(), 0);
}
