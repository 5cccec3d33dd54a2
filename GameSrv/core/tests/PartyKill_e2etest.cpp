// Two bots in a party on the real programs kill a meadow rabbit: the killer's blow ends it, both members near it
// share its experience, the ground item it leaves is the killer's under the party's top-damage rule with both
// members holding the party right, the other member is refused it, and the killer picks the potion up; the world
// server's stop reports the kill's drop counter, which the log collector stores.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "GameSrv/core/tests/ContentEdits.h"
#include "GameSrv/core/tests/PartyKit.h"
#include "GameSrv/core/tests/WorldProgramsKit.h"
#include "GameSrv/protocol/ItemPickProtocol.h"
#include "GameSrv/protocol/PartyProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/protocol/SkillRequestProtocol.h"
#include "tools/worldclient/MonsterWatch.h"
#include "tools/worldclient/TalkKit.h"

namespace
{

constexpr std::uint32_t POWER_STRIKE = 101;
constexpr std::uint32_t RABBIT = 1001;
constexpr std::uint32_t POTION = 20001;
constexpr std::uint8_t RULE_TOP_DAMAGE = 3;
// The first rabbit of map 1's group 1 stands here; the killer 100 units south (the blow reaches 150), the other
// member beside him.
constexpr float RABBIT_X = 12000.0f, RABBIT_Y = 12000.0f;
constexpr float KILLER_X = 12000.0f, KILLER_Y = 11900.0f;
constexpr float MEMBER_X = 12060.0f, MEMBER_Y = 11900.0f;

class PartyKillRun : public WorldProgramsRun
{
protected:
    PartyKillRun()
    {
        mChannel = 40;
        mAccountLevels = {{"a", 3}, {"b", 3}};
        // Rabbits are worth 1,000 experience, have one hit point and stand still where they spawn, without spread;
        // every kill drops money and one potion; the blow always lands.
        std::string monsters = Shipped("MonsterList.txt");
        monsters = WithColumn(WithColumn(monsters, "1001\t", 4, "1000"), "1001\t", 9, "1");
        monsters = WithColumn(WithColumn(WithColumn(monsters, "1001\t", 23, "100"), "1001\t", 24, "0"), "1001\t", 25,
                              "0");
        mContentFiles["MonsterList.txt"] = monsters;
        mContentFiles["MonsterRegen1_0.txt"] = WithColumn(Shipped("MonsterRegen1_0.txt"), "1 {\t", 4, "0");
        mContentFiles["Item_DropN.txt"] = "monster\t1001\t0\t0\t0\t0\n\t1\t1000000\n";
        mContentFiles["Item_DropW.txt"] = "-- no rolls by level\n";
        mContentFiles["item_droplist.txt"] = "1\t20001\t1000000\t1\n2\t10002\t1000000\t1\n";
        mContentFiles["item_dropmoney.txt"] = WithColumn(Shipped("item_dropmoney.txt"), "1001\t", 2, "100");
        std::string steps = Shipped("SkillList_Sub.txt");
        mContentFiles["SkillList_Sub.txt"] =
            WithColumn(WithColumn(steps, "101\t0\t", 26, "401"), "101\t0\t", 27, "10000");
    }

    static cWorldClient& Client(InWorld& in) { return in.bot->Client(); }

    // Reads frames until one of that kind comes (returned), keeping every frame read on the way in `passed`.
    static std::optional<ReceivedFrame> ReadUntil(InWorld& in, std::uint8_t category, std::uint8_t protocol,
                                                  std::vector<ReceivedFrame>& passed)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end)
        {
            auto frame = Client(in).Read();
            if (!frame)
                return std::nullopt;
            if (frame->header.tos == TOS_SERVER_MESSAGE && frame->payload.size() >= sizeof(MsgHead) &&
                static_cast<std::uint8_t>(frame->payload[0]) == category &&
                static_cast<std::uint8_t>(frame->payload[1]) == protocol)
                return frame;
            passed.push_back(std::move(*frame));
        }
        return std::nullopt;
    }
    // The experience one member was told it gained from the kill (alone or as a party share), 0 when not told.
    static std::uint32_t ExpGained(const std::vector<ReceivedFrame>& frames)
    {
        for (const ReceivedFrame& frame : frames)
        {
            if (frame.payload.size() < sizeof(MsgHead) || static_cast<std::uint8_t>(frame.payload[0]) != NM_PLAYER)
                continue;
            const auto protocol = static_cast<std::uint8_t>(frame.payload[1]);
            if (protocol == NM_PLAYER_EXP)
                return RecordAt<MsgExpGain>(frame)->gained;
            if (protocol == NM_PLAYER_PARTY_EXP)
                return RecordAt<MsgPartyExpGain>(frame)->gained;
        }
        return 0;
    }
};
} // namespace

TEST_F(PartyKillRun, APartysKillIsSharedAndItsGroundItemBelongsToTheTopDamageDealer)
{
    const auto lastDrop = mLogDb.Query("SELECT COALESCE(MAX(id), 0) FROM TB_DROPITEM_EVENT");
    ASSERT_FALSE(lastDrop.empty());
    ASSERT_NO_FATAL_FAILURE(StartWorlds());
    ASSERT_NO_FATAL_FAILURE(SetLoginMode(3));
    const std::u16string memberName = TaggedName(u"Km");
    InWorld killer = EnteredWorld("a", TaggedName(u"Kk"), mChannel, [](std::int32_t c) {
        LearnSkill(c, POWER_STRIKE);
        PlaceCharacter(c, 1, KILLER_X, KILLER_Y);
    });
    ASSERT_TRUE(killer.bot) << world.Console();

    // The killer sees the rabbit at its spawn point before anything else is read.
    monster::cMonsterWatch watch;
    std::uint32_t rabbit = 0;
    ASSERT_TRUE(watch.WatchUntil(
        Client(killer),
        [&](const monster::Event&) {
            for (const auto& [id, seen] : watch.Monsters())
                if (seen.kind == RABBIT && std::hypot(seen.x - RABBIT_X, seen.y - RABBIT_Y) < 1.0f)
                    rabbit = id;
            return rabbit != 0;
        },
        20'000))
        << world.Console();

    InWorld member = EnteredWorld("b", memberName, mChannel,
                                  [](std::int32_t c) { PlaceCharacter(c, 1, MEMBER_X, MEMBER_Y); });
    ASSERT_TRUE(member.bot) << world.Console();
    MsgPartyAddReq invite{{NM_PARTY, NM_PARTY_ADD_REQ}, ePARTY_TYPE_NORMAL, {}};
    std::memcpy(invite.name, memberName.data(), memberName.size() * sizeof(char16_t));
    ASSERT_TRUE(Client(killer).Send(invite));
    EXPECT_EQ(partykit::Code(Client(killer), NM_PARTY_ADD_RESULT), PARTY_INVITE_SENT);
    ASSERT_TRUE(chat::AwaitFrame(Client(member), NM_PARTY, NM_PARTY_INVITED)) << world.Console();
    ASSERT_TRUE(Client(member).Send(MsgPartyByteReq{{NM_PARTY, NM_PARTY_REP_REQ}, PARTY_ANSWER_ACCEPT}));
    ASSERT_EQ(partykit::Members(Client(killer)).size(), 2u) << world.Console();
    ASSERT_TRUE(Client(killer).Send(MsgPartyByteReq{{NM_PARTY, NM_PARTY_ITEMRULE_REQ}, RULE_TOP_DAMAGE}));
    ASSERT_TRUE(chat::AwaitFrame(Client(member), NM_PARTY, NM_PARTY_ITEMRULE)) << world.Console();

    // One blow; both members hear of their experience before the ground item appears.
    ASSERT_TRUE(Client(killer).Send(MsgSkillObjectRequest{{NM_SKILL, NM_SKILL_OBJECT_REQ}, POWER_STRIKE, 0, 1,
                                                          ObjectKey{eOBJECTTYPE_MONSTER, rabbit}, KILLER_X, KILLER_Y}));
    std::vector<ReceivedFrame> killerFrames, memberFrames;
    const auto appeared = ReadUntil(killer, NM_ITEM, NM_ITEM_GROUND_APPEAR, killerFrames);
    ASSERT_TRUE(appeared) << world.Console();
    const auto seenByMember = ReadUntil(member, NM_ITEM, NM_ITEM_GROUND_APPEAR, memberFrames);
    ASSERT_TRUE(seenByMember) << world.Console();
    EXPECT_GT(ExpGained(killerFrames), 0u);
    EXPECT_GT(ExpGained(memberFrames), 0u);

    const auto ground = RecordAt<MsgItemAppear>(*appeared);
    ASSERT_TRUE(ground);
    EXPECT_EQ(ground->ownerId, static_cast<std::uint32_t>(killer.characterIdx));
    EXPECT_GT(ground->ownerLeft, 0u);
    ASSERT_EQ(ground->partyCount, 2);
    std::uint32_t rights[2];
    std::memcpy(rights, appeared->payload.data() + sizeof(MsgItemAppear), sizeof(rights));
    EXPECT_EQ(std::min(rights[0], rights[1]),
              static_cast<std::uint32_t>(std::min(killer.characterIdx, member.characterIdx)));
    EXPECT_EQ(std::max(rights[0], rights[1]),
              static_cast<std::uint32_t>(std::max(killer.characterIdx, member.characterIdx)));
    EXPECT_EQ(RecordAt<MsgItemAppear>(*seenByMember)->objectId, ground->objectId);

    // The member may not pick the killer's item; the killer picks it and takes the potion into his bag.
    ASSERT_TRUE(Client(member).Send(MsgItemPickReq{{NM_ITEM, NM_ITEM_PICK_REQ}, ground->objectId}));
    const auto refused = AwaitRecord<MsgResult>(member, NM_ITEM, NM_ITEM_PICK_RESULT);
    ASSERT_TRUE(refused) << world.Console();
    EXPECT_EQ(+refused->result, static_cast<std::uint32_t>(eItemPickResult::NotOwner));
    ASSERT_TRUE(Client(killer).Send(MsgItemPickReq{{NM_ITEM, NM_ITEM_PICK_REQ}, ground->objectId}));
    const auto picked = chat::AwaitFrame(Client(killer), NM_ITEM, NM_ITEM_PICK_RESULT);
    ASSERT_TRUE(picked) << world.Console();
    const auto started = RecordAt<MsgItemPickStarted>(*picked);
    ASSERT_TRUE(started);
    ASSERT_EQ(+started->result, 0u);
    ASSERT_EQ(started->count, 1);
    const auto content = RecordAt<ItemContent>(*picked, sizeof(MsgItemPickStarted));
    ASSERT_TRUE(content);
    EXPECT_EQ(content->itemId, POTION);
    EXPECT_EQ(content->count, 1);
    ASSERT_TRUE(Client(killer).Send(MsgItemGetReq{{NM_ITEM, NM_ITEM_GET_REQ}, ITEM_GET_ALL}));
    const auto taken = chat::AwaitFrame(Client(killer), NM_ITEM, NM_ITEM_GET_RESULT);
    ASSERT_TRUE(taken) << world.Console();
    const auto got = RecordAt<MsgItemGetResult>(*taken);
    ASSERT_TRUE(got);
    EXPECT_EQ(+got->result, 0u);
    ASSERT_EQ(got->count, 1);
    const auto record = RecordAt<ItemWireRecord>(*taken, sizeof(MsgItemGetResult));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->itemId, static_cast<std::int32_t>(POTION));

    for (InWorld* in : {&killer, &member})
        Client(*in).Frames().Disconnect();

    // The drop counters are reported every ten minutes of play and once more when the server stops.
    ASSERT_EQ(world.Interrupt(), 0) << world.Console();
    const std::string counted = "SELECT drop_key, value1, value2, item_index, item_count, list FROM TB_DROPITEM_EVENT "
                                "WHERE id > " +
                                lastDrop[0][0] + " AND server_no = 1 AND channel_no = " + std::to_string(mChannel);
    ASSERT_TRUE(logtest::WaitUntil([&] { return !mLogDb.Query(counted).empty(); }, 30)) << world.Console();
    const auto rows = mLogDb.Query(counted);
    ASSERT_EQ(rows.size(), 1u);
    // The rabbit: one kill, one money drop, one potion dropped (list 0).
    EXPECT_EQ(rows[0], (std::vector<std::string>{std::to_string(RABBIT), "1", "1", std::to_string(POTION), "1", "0"}));
}
