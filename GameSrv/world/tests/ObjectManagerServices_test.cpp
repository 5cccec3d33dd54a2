// The object manager's services on a running game process: what reaches the clients on loopback, and what the
// players and monsters are asked to do.
#include "GameSrv/core/tests/GameServerFixture.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "GameSrv/player/NpcTalk.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/protocol/NoticeProtocol.h"
#include "GameSrv/data/SkillScript.h"
#include "GameSrv/world/AIManager.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/Npc.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/Totem.h"

namespace
{
// What the monster doubles were asked to do, in call order, each entry the call followed by the
// object id. It lives outside the class because the size check below leaves the doubles no room
// for a member of their own.
std::vector<std::string> gCalls;
// Object ids the doubles report as dead; a test adds an id here instead of taking the monster
// through a real death.
std::vector<std::uint32_t> gDead;

// Writes down the steps of a kill instead of carrying them out. The monster's own state therefore
// stays as it was, and one placed monster can serve several kill cases in a row.
class cRecordingMonster : public cMonster
{
public:
    void SetQuietDeath() override { Call("quiet"); }
    bool ChangeState(std::uint32_t type) override
    {
        Call("state " + std::to_string(type));
        return true;
    }
    void SetFirstAttacker(std::uint32_t playerId) override { Call("first " + std::to_string(playerId)); }
    bool SetDie() override
    {
        Call("die");
        return true;
    }
    bool GetStateDie() override { return std::find(gDead.begin(), gDead.end(), GetObjectId()) != gDead.end(); }
    // Four different bytes, so a wrong byte order or a shifted field shows in the hit points
    // message: 0x01020304 travels as 4, 3, 2, 1.
    std::uint32_t GetMaxHP() override { return 0x01020304; }

private:
    void Call(const std::string& what) { gCalls.push_back(what + " " + std::to_string(GetObjectId())); }
};
static_assert(sizeof(cRecordingMonster) == sizeof(cMonster));

class cRecordingObjectManager : public cObjectManager
{
protected:
    // Through this hook the monsters that Place() asks for are doubles that write to gCalls.
    cMonster* NewMonster() override { return new cRecordingMonster; }
};

// A game process on the sample content with two clients: Aria (member 501, character 11) stands in the world on
// map 1, Brin (502, 12) is registered but has not entered it. The object manager is the recording one.
class ObjectManagerServices : public GameServerTest
{
protected:
    // Register() binds the newest connection, so each Connect() needs its own Register() before
    // the next client connects. From the lock on, the steps work on the running game's state and
    // keep the lock until SetUp ends.
    void SetUp() override
    {
        GameServerTest::SetUp();
        gCalls.clear();
        gDead.clear();
        Start();
        mAria = Connect();
        Register(501);
        mBrin = Connect();
        Register(502);
        cCSLock lock(mGame->Lock());
        mObjects = std::make_unique<cRecordingObjectManager>();
        ASSERT_TRUE(mSkills.Load());
        ASSERT_TRUE(mObjects->Init(0));
        mAriaPlayer = mObjects->AddPlayer(501, 11, u"Aria", 0, 0, "127.0.0.1");
        ASSERT_NE(mAriaPlayer, nullptr);
        // Ties the player to the socket of the client registered as member 501, so that what the
        // manager sends to Aria can be read from mAria.
        mAriaPlayer->SetConnectionHandle(mGame->SocketContextPool().FindSocketContext(501)->socket);
        mAriaPlayer->SetPosition(6000.0f, 6000.0f);
        ASSERT_TRUE(GRIDMANAGER->AddPlayer(mAriaPlayer));
        // Brin gets a player and a socket just as Aria does, but no place on the grid. A message
        // that reaches him therefore shows that a sender ignored whether the player is in the
        // world.
        cPlayer* brin = mObjects->AddPlayer(502, 12, u"Brin", 0, 0, "127.0.0.1");
        ASSERT_NE(brin, nullptr);
        brin->SetConnectionHandle(mGame->SocketContextPool().FindSocketContext(502)->socket);
    }
    // Aria leaves the grid before the manager that made her player is destroyed, so the grid is
    // not left with a pointer to a dead object. The inner block gives the lock back before the
    // base teardown runs.
    void TearDown() override
    {
        {
            cCSLock lock(mGame->Lock());
            GRIDMANAGER->RemovePlayer(mAriaPlayer);
            mObjects.reset();
        }
        GameServerTest::TearDown();
    }
    void Register(std::uint32_t memberIdx)
    {
        PerSocketContext* connection = Newest();
        cCSLock lock(mGame->Lock());
        ASSERT_TRUE(mGame->SocketContextPool().RegisterKey(connection, memberIdx));
    }
    // A monster on map 1 at (x, y), on the grid.
    cMonster* Place(std::uint32_t id, float x, float y)
    {
        // The result is null when the manager refuses the monster, and the callers assert on it.
        // The position is set before the grid entry, so the monster enters the grid where it is
        // meant to stand.
        cMonster* monster = mObjects->AddMonster(id, 1001, 0, 1, 0);
        if (monster != nullptr)
        {
            monster->SetPosition(x, y);
            GRIDMANAGER->AddMonster(monster);
        }
        return monster;
    }
    // True when the next message the client reads is this acknowledgement: nothing came before it.
    bool NothingBefore(cWorldClient& client, PerSocketContext* connection, std::uint8_t protocol)
    {
        {
            // The acknowledgement queues behind whatever was sent to this connection earlier, so a
            // stray message is read first and fails the comparison. That proves silence without
            // waiting for a timeout. The block ends the lock before the read, which has to wait
            // for the network.
            cCSLock lock(mGame->Lock());
            mGame->Sessions().SendAck(connection, NM_CHAT, protocol);
        }
        const auto next = client.Read();
        return next.has_value() && next->payload == std::vector<char>{char(NM_CHAT), char(protocol)};
    }

    std::unique_ptr<cWorldClient> mAria;
    std::unique_ptr<cWorldClient> mBrin;
    cSkillScript mSkills;
    std::unique_ptr<cRecordingObjectManager> mObjects;
    // Handed out by mObjects and not owned here; it must not be used once mObjects is reset.
    cPlayer* mAriaPlayer = nullptr;
};
} // namespace

TEST_F(ObjectManagerServices, NoticeReachesThePlayersInTheWorldOnly)
{
    // Brin connected last in SetUp, so the newest connection is his.
    PerSocketContext* brin = Newest();
    // The body already carries its category and protocol bytes; the client must receive exactly
    // these four bytes, with nothing added.
    const char body[] = {char(NM_NOTICE), char(NM_NOTICE_ALL_TEXT), 'h', 'i'};
    {
        cCSLock lock(mGame->Lock());
        mObjects->SendNotice(body, sizeof(body));
    }
    const auto notice = mAria->ReadMessage(NM_NOTICE, NM_NOTICE_ALL_TEXT);
    ASSERT_TRUE(notice.has_value()) << mAria->LastError();
    EXPECT_EQ(notice->payload, std::vector<char>(body, body + sizeof(body)));
    EXPECT_TRUE(NothingBefore(*mBrin, brin, 9));
}

TEST_F(ObjectManagerServices, KillCommandsAndTheHitPointsMessage)
{
    // One way to kill, the calls it must make on the monster in this order, and whether Aria must
    // be sent a hit points message. Both cheat commands end in state 8 and announce it; the quest
    // kill goes through SetDie and sends nothing here. The "unknown" case ignores the id it is
    // given and names monster 901, which does not exist, so neither a call nor a message may
    // follow.
    struct Case
    {
        const char* name;
        void (*kill)(cObjectManager&, std::uint32_t);
        std::vector<std::string> calls;
        bool message;
    } cases[] = {
        {"cheat", [](cObjectManager& o, std::uint32_t id) { o.CheatKillMonster(id); }, {"quiet 900", "state 8 900"},
         true},
        {"cheat by", [](cObjectManager& o, std::uint32_t id) { o.CheatKillMonsterBy(id, 11); },
         {"first 11 900", "state 8 900"}, true},
        {"quest", [](cObjectManager& o, std::uint32_t id) { o.KillMonster(id); }, {"die 900"}, false},
        {"unknown", [](cObjectManager& o, std::uint32_t) { o.CheatKillMonster(901); }, {}, false},
    };
    PerSocketContext* aria = nullptr;
    {
        cCSLock lock(mGame->Lock());
        aria = mGame->SocketContextPool().FindSocketContext(501);
        ASSERT_NE(Place(900, 6100.0f, 6000.0f), nullptr);
    }
    // Each case uses its own acknowledgement number, so one left over from an earlier case cannot
    // pass for the current one.
    std::uint8_t ack = 40;
    for (const Case& c : cases)
    {
        gCalls.clear();
        {
            cCSLock lock(mGame->Lock());
            c.kill(*mObjects, 900);
        }
        EXPECT_EQ(gCalls, c.calls) << c.name;
        if (c.message)
        {
            const auto hp = mAria->ReadMessage(NM_MONSTER, NM_MONSTER_HP);
            ASSERT_TRUE(hp.has_value()) << c.name << mAria->LastError();
            // Category and protocol, then id 900 (0x0384) as 0x84, 3, 0, 0 in little-endian order,
            // four zero bytes, the double's maximum of 0x01020304 as 4, 3, 2, 1, and a closing 1.
            const std::vector<char> expected = {4, 3, char(0x84), 3, 0, 0, 0, 0, 0, 0, 4, 3, 2, 1, 1};
            EXPECT_EQ(hp->payload, expected) << c.name;
        }
        EXPECT_TRUE(NothingBefore(*mAria, aria, ack++)) << c.name;
    }
}

TEST_F(ObjectManagerServices, KillAroundTakesTheLivingMonstersOfTheWindowWithinRange)
{
    // A range of 0 means no distance limit inside the window: monster 2, about 1,803 away (1,500
    // by 1,000), is taken with range 0 but not with 500. With onBehalf set, character 11 is
    // entered as first attacker in place of the quiet death.
    struct Case
    {
        float range;
        std::uint8_t onBehalf;
        std::vector<std::string> calls;
    } cases[] = {
        {0.0f, 0, {"quiet 1", "state 8 1", "quiet 2", "state 8 2"}},
        {500.0f, 0, {"quiet 1", "state 8 1"}},
        {500.0f, 1, {"first 11 1", "state 8 1"}},
    };
    cCSLock lock(mGame->Lock());
    ASSERT_NE(Place(1, 6300.0f, 6000.0f), nullptr);  // 300 away
    ASSERT_NE(Place(2, 7500.0f, 7000.0f), nullptr);  // in the window, farther than 500
    ASSERT_NE(Place(3, 6000.0f, 6200.0f), nullptr);  // dead
    ASSERT_NE(Place(4, 40000.0f, 40000.0f), nullptr); // out of the window
    // Monster 3 stands just 200 away, so being dead is the one thing that keeps it out of every
    // case.
    gDead.push_back(3);
    for (const Case& c : cases)
    {
        gCalls.clear();
        mObjects->CheatKillAround(mAriaPlayer, c.range, c.onBehalf);
        // The order in which the window's monsters are visited is not part of the expectation, so
        // both lists are sorted. This also gives up the order of the two calls on one monster;
        // KillCommandsAndTheHitPointsMessage checks that.
        std::sort(gCalls.begin(), gCalls.end());
        std::vector<std::string> expected = c.calls;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(gCalls, expected) << c.range << " " << int(c.onBehalf);
    }
}

namespace
{
// Aria and three NPCs around her: Lina (101, store) and Pip (106, the postman) close by, Hilda (103,
// warehouse) exactly at the edge of reach: 350 + 300 plus Aria's radius of 20.
class NpcTalk : public ObjectManagerServices
{
protected:
    void SetUp() override
    {
        ObjectManagerServices::SetUp();
        cCSLock lock(mGame->Lock());
        // Object id, NPC number and x; all three stand at y 6000, level with Aria, so the distance
        // to her is simply the difference in x.
        for (const auto& [id, number, x] : {std::tuple{70001u, 101u, 6100.0f}, std::tuple{70002u, 106u, 6050.0f},
                                            std::tuple{70003u, 103u, 6000.0f + 670.0f}})
        {
            cNpc* npc = mObjects->AddNpc(id, number, 1, x, 6000.0f, 0.0f);
            ASSERT_NE(npc, nullptr);
            ASSERT_TRUE(GRIDMANAGER->AddNpc(npc));
        }
    }
    std::uint32_t Talk(std::uint32_t npc, std::uint32_t type, std::uint32_t quest = 0)
    {
        return IsNpcTalk(npc, mAriaPlayer, type, quest, nullptr);
    }
    // The argument counts, not the name: true locks. Option bits 1 and 3 differ in the bit of
    // value 2, which is set while the player is unlocked. The rest of the player's progress is
    // reset to its defaults on the way.
    void Unlock(bool locked)
    {
        PlayerProgress progress{};
        progress.optionBits = locked ? 1 : 3;
        mAriaPlayer->Character().SetProgress(progress);
    }
};

constexpr std::uint32_t LINA = 70001, PIP = 70002, HILDA = 70003;
} // namespace

TEST_F(NpcTalk, OpeningStopsThePlayerWithTheNpc)
{
    cCSLock lock(mGame->Lock());
    EXPECT_EQ(IsNpcTalk(LINA, nullptr, 0, 0, nullptr), 2u);
    EXPECT_TRUE(Logged("cObjectManager::IsNpcTalk pPlayer == NULL"));
    EXPECT_EQ(Talk(79999, 0), 3u);
    EXPECT_TRUE(Logged("cObjectManager::IsNpcTalk pNpc == NULL[79999,0,11,0,0]"));
    // A service before the talk is open.
    EXPECT_EQ(Talk(LINA, 1), 3u);
    // A successful opening leaves three marks: the stop state, its talk sub-state and the NPC's
    // id. The later requests in these tests are judged against them.
    EXPECT_EQ(Talk(LINA, 0), 0u);
    EXPECT_EQ(mAriaPlayer->States().GetState(), eOBJECT_STATE_STOP);
    EXPECT_EQ(mAriaPlayer->States().GetStopState(), eSTOP_NPC_TALK);
    EXPECT_EQ(mAriaPlayer->GetNpcIdx(), LINA);
    // Again: already talking, nothing touched.
    EXPECT_EQ(Talk(LINA, 0), 5u);
    EXPECT_EQ(mAriaPlayer->States().GetState(), eOBJECT_STATE_STOP);
    // Another NPC meanwhile.
    EXPECT_EQ(Talk(PIP, 0), 3u);
    EXPECT_TRUE(Logged("cObjectManager::IsNpcTalk pPlayer->GetNpcIdx() != npcIdx && && npcTalkType == "
                       "eNPCTALK_OPEN[70002,70001,11,4,8]"));
}

TEST_F(NpcTalk, ReachIsSixHundredFiftyPlusBothRadii)
{
    cCSLock lock(mGame->Lock());
    // Aria at x 6000 is exactly 670 from Hilda, and the limit itself still counts as within reach.
    EXPECT_EQ(Talk(HILDA, 0), 0u);
    // Without going back to idle and clearing the NPC, the second opening would be answered as a
    // talk already open (5) and the distance would not be tested. One unit farther away, at 671,
    // the answer is 1 and the player is not stopped.
    ASSERT_TRUE(mAriaPlayer->States().ChangeState(eOBJECT_STATE_IDLE, 0));
    mAriaPlayer->SetNpcIdx(0);
    mAriaPlayer->SetPosition(5999.0f, 6000.0f);
    EXPECT_EQ(Talk(HILDA, 0), 1u);
    EXPECT_EQ(mAriaPlayer->States().GetState(), eOBJECT_STATE_IDLE);
}

TEST_F(NpcTalk, BusyOrRejectingPlayersCannotOpen)
{
    cCSLock lock(mGame->Lock());
    mAriaPlayer->States().StartRequestRejection(eREJECTION_PARTY);
    EXPECT_EQ(Talk(LINA, 0), 2u);
    EXPECT_TRUE(Logged("cObjectManager::IsNpcTalk pPlayer->IsRequestRejection() == true[70001,0,11,0,0,5]"));
    // The rejection has to end first; otherwise it would refuse the next opening too, and the
    // attack state would not be what is tested.
    mAriaPlayer->States().EndRequestRejection(eREJECTION_PARTY);
    ASSERT_TRUE(mAriaPlayer->States().ChangeState(eOBJECT_STATE_ATTACK, 0));
    EXPECT_EQ(Talk(LINA, 0), 2u);
    EXPECT_TRUE(Logged(
        "cObjectManager::IsNpcTalk pPlayer->IsChangeState( eOBJECT_STATE_STOP ) == false[70001,0,11,2,0]"));
    // Neither refused opening may leave an NPC entered with the player.
    EXPECT_EQ(mAriaPlayer->GetNpcIdx(), 0u);
}

TEST_F(NpcTalk, ServicesNeedTheNpcsFunctionAndTheTalkingSubState)
{
    // A service asked of an NPC with the talk already open, and the answer expected. A missing
    // function is normally 4, but types 7 and 8 answer 1 and 2, and an unknown type is logged yet
    // still answers 0. The lock gives 6 for the services that respect it.
    struct Case
    {
        std::uint32_t npc;
        std::uint32_t type;
        bool locked;
        std::uint32_t result;
        const char* logLine;
    } cases[] = {
        {LINA, 1, false, 0, nullptr},                                   // store
        {LINA, 3, false, 4, "IsHaveNpcFunc error(101,1)"},              // no warehouse
        {LINA, 7, false, 1, "IsHaveNpcFunc error(101,4)"},              // no fortune tarot: 1
        {LINA, 8, false, 2, "IsHaveNpcFunc error(101,5)"},              // no tarot: 2
        {LINA, 4, false, 4, nullptr},                                   // no such quest
        {LINA, 11, false, 4, "eNPCTALK_MAIL type Error(101,8)"},        // not the postman
        {LINA, 18, false, 0, "IsNpcTalk eNPC_TALK_TYPE error[18]"},     // unknown type
        {LINA, 1, true, 6, nullptr},                                    // item password locked
        {LINA, 15, true, 4, "IsHaveNpcFunc error(101,14)"},             // no lock code for this type
        {HILDA, 3, false, 0, nullptr},                                  // warehouse
        {HILDA, 16, true, 6, nullptr},                                  // guild warehouse, locked
        {PIP, 11, false, 0, nullptr},                                   // mail
        {PIP, 11, true, 6, nullptr},                                    // mail, locked
    };
    cCSLock lock(mGame->Lock());
    for (const Case& c : cases)
    {
        // Each case starts from a fresh talk. The lock is off while opening, because a locked
        // player could not even open the postman's talk, and it is set to the case's value just
        // before the service is asked for.
        mAriaPlayer->States().SetStopState(0);
        ASSERT_TRUE(mAriaPlayer->States().ChangeState(eOBJECT_STATE_IDLE, 0));
        mAriaPlayer->SetNpcIdx(0);
        Unlock(false);
        ASSERT_EQ(Talk(c.npc, 0), 0u) << c.npc;
        Unlock(c.locked);
        EXPECT_EQ(Talk(c.npc, c.type), c.result) << c.npc << " type " << c.type;
        EXPECT_TRUE(c.logLine == nullptr || Logged(c.logLine)) << c.logLine;
    }
    // Out of the talking sub-state a service is refused with 2.
    mAriaPlayer->States().SetStopState(0);
    // The last case left the lock on, yet the answer is 2 and not 6: the sub-state is checked
    // before the lock.
    EXPECT_EQ(Talk(PIP, 11), 2u);
}

TEST_F(NpcTalk, MailNpcOpensTheMailboxUnlessLocked)
{
    cCSLock lock(mGame->Lock());
    Unlock(true);
    EXPECT_EQ(Talk(PIP, 0), 6u);
    // The lock refuses before the player is stopped, so he stays idle.
    EXPECT_EQ(mAriaPlayer->States().GetState(), eOBJECT_STATE_IDLE);
    Unlock(false);
    EXPECT_EQ(Talk(PIP, 0), 0u);
    // The mailbox request cannot be sent in this set-up; that is logged, but the talk stays open
    // and the answer is still 0.
    EXPECT_TRUE(Logged("GameIn : failed to send PostOpen()"));
    EXPECT_EQ(mAriaPlayer->States().GetStopState(), eSTOP_NPC_TALK);
}

TEST_F(ObjectManagerServices, PvPNoticeReachesThePlayersInTheWorldWithinTheBracket)
{
    PerSocketContext* aria = nullptr;
    PerSocketContext* brin = nullptr;
    {
        cCSLock lock(mGame->Lock());
        aria = mGame->SocketContextPool().FindSocketContext(501);
        brin = mGame->SocketContextPool().FindSocketContext(502);
        // Level 20 fits the bracket, so absence from the world is all that keeps the notice from
        // Brin.
        mObjects->GetPlayer(12)->Character().SetLevel(20); // Brin: not in the world
        mObjects->SendPvPNotice(5, 2, 0); // Aria is level 0: below the bracket
        mAriaPlayer->Character().SetLevel(20);
        mObjects->SendPvPNotice(5, 2, 1); // no such bracket
        mObjects->SendPvPNotice(5, 2, 0);
    }
    const auto notice = mAria->ReadMessage(NM_PVP, 0);
    ASSERT_TRUE(notice.has_value()) << mAria->LastError();
    // Map 2 follows as a 16-bit number (2, 0), then the first argument, 5. Of the three calls just
    // the last may arrive, which the acknowledgement after it confirms.
    EXPECT_EQ(notice->payload, (std::vector<char>{char(NM_PVP), 0, 2, 0, 5}));
    EXPECT_TRUE(NothingBefore(*mAria, aria, 30));
    EXPECT_TRUE(NothingBefore(*mBrin, brin, 31));
}

TEST_F(ObjectManagerServices, PvPInviteSkipsPlayersInAMatchOrRegisteredOrOutOfTheMapsRanges)
{
    struct Case
    {
        const char* name;
        std::uint8_t level;
        // Match 0 stands for no match, but registration 0 already counts as registered; 0xFFFFFFFF
        // is the value for none.
        std::uint32_t match;
        std::uint32_t registration;
        std::vector<char> invite; // empty: none
    } cases[] = {
        {"free, first range", 10, 0, 0xFFFFFFFF, {char(NM_PVP), 1, 2, 0, 1, 15, 0x60, char(0xEA), 0, 0}},
        {"free, second range", 20, 0, 0xFFFFFFFF, {char(NM_PVP), 1, 2, 0, 16, 30, 0x60, char(0xEA), 0, 0}},
        {"in a match", 20, 4, 0xFFFFFFFF, {}},
        {"registered", 20, 0, 0, {}},
        {"no range of the map", 40, 0, 0xFFFFFFFF, {}},
    };
    PerSocketContext* aria = nullptr;
    {
        cCSLock lock(mGame->Lock());
        aria = mGame->SocketContextPool().FindSocketContext(501);
    }
    std::uint8_t ack = 40;
    for (const Case& c : cases)
    {
        {
            cCSLock lock(mGame->Lock());
            mAriaPlayer->Character().SetLevel(c.level);
            mAriaPlayer->Attack().SetPvPDMIdx(c.match);
            mAriaPlayer->Attack().SetPvPRegistration(c.registration);
            mObjects->SendPvPInvite(2, 0);
            mObjects->SendPvPInvite(3, 0); // not a PvP map
        }
        if (!c.invite.empty())
        {
            const auto invite = mAria->ReadMessage(NM_PVP, 1);
            ASSERT_TRUE(invite.has_value()) << c.name << mAria->LastError();
            EXPECT_EQ(invite->payload, c.invite) << c.name;
        }
        EXPECT_TRUE(NothingBefore(*mAria, aria, ack++)) << c.name;
    }
}

// A totem Aria places is shown to her; the frame at its end takes it off the grid with its removal notice.
TEST_F(ObjectManagerServices, ATotemIsShownWhenPlacedAndRemovedAtItsEnd)
{
    cAIManager ai; // the walkable ground of the sample maps
    ASSERT_TRUE(ai.Init(0));
    std::uint32_t id = 0;
    std::uint32_t end = 0;
    {
        cCSLock lock(mGame->Lock());
        // The sample content's trap 2: a banner of influence 11 for 30 s.
        cTotem* totem = mObjects->AddTotem(mAriaPlayer->GetObjectKey(), 2, 0, 6010.0f, 6000.0f, cTotem::TARGET_OWNER,
                                           0, 0, 0.0f, 0);
        ASSERT_NE(totem, nullptr);
        ASSERT_TRUE(GRIDMANAGER->AddTotem(totem));
        id = totem->GetObjectId();
        // The end time is taken from the totem itself, so the test can step the manager's clock to
        // it instead of waiting.
        end = totem->GetEndTime();
    }
    const auto shown = mAria->ReadMessage(NM_TOTEM, NM_TOTEM_APPEAR);
    ASSERT_TRUE(shown.has_value()) << mAria->LastError();
    ASSERT_EQ(shown->payload.size(), sizeof(MsgTotemAppear));
    MsgTotemAppear appear;
    std::memcpy(&appear, shown->payload.data(), sizeof appear);
    // The unary plus passes a copy of the field, so the test macro does not bind a reference into
    // the message structure.
    EXPECT_EQ(+appear.objectId, id);
    EXPECT_EQ(+appear.trapId, 2u);
    EXPECT_EQ(+appear.x, 6010.0f);
    {
        cCSLock lock(mGame->Lock());
        // One tick before its end the totem must still exist; the frame at exactly the end time
        // removes it.
        mObjects->Process(16, end - 1);
        ASSERT_NE(mObjects->GetObject(eOBJECTTYPE_TOTEM, id), nullptr);
        mObjects->Process(16, end);
        EXPECT_EQ(mObjects->GetObject(eOBJECTTYPE_TOTEM, id), nullptr);
    }
    const auto gone = mAria->ReadMessage(NM_TOTEM, NM_TOTEM_REMOVE);
    ASSERT_TRUE(gone.has_value()) << mAria->LastError();
    ASSERT_EQ(gone->payload.size(), sizeof(MsgObjectOut));
    MsgObjectOut out;
    std::memcpy(&out, gone->payload.data(), sizeof out);
    EXPECT_EQ(+out.objectId, id);
}
