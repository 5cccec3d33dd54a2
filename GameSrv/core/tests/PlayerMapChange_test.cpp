// Map changes on the sample content through real connections: a portal moves the character to the other map, the
// players of the old map see it leave and those of the new map see it arrive, and it is shown its skills again;
// the refusals, the game-master and quest moves and their gates; a map-change item's move, checked before its skill
// and made with one unit of the item used up; a player's portal on a theme server.
#include <cmath>
#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <optional>

#include "GameSrv/core/tests/ChatTalkFixture.h"
#include "GameSrv/core/tests/PartiesFixture.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/data/StageScript.h"
#include "GameSrv/db/ItemConsumeRecords.h"
#include "GameSrv/db/MakeSkillRecords.h"
#include "GameSrv/db/PartyRecords.h"
#include "GameSrv/db/SQLCodes.h"
#include "GameSrv/protocol/ItemConsumeProtocol.h"
#include "GameSrv/protocol/MakeSkillProtocol.h"
#include "GameSrv/protocol/SkillProtocol.h"
#include "GameSrv/protocol/UserPortalProtocol.h"
#include "GameSrv/world/UserPortal.h"

namespace
{
constexpr std::uint32_t CAVE_GATE = 100101; // map 1 (19200, 9000) -> 200201 on map 2 (4000, 4000), range 100

// The helpers here put connected characters on a chosen map, send portal requests and read what
// the clients are told. The tests derive from it, so `mGame`, its lock and the grid are the ones
// the chat fixture sets up.
class PlayerMapChangeTest : public ChatTalkTest
{
protected:
    // A player on `map` at (x, y), on the grid.
    Speaker& JoinOn(std::uint32_t memberIdx, std::uint32_t characterIdx, const char16_t* name, std::uint16_t map,
                    float x, float y)
    {
        // Join runs before the lock is taken and has no map parameter, so the character gets its
        // map only from the login position set below, which must come before it goes on the grid.
        Speaker& speaker = Join(memberIdx, characterIdx, name, x, y, false);
        cCSLock lock(mGame->Lock());
        speaker.player->Character().SetLoginPosition(map, x, y);
        // EXPECT rather than ASSERT: a failed ASSERT returns without a value, which does not
        // compile in a function that returns a reference.
        EXPECT_TRUE(GRIDMANAGER->AddPlayer(speaker.player));
        // The player is on the grid now, so it must not stay listed among the fixture's off-grid
        // players.
        std::erase(mOffGrid, speaker.player);
        return speaker;
    }
    void Portal(Speaker& speaker, std::uint32_t portalIdx)
    {
        Say(speaker, Bytes(MsgMapChangeReq{{NM_PLAYER, NM_PLAYER_MAP_CHANGE}, portalIdx}));
    }
    // The one item the test's item tables hold: a map-change item (define row 1).
    static ItemDefineRow DefineMapChangeItem(cItemManager& items)
    {
        ItemDefineRow define{};
        define.mIdx = 1;
        define.mItemId = 60011;
        define.mType = 4;
        define.mSubType = 6;
        define.mStackLimit = 10;
        // The table is allocated before the row goes in; `&&` skips the insert when the allocation
        // fails. The stack limit of 10 set above leaves room for the two units that HoldActing
        // puts in one slot.
        EXPECT_TRUE(items.AllocItemDefine(1) && items.InsertItemDefine(define));
        return define;
    }
    // Two units of the item in bag slot 40 as record 4712, the character acting as its skill does.
    static void HoldActing(cPlayer& player, const ItemDefineRow& define)
    {
        // The progress is read, changed and written back as a whole, and this comes before Put, so
        // that the bag's end is set when slot 40 is filled.
        PlayerProgress progress = player.Character().GetProgress();
        progress.backEnd = inventory::BAG_END_FIRST;
        player.Character().SetProgress(progress);
        std::int32_t placed = 0;
        TB_INVENTORY* record = player.Inventory().Put(define, 40, 2, placed);
        ASSERT_NE(record, nullptr);
        // The same number as MAP_ITEM_RECORD below: ItemMapChange is given the record's idx, not
        // its slot, so the two must stay equal.
        record->idx = 4712;
        // ItemMapChange expects a character that is acting; from idle it refuses, as the case "not
        // acting" shows. A failed ASSERT in this helper ends the helper only, and the calling test
        // goes on.
        ASSERT_TRUE(player.States().ChangeState(eOBJECT_STATE_ATTACK));
    }
    // Whether the viewer is told that the character left its sight (NM_PLAYER 2).
    static bool SawLeave(Speaker& viewer, std::uint32_t characterIdx)
    {
        // Leave messages about other characters are read and dropped until the right one comes.
        // The result is false once ReadMessage has nothing more to give, so a message skipped here
        // cannot be read again later.
        for (;;)
        {
            const auto frame = viewer.client->ReadMessage(NM_PLAYER, NM_PLAYER_DISAPPEAR);
            if (!frame)
                return false;
            const auto out = RecordAt<MsgObjectOut>(*frame);
            if (out && out->objectId == characterIdx)
                return true;
        }
    }
    // Whether the viewer is shown the character entering the world (NM_PLAYER 5).
    static bool SawArrival(Speaker& viewer, std::uint32_t characterIdx)
    {
        // Works like SawLeave: arrivals of other characters are consumed on the way, and running
        // out of messages means the character was not shown.
        for (;;)
        {
            const auto frame = viewer.client->ReadMessage(NM_PLAYER, NM_PLAYER_GAMEIN);
            if (!frame)
                return false;
            if (As<MsgPlayerInfo>(*frame).character.characterIdx == characterIdx)
                return true;
        }
    }
};

// With the party manager: the board entries live there.
class PartyMapChangeTest : public WithParties<PlayerMapChangeTest>
{
protected:
    // Every message up to an acknowledgement sent now; empty when it never came.
    std::vector<std::vector<char>> MessagesUntilAck(Speaker& speaker)
    {
        {
            cCSLock lock(mGame->Lock());
            // The acknowledgement goes out on the same connection after whatever was already sent,
            // so reading up to it collects those messages without waiting for a read to fail.
            mGame->Sessions().SendAck(speaker.connection, NM_CHAT, 99);
        }
        std::vector<std::vector<char>> seen;
        for (;;)
        {
            auto next = speaker.client->Read();
            // A payload under two bytes has no category and protocol to compare. The empty result
            // given here looks the same as "nothing came before the acknowledgement", so callers
            // must assert that what they look for was found.
            if (!next || next->payload.size() < 2)
                return {};
            if (next->payload == std::vector<char>{char(NM_CHAT), char(99)})
                return seen;
            seen.push_back(std::move(next->payload));
        }
    }
    // The position of the first message of (category, protocol) from `from` on, or the count when none.
    static std::size_t Find(const std::vector<std::vector<char>>& seen, std::uint8_t category, std::uint8_t protocol,
                            std::size_t from = 0)
    {
        // When `from` is already the count, the loop ends at once and returns it. Searches can
        // therefore be chained: if one finds nothing, those that start from its result also give
        // the count, and one check of the last is enough.
        while (from < seen.size() && !IsMessage(seen[from], category, protocol))
            ++from;
        return from;
    }
};

// A theme server: a step through a player's portal there also takes the connection back to the member's channel.
class ThemeMapChangeTest : public PlayerMapChangeTest
{
protected:
    // Set in the constructor because googletest runs it before SetUp, so the channel is in place
    // when the fixture starts the server.
    ThemeMapChangeTest() { mChannel = 200; }
};

constexpr std::uint32_t ARENA = 200202; // map 2 (10000, 10000), spread radius 150
// The record idx that HoldActing gives the item; one more than this, 4713, is used as a record the
// character does not hold.
constexpr std::uint32_t MAP_ITEM_RECORD = 4712;
} // namespace

TEST_F(PlayerMapChangeTest, PortalMovesTheCharacterAndBothMapsSeeIt)
{
    // The mover stands exactly on the gate. The old side's watcher is 100 units from it, and the
    // new side's watcher 100 units from the arrival centre (4000, 4000), near enough to be shown
    // the leaving and the arrival.
    Speaker& mover = JoinOn(601, 0x70000201, u"Mover", 1, 19200.0f, 9000.0f);
    Speaker& oldSide = JoinOn(602, 0x70000202, u"OldSide", 1, 19300.0f, 9000.0f);
    Speaker& newSide = JoinOn(603, 0x70000203, u"NewSide", 2, 4100.0f, 4000.0f);

    Portal(mover, CAVE_GATE);
    // The character record again, on the new map.
    const auto info = mover.client->ReadMessage(NM_PLAYER, NM_PLAYER_INFO);
    ASSERT_TRUE(info);
    // Success and refusal both answer with NM_PLAYER_INFO, so the size tells them apart: a full
    // MsgPlayerInfo here, a MsgResult when refused. It must be checked before the bytes are read
    // as a record.
    ASSERT_EQ(info->payload.size(), sizeof(MsgPlayerInfo));
    const MsgPlayerInfo record = As<MsgPlayerInfo>(*info);
    EXPECT_EQ(record.map, 2);
    // The arrival is spread around the target, so each axis is checked against the range of 100,
    // not for an exact value: x may be anything from 3900 to 4100.
    EXPECT_LE(std::fabs(record.x - 4000.0f), 100.0f);
    EXPECT_LE(std::fabs(record.y - 4000.0f), 100.0f);
    // The learned skills are listed again for the new map (none here: an empty list).
    const auto skills = mover.client->ReadMessage(NM_SKILL, NM_SKILL_HAVE_LIST);
    ASSERT_TRUE(skills);
    EXPECT_EQ(skills->payload.size(), sizeof(MsgHead) + 1);
    EXPECT_TRUE(SawLeave(oldSide, 0x70000201));
    {
        cCSLock lock(mGame->Lock());
        const clientInfo& client = GetClientInfo(mover.connection);
        // The character is between maps: the change itself is finished and the state is idle
        // again, but it is off the grid and not counted as in the game until its client asks to
        // enter.
        EXPECT_EQ(client.complete.gameIn, 0u);
        EXPECT_FALSE(mover.player->MapChange().IsMapChange());
        EXPECT_EQ(mover.player->States().GetState(), eOBJECT_STATE_IDLE);
        EXPECT_EQ(mover.player->States().GetStopState(), eSTOP_NONE);
        EXPECT_EQ(GRIDMANAGER->GetPlayer(0x70000201), nullptr);
    }

    // The client enters the world again: the new map's players see it arrive.
    Say(mover, Bytes(MsgHead{NM_USER, NM_USER_GAMEIN_REQ}));
    mGame->SocketManager(TickMs());
    EXPECT_TRUE(mover.client->ReadMessage(NM_USER, NM_USER_GAMEIN));
    EXPECT_TRUE(SawArrival(newSide, 0x70000201));
    cCSLock lock(mGame->Lock());
    EXPECT_EQ(GetClientInfo(mover.connection).complete.gameIn, 1u);
    // The very same player object is back on the grid; a map change moves it and does not build a
    // new one.
    EXPECT_EQ(GRIDMANAGER->GetPlayer(0x70000201), mover.player);
    EXPECT_EQ(mover.player->GetMapIndex(), 2);
}

TEST_F(PlayerMapChangeTest, RefusedPortalsAnswerOneAndLeaveTheCharacterIdle)
{
    Speaker& mover = JoinOn(611, 0x70000211, u"Mover", 1, 6000.0f, 6000.0f);
    // The mover at (6000, 6000) is about 13,500 units from the gate at (19200, 9000), far beyond
    // its range of 100. The other two fail on the position itself: 999999 is unknown, and 200101
    // has no target to lead to.
    for (std::uint32_t portal : {999999u, CAVE_GATE /* out of reach */, 200101u /* an arrival point */})
    {
        Portal(mover, portal);
        const auto reply = mover.client->ReadMessage(NM_PLAYER, NM_PLAYER_INFO);
        ASSERT_TRUE(reply);
        // The size is asserted before the result is read through RecordAt. A full character record
        // here would mean that the portal was accepted.
        ASSERT_EQ(reply->payload.size(), sizeof(MsgResult)) << portal;
        EXPECT_EQ(RecordAt<MsgResult>(*reply)->result, 1u) << portal;
        // The lock lives only to the end of this round, so the next request is sent without it
        // being held.
        cCSLock lock(mGame->Lock());
        EXPECT_EQ(mover.player->States().GetState(), eOBJECT_STATE_IDLE);
        EXPECT_EQ(GRIDMANAGER->GetPlayer(0x70000211), mover.player);
        EXPECT_EQ(mover.player->GetMapIndex(), 1);
    }
    EXPECT_TRUE(Logged("cPlayer::MapChange sStageChangePos is null[999999]"));
    EXPECT_TRUE(Logged("cPlayer::MapChange pPos->mTargetInfo fail(200101)"));
}

TEST_F(PlayerMapChangeTest, PendingChangeRefusesEveryOtherWay)
{
    Speaker& mover = JoinOn(621, 0x70000221, u"Mover", 1, 19200.0f, 9000.0f);
    cCSLock lock(mGame->Lock());
    cPlayer& player = *mover.player;
    // Begun by a direct call, with no pass run afterwards, so the change stays pending for the
    // rest of the test. Only its beginning shows: the stop state and the target are set.
    ASSERT_TRUE(player.MapChange().MapChange(CAVE_GATE));
    EXPECT_TRUE(player.MapChange().IsMapChange());
    EXPECT_EQ(player.States().GetStopState(), eSTOP_MAP_CHANGE);
    EXPECT_EQ(player.MapChange().GetMapChangeTarget().map, 2);
    // The portal, the game master's move and the quest's move share one pending flag, so whichever
    // comes first shuts out the others, even where they would be valid by themselves.
    EXPECT_FALSE(player.MapChange().MapChange(CAVE_GATE));
    EXPECT_FALSE(player.MapChange().CheatMapChange(1, 6000.0f, 6000.0f));
    EXPECT_FALSE(player.MapChange().QuestMapChange(200202));
    EXPECT_TRUE(Logged("cPlayer::QuestMapChange[1879048737,200202] mMapChange == true"));
}

TEST_F(PlayerMapChangeTest, GameMasterMoveTakesTheMapsStartPositionForZeroAndRefusesBadPoints)
{
    Speaker& mover = JoinOn(631, 0x70000231, u"Mover", 1, 6000.0f, 6000.0f);
    cCSLock lock(mGame->Lock());
    cPlayer& player = *mover.player;
    // NaN compares false with everything, so a check of the form "below the minimum or above the
    // maximum" lets it through; it needs a case of its own.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Maps 23 and 0 are refused with a point that is valid on map 1, so it is the map that fails.
    // The two calls after them keep map 1 and spoil only x.
    EXPECT_FALSE(player.MapChange().CheatMapChange(23, 6000.0f, 6000.0f));
    EXPECT_FALSE(player.MapChange().CheatMapChange(0, 6000.0f, 6000.0f));
    EXPECT_FALSE(player.MapChange().CheatMapChange(1, nan, 6000.0f));
    EXPECT_FALSE(player.MapChange().CheatMapChange(1, -5.0f, 6000.0f));
    // No refusal may leave a pending change behind; the valid move below would then be refused as
    // a second one.
    EXPECT_FALSE(player.MapChange().IsMapChange());

    // Zero for both coordinates is not taken as a point but asks for a start position of the map.
    ASSERT_TRUE(player.MapChange().CheatMapChange(2, 0.0f, 0.0f));
    const MapChangeTarget target = player.MapChange().GetMapChangeTarget();
    EXPECT_EQ(target.map, 2);
    bool startPosition = false;
    // A map can have several start positions and any of them will do. The floats are compared
    // exactly because the target is expected to be a listed position as it stands, without a
    // spread.
    for (const MapChangePosRecord* start : STAGESCRIPT->GetStartPosList(2))
        startPosition = startPosition || (start->mX == target.x && start->mY == target.y);
    EXPECT_TRUE(startPosition);
}

TEST_F(PlayerMapChangeTest, QuestMoveSpreadsWithinTheRadiusAndClosesTheNpcTalk)
{
    Speaker& mover = JoinOn(641, 0x70000241, u"Mover", 1, 6000.0f, 6000.0f);
    cCSLock lock(mGame->Lock());
    cPlayer& player = *mover.player;
    // The talk is set up as the stop state NPC_TALK inside the state STOP. The move must undo
    // both: the state goes back to idle and the stop state becomes MAP_CHANGE.
    ASSERT_TRUE(player.States().ChangeState(eOBJECT_STATE_STOP));
    player.States().SetStopState(eSTOP_NPC_TALK);
    // Unlike a portal, a quest's move has no reach to keep: the character starts at (6000, 6000)
    // on map 1, far from any gate used here.
    ASSERT_TRUE(player.MapChange().QuestMapChange(200202)); // map 2 (10000, 10000), radius 150
    const MapChangeTarget target = player.MapChange().GetMapChangeTarget();
    EXPECT_EQ(target.map, 2);
    // The radius is checked on each axis, so x must lie from 9850 to 10150, and y likewise.
    EXPECT_LE(std::fabs(target.x - 10000.0f), 150.0f);
    EXPECT_LE(std::fabs(target.y - 10000.0f), 150.0f);
    EXPECT_EQ(player.States().GetState(), eOBJECT_STATE_IDLE);
    EXPECT_EQ(player.States().GetStopState(), eSTOP_MAP_CHANGE);
    EXPECT_EQ(player.GetNpcIdx(), 0u);
}

// The pass looks up only the players noted when their change began: every way of beginning one is completed by
// the next pass, and a note whose change is no longer pending is dropped without touching the player.
TEST_F(PlayerMapChangeTest, EveryWayOfBeginningAChangeIsCompletedByThePass)
{
    struct Case
    {
        const char* what;
        const char16_t* name;
        // A plain function pointer is enough, as none of the lambdas captures anything.
        bool (*begin)(cPlayer&);
        // Whether the pass must move the character to map 2; false for the note that has no change
        // behind it.
        bool moves;
    };
    const Case cases[] = {
        {"a portal", u"Porter", [](cPlayer& p) { return p.MapChange().MapChange(CAVE_GATE); }, true},
        {"a game master's move", u"Master", [](cPlayer& p) { return p.MapChange().CheatMapChange(2, 0.0f, 0.0f); },
         true},
        {"a quest's move", u"Quester", [](cPlayer& p) { return p.MapChange().QuestMapChange(200202); }, true},
        {"a note without a change", u"Stayer",
         [](cPlayer& p) {
             // Notes the player without setting a target or the pending flag, which is how a note
             // looks when its change is gone by the time of the pass.
             OBJECTMANAGER->NoteMapChange(p.GetObjectId());
             return true;
         },
         false},
    };
    std::uint32_t member = 650;
    for (const Case& c : cases)
    {
        // Each case gets a player of its own, members 651 to 654, because a moved character is off
        // the grid and could not serve the next case.
        ++member;
        const std::uint32_t characterIdx = 0x70000000 + member;
        // Everyone stands on the gate at (19200, 9000), which only the portal case needs.
        Speaker& mover = JoinOn(member, characterIdx, c.name, 1, 19200.0f, 9000.0f);
        {
            cCSLock lock(mGame->Lock());
            ASSERT_TRUE(c.begin(*mover.player)) << c.what;
            // The note must be there as soon as the change begins, since the pass looks up noted
            // players only; an unnoted change would stay pending.
            EXPECT_TRUE(OBJECTMANAGER->IsMapChangeNoted(characterIdx)) << c.what;
        }
        // The block above has released the lock before the pass is run, and it is taken again only
        // to look at the outcome.
        mGame->SocketManager(TickMs());
        cCSLock lock(mGame->Lock());
        EXPECT_FALSE(OBJECTMANAGER->IsMapChangeNoted(characterIdx)) << c.what;
        EXPECT_FALSE(mover.player->MapChange().IsMapChange()) << c.what;
        // A moved character is on map 2, off the grid and waiting for its client to enter. The
        // stayer keeps its map, its place on the grid and its mark of being in the game.
        EXPECT_EQ(mover.player->GetMapIndex(), c.moves ? 2 : 1) << c.what;
        EXPECT_EQ(GRIDMANAGER->GetPlayer(characterIdx), c.moves ? nullptr : mover.player) << c.what;
        EXPECT_EQ(GetClientInfo(mover.connection).complete.gameIn, c.moves ? 0u : 1u) << c.what;
    }
}

TEST_F(PlayerMapChangeTest, AMapChangeItemsMoveIsAllowedBeforeItsSkillOnlyToAKnownPlaceFromAStateThatMayMove)
{
    Speaker& mover = JoinOn(651, 0x70000251, u"Mover", 1, 6000.0f, 6000.0f);
    cCSLock lock(mGame->Lock());
    cPlayer& player = *mover.player;
    struct Case
    {
        const char* name;
        std::uint32_t position;
        std::uint8_t state;
        bool allowed;
        // The log line expected with a refusal, or null when the move is allowed and no line is
        // looked for.
        const char* logged;
    };
    const Case cases[] = {
        {"standing", ARENA, eOBJECT_STATE_IDLE, true, nullptr},
        {"moving", ARENA, eOBJECT_STATE_MOVE, true, nullptr},
        {"an unknown place", 999, eOBJECT_STATE_IDLE, false,
         "cPlayer::IsItemMapChange[1879048785] scriptPos[999] == NULL"},
        {"acting", ARENA, eOBJECT_STATE_ATTACK, false,
         "cPlayer::IsItemMapChange[1879048785] IsChangeState( eOBJECT_STATE_MOVE ) == false"},
    };
    for (const Case& c : cases)
    {
        // All cases share one player, so the state left by the last one is undone first: without
        // this, "an unknown place" would run while moving. ChangeState is called only when the
        // state really differs.
        if (player.States().GetState() != eOBJECT_STATE_IDLE)
        {
            ASSERT_TRUE(player.States().ChangeState(eOBJECT_STATE_IDLE)) << c.name;
        }
        if (c.state != eOBJECT_STATE_IDLE)
        {
            ASSERT_TRUE(player.States().ChangeState(c.state)) << c.name;
        }
        // This only asks and begins nothing. If it left a change pending, the later cases and the
        // quest's move after the loop would be refused.
        EXPECT_EQ(player.MapChange().IsItemMapChange(c.position), c.allowed) << c.name;
        if (c.logged != nullptr)
        {
            EXPECT_TRUE(Logged(c.logged)) << c.name;
        }
    }
    ASSERT_TRUE(player.States().ChangeState(eOBJECT_STATE_IDLE));
    ASSERT_TRUE(player.MapChange().QuestMapChange(ARENA));
    // The place is known and was allowed from idle in the first case, so the pending quest move is
    // what refuses it now.
    EXPECT_FALSE(player.MapChange().IsItemMapChange(ARENA));
    EXPECT_TRUE(Logged("cPlayer::IsItemMapChange[1879048785,200202] mMapChange == true"));
}

TEST_F(PlayerMapChangeTest, AMapChangeItemsMoveUsesUpOneUnitOfItsItemAndIsMadeOnce)
{
    Speaker& mover = JoinOn(661, 0x70000261, u"Mover", 1, 6000.0f, 6000.0f);
    cItemManager items;
    const ItemDefineRow define = DefineMapChangeItem(items);
    {
        cCSLock lock(mGame->Lock());
        cPlayer& player = *mover.player;
        HoldActing(player, define);
        // The character is still acting here, the state in which IsItemMapChange refuses. The
        // check belongs before the skill and this call to its end, so their demands on the state
        // are opposite.
        ASSERT_TRUE(player.MapChange().ItemMapChange(ARENA, MAP_ITEM_RECORD));
        ASSERT_TRUE(player.MapChange().IsMapChange());
        const MapChangeTarget target = player.MapChange().GetMapChangeTarget();
        EXPECT_EQ(target.map, 2);
        EXPECT_LE(std::fabs(target.x - 10000.0f), 150.0f);
        EXPECT_LE(std::fabs(target.y - 10000.0f), 150.0f);
        // The unit is taken when the change begins, not when the pass completes it: two were held
        // and one is left while the change is still pending.
        EXPECT_EQ(player.Inventory().Slot(40)->count, 1);
        // One change at a time: the second is refused and uses nothing.
        EXPECT_FALSE(player.MapChange().ItemMapChange(ARENA, MAP_ITEM_RECORD));
        EXPECT_TRUE(Logged("cPlayer::ItemMapChange[1879048801,200202] mMapChange == true"));
    }
    const auto posts = Posted(SQL_GAME_PROCESS_ITEM_USE_SKILL);
    // Exactly one post, though ItemMapChange was called twice: the refused call must not reach the
    // database either.
    ASSERT_EQ(posts.size(), 1u);
    sItemUseRecord posted{};
    // The post's buffer is raw bytes, so the record is copied out before its fields are read. The
    // unary plus below hands EXPECT a plain value instead of a reference to a field in the record.
    std::memcpy(&posted, posts[0]->buffer, sizeof(posted));
    ASSERT_EQ(+posted.count, 1u);
    EXPECT_EQ(+posted.items[0].idx, static_cast<std::int32_t>(MAP_ITEM_RECORD));
    EXPECT_EQ(+posted.items[0].count, 1);
    const auto shown = mover.client->ReadMessage(NM_ITEM, NM_ITEM_USED);
    ASSERT_TRUE(shown);
    EXPECT_EQ(+As<MsgItemUsed>(*shown).item.count, 1);
}

TEST_F(PlayerMapChangeTest, ARefusedMapChangeItemsMoveUsesNothing)
{
    struct Case
    {
        const char* name;
        // Spoils one condition of a move that would otherwise succeed, after HoldActing has set
        // everything up.
        std::function<void(cPlayer&)> change;
        std::uint32_t position;
        std::uint32_t record;
        const char* logged; // after "cPlayer::ItemMapChange[<id>"
    };
    // Each row breaks one thing: the state, a request rejection, the place, the record idx (4713
    // instead of 4712) or the record's use mark. Rows with a null log text are judged only by the
    // refusal and the untouched count.
    const Case cases[] = {
        {"not acting", [](cPlayer& p) { ASSERT_TRUE(p.States().ChangeState(eOBJECT_STATE_IDLE)); }, ARENA, MAP_ITEM_RECORD,
         "] ChangeState( eOBJECT_STATE_MOVE ) == false[0,0,0]"},
        {"dead", [](cPlayer& p) { ASSERT_TRUE(p.States().ChangeState(eOBJECT_STATE_DIE)); }, ARENA, MAP_ITEM_RECORD, nullptr},
        {"a request rejection", [](cPlayer& p) { p.States().StartRequestRejection(eREJECTION_EXCHANGE); }, ARENA,
         MAP_ITEM_RECORD, nullptr},
        {"an unknown place", [](cPlayer&) {}, 999, MAP_ITEM_RECORD, "] scriptPos[999] == NULL"},
        {"a record not held", [](cPlayer&) {}, ARENA, MAP_ITEM_RECORD + 1, nullptr},
        {"its record engaged", [](cPlayer& p) { p.Inventory().Slot(40)->useMark = 3; }, ARENA, MAP_ITEM_RECORD,
         nullptr},
    };
    cItemManager items;
    const ItemDefineRow define = DefineMapChangeItem(items);
    std::uint32_t member = 671;
    for (const Case& c : cases)
    {
        // Member 671 gives 0x70000200 + 671 = 1879049375, which is also the number expected in the
        // log line. The idx is worked out before `member++` below, so both use the same member.
        const std::uint32_t characterIdx = 0x70000200 + member;
        Speaker& mover = JoinOn(member++, characterIdx, u"Mover", 1, 6000.0f, 6000.0f);
        cCSLock lock(mGame->Lock());
        cPlayer& player = *mover.player;
        HoldActing(player, define);
        // Must follow HoldActing, which puts the character in the attack state and creates the
        // record that some cases alter.
        c.change(player);
        EXPECT_FALSE(player.MapChange().ItemMapChange(c.position, c.record)) << c.name;
        EXPECT_FALSE(player.MapChange().IsMapChange()) << c.name;
        EXPECT_EQ(player.Inventory().Slot(40)->count, 2) << c.name;
        if (c.logged != nullptr)
        {
            // The id differs from case to case, so the text is put together here; the first case
            // looks for "cPlayer::ItemMapChange[1879049375] ChangeState( eOBJECT_STATE_MOVE ) ==
            // false[0,0,0]".
            EXPECT_TRUE(Logged("cPlayer::ItemMapChange[" + std::to_string(characterIdx) + c.logged)) << c.name;
        }
    }
    // Checked once after the loop, as the posts of every case would show up here.
    EXPECT_TRUE(Posted(SQL_GAME_PROCESS_ITEM_USE_SKILL).empty());
}

TEST_F(ThemeMapChangeTest, APlayersPortalOnAThemeServerMovesTheCharacterAndLeadsBackToTheMembersChannel)
{
    Speaker& mover = JoinOn(631, 0x70000231, u"Mover", 1, 5000.0f, 5000.0f);
    cUserPortal* portal = nullptr;
    {
        cCSLock lock(mGame->Lock());
        // The portal stands where the mover stands, on map 1, and leads to 200101, the arrival
        // point near (6000, 6000) that cannot itself be used as a gate.
        portal = mObjects->AddUserPortal(200101, 0x70000231, 1, 5000.0f, 5000.0f);
        ASSERT_NE(portal, nullptr);
        ASSERT_TRUE(GRIDMANAGER->AddUserPortal(portal));
        // A channel number other than the server's own 200, so that the check below can tell where
        // the 7 came from.
        GetClientInfo(mover.connection).lastChannel = 7;
    }
    Say(mover, Bytes(MsgUserPortalUseReq{{NM_USERPORTAL, NM_USERPORTAL_USE_REQ}, portal->GetObjectId()}));
    cCSLock lock(mGame->Lock());
    // Moved at once on the instance; the connection is handed back to the member's channel.
    EXPECT_LE(std::fabs(mover.player->GetX() - 6000.0f), 200.0f);
    EXPECT_LE(std::fabs(mover.player->GetY() - 6000.0f), 200.0f);
    const clientInfo& client = GetClientInfo(mover.connection);
    EXPECT_EQ(client.request.returnChannel, 1u);
    // The target packs the server number into the upper 16 bits and the channel into the lower:
    // server 1 and channel 7 would give 65536 + 7 = 65543.
    EXPECT_EQ(client.gotoCID, (mGame->GetServerNo() << 16) | 7u);
    EXPECT_TRUE(GRIDMANAGER->RemoveUserPortal(portal));
}

TEST_F(PartyMapChangeTest, AMapChangeListsTheRecipesAndTheBoardEntryAgainAfterTheSkills)
{
    Speaker& crafter = JoinOn(611, 0x70000211, u"Crafter", 1, 19200.0f, 9000.0f);
    Speaker& plain = JoinOn(612, 0x70000212, u"Plain", 1, 19210.0f, 9000.0f);
    {
        cCSLock lock(mGame->Lock());
        PlayerProgress progress = crafter.player->Character().GetProgress();
        // Kind 3 in the second make-skill place matches the kind of the recipe row below, so
        // recipe 4401 is expected in the second list while the first stays empty.
        progress.makeSkill[1].kind = 3;
        crafter.player->Character().SetProgress(progress);
        const MakeSkillRecipeRow rows[] = {{3, {}, 4401, 0}};
        crafter.player->Crafting().Load(rows);
        sPartyMatchInfoRecord entry{0x70000211, 9, {}};
        // The title letter and the level limit are marks to recognise this entry by when it is
        // sent again.
        entry.entry.title[0] = u'Q';
        entry.entry.levelMax = 40;
        mParties->MatchRestored(0x70000211, entry);
    }
    // Loading has already sent the crafter its lists and entry. They are read away here, or the
    // searches below could find them and pass without the map change sending anything.
    ASSERT_FALSE(MessagesUntilAck(crafter).empty()) << "the lists and the entry at their load";

    for (Speaker* mover : {&crafter, &plain})
    {
        Portal(*mover, CAVE_GATE);
        const auto seen = MessagesUntilAck(*mover);
        const std::size_t skills = Find(seen, NM_SKILL, NM_SKILL_HAVE_LIST);
        ASSERT_LT(skills, seen.size());
        // The search starts at the skills, so a recipe list sent before them does not count; the
        // second list is in turn looked for after the first.
        const std::size_t recipes1 = Find(seen, NM_MAKESKILL, NM_MAKESKILL_RECIPES1, skills);
        const std::size_t recipes2 = Find(seen, NM_MAKESKILL, NM_MAKESKILL_RECIPES2, recipes1);
        ASSERT_LT(recipes2, seen.size()) << "both make-skill lists, after the skills";
        // An empty recipe list is the bare MsgRecipeList, and each recipe adds one RecipeListEntry
        // behind it.
        EXPECT_EQ(seen[recipes1].size(), sizeof(MsgRecipeList));
        // Searched from the beginning, not from the lists: for the plain character this proves
        // that no entry came at all, and for the crafter that none came ahead of the lists.
        const std::size_t entry = Find(seen, NM_PARTY, NM_PARTY_MATCH_ENTRY);
        if (mover == &plain)
        {
            EXPECT_EQ(seen[recipes2].size(), sizeof(MsgRecipeList));
            EXPECT_EQ(entry, seen.size()) << "no entry, none sent";
            continue;
        }
        ASSERT_EQ(seen[recipes2].size(), sizeof(MsgRecipeList) + sizeof(RecipeListEntry));
        RecipeListEntry recipe{};
        // The entry begins right behind the list's head in a byte buffer, so it is copied out
        // instead of being read in place, where it might not be aligned.
        std::memcpy(&recipe, seen[recipes2].data() + sizeof(MsgRecipeList), sizeof(recipe));
        EXPECT_EQ(recipe.recipe, 4401u);
        ASSERT_LT(entry, seen.size());
        EXPECT_GT(entry, recipes2) << "the board entry after the lists";
        ASSERT_EQ(seen[entry].size(), sizeof(MsgPartyMatchEntry));
        MsgPartyMatchEntry shown{};
        std::memcpy(&shown, seen[entry].data(), sizeof(shown));
        EXPECT_EQ(shown.title[0], u'Q');
        EXPECT_EQ(shown.filter.levelMax, 40);
    }
}
