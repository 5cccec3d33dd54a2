// Totems with a world of the tests' own: their set-up, their area, their pulses and end, whom each target kind
// reaches for a player and a monster owner, auras given once and again after they left, and the pulse message. A
// PvP match's totem: its life as long as its instance's fight, and the team its mode reaches.
#include "GameSrv/world/Totem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <set>
#include <vector>

#include "GameSrv/core/tests/LogCapture.h"
#include "GameSrv/data/TrapSkillScript.h"
#include "GameSrv/world/tests/WorldTestObjects.h"

namespace
{
// The world's clock always reads this, so set-up counts its times from here: the default trap
// first acts at 2,000 and ends at 61,000.
constexpr std::uint32_t START = 1'000;
constexpr std::uint32_t TRAP = 7;
constexpr std::uint32_t BUFF = 11;
constexpr std::uint32_t AURA = 12;
constexpr std::uint32_t TOTEM_ID = 40;
constexpr std::uint32_t VALUE = 900;
// An influence of this duration is an aura, tied to its totem; any other duration here makes a
// timed influence that is given afresh at every pulse.
constexpr std::uint32_t ENDLESS = 0xFFFFFFFFu;
constexpr std::uint32_t FIGHT_MS = 600'000;
constexpr std::uint16_t MATCH_INSTANCE = 3;
constexpr float QUARTER = std::numbers::pi_v<float> / 2;

// Stands for owners and targets alike. Death is a plain switch, and whoever is counted as an
// attacker is noted for the test to read.
class cBody : public cTestObject
{
public:
    using cTestObject::cTestObject;
    bool GetStateDie() override { return dead; }
    void AddTakeDamage(ObjectKey attacker, std::uint32_t, std::uint32_t, std::uint8_t) override
    {
        attackers.push_back(attacker);
    }
    bool dead = false;
    std::vector<ObjectKey> attackers;
};

// Answers the totem's questions from plain members and notes what it does to the outside:
// influences given, messages sent, removal asked for. A test changes the members before set-up or
// between frames to make its case. The lookups do not filter by distance or death, so a target
// left out for either reason was left out by the totem itself.
class cTotemTestWorld : public cTotemWorld
{
public:
    struct Added
    {
        std::uint32_t bearerId;
        std::uint32_t value;
        std::uint32_t totemId;
    };

    std::uint32_t Clock() override { return START; }
    // Hands out the member itself. A trap whose mId is changed to 8 is no longer found under 7,
    // which is how a test takes it away.
    const TrapSkillRecord* Trap(std::uint32_t id) override { return id == trap.mId ? &trap : nullptr; }
    std::optional<std::uint32_t> InfluenceDuration(std::uint32_t idx) override
    {
        // An influence without an entry has no script as far as the totem can tell, and set-up
        // then fails with a log line.
        const auto found = durations.find(idx);
        return found == durations.end() ? std::nullopt : std::optional<std::uint32_t>(found->second);
    }
    // Compares the whole key. Clearing bodies makes an owner gone although the object still lives
    // in the Scene. The totem is not in the list, so its own key finds nothing.
    cBaseObject* Find(const ObjectKey& key) override
    {
        for (cBody* body : bodies)
            if (body->GetObjectKey() == key)
                return body;
        return nullptr;
    }
    bool IsWalkable(std::uint16_t, float, float, const ObjectKey&) override { return walkable; }
    // Keeps the order in which bodies were added, which the expected lists rely on. Dead players
    // and those out of range are returned too; hidden ones only when asked for.
    std::vector<cBaseObject*> PlayersAround(cBaseObject&, bool includeHidden) override
    {
        std::vector<cBaseObject*> found;
        for (cBody* body : bodies)
            if (IsPlayerType(body->GetObjectType()) && (includeHidden || !body->IsGMHide()))
                found.push_back(body);
        return found;
    }
    // A monster owner is in this list as well, and comes first because the Scene adds it first.
    std::vector<cBaseObject*> MonstersAround(cBaseObject&) override
    {
        std::vector<cBaseObject*> found;
        for (cBody* body : bodies)
            if (body->GetObjectType() == eOBJECTTYPE_MONSTER)
                found.push_back(body);
        return found;
    }
    // 5 is the party that Scene::Place passes by default; any other index has no members.
    std::vector<cBaseObject*> PartyMembers(std::uint32_t partyIdx, cBaseObject&) override
    {
        return partyIdx == 5 ? party : std::vector<cBaseObject*>{};
    }
    bool IsEnemy(cBaseObject&, cBaseObject& player) override { return enemies.contains(player.GetObjectId()); }
    bool AddTotemInfluence(const ObjectKey&, const ObjectKey& bearer, std::uint32_t, std::uint32_t value,
                           std::uint32_t totemId, std::uint32_t, InfluenceApplyEntry* entry) override
    {
        // Every gift is noted and accepted, so the length of added is the number of influences
        // given so far.
        added.push_back({bearer.id, value, totemId});
        // The entry is optional: a caller that sends no message passes null. The unique index is
        // the running count, so the first gift gets 1.
        if (entry != nullptr)
        {
            *entry = InfluenceApplyEntry{};
            entry->bearer = bearer;
            entry->uniqueIdx = static_cast<std::uint32_t>(added.size());
        }
        return true;
    }
    void SendAround(cBaseObject&, const void* payload, std::uint32_t length) override
    {
        // The bytes are copied, so a test can read the message after the totem's own buffer is
        // gone.
        const auto* bytes = static_cast<const std::uint8_t*>(payload);
        sent.emplace_back(bytes, bytes + length);
    }
    // Removal is only noted. The totem stays in the Scene, and a test can go on reading it or
    // giving it frames.
    void QueueRemove(std::uint32_t id) override { removed.push_back(id); }
    std::optional<std::uint32_t> PvPFightMs(std::uint16_t instance) override
    {
        // matchInstance starts at 0, so instance 3 has no fight until PlacePvP says so.
        return instance == matchInstance ? std::optional<std::uint32_t>(FIGHT_MS) : std::nullopt;
    }
    std::uint32_t PvPTeam(cBaseObject& player) override
    {
        const auto found = teams.find(player.GetObjectId());
        // A player without an entry is of team 2, which is neither of the two fighting teams 0 and
        // 1.
        return found != teams.end() ? found->second : 2;
    }

    // The bearers in the order they were served, repeats included, so one comparison checks who
    // was reached, in what order and how often.
    std::vector<std::uint32_t> AddedTo() const
    {
        std::vector<std::uint32_t> ids;
        for (const Added& a : added)
            ids.push_back(a.bearerId);
        return ids;
    }

    // A timed influence, a life of 60 s, a pulse each second and a round area of radius 500,
    // without a leash and not bound to its owner. Tests change single fields before set-up.
    TrapSkillRecord trap{TRAP, BUFF, "totem", false, 60'000, 1'000, 0, 500, 0};
    std::map<std::uint32_t, std::uint32_t> durations{{BUFF, 5'000}, {AURA, ENDLESS}};
    // Not owned: these point at the Scene's owner and at the bodies in its made list.
    std::vector<cBody*> bodies;
    std::vector<cBaseObject*> party;
    std::set<std::uint32_t> enemies;
    bool walkable = true;
    std::uint16_t matchInstance = 0;
    std::map<std::uint32_t, std::uint32_t> teams;
    std::vector<Added> added;
    std::vector<std::vector<std::uint8_t>> sent;
    std::vector<std::uint32_t> removed;
};

// One totem with its world and owner. The owner and the totem's point are both at 1,000/1,000, so
// offsets given to Body are distances from the totem as well. The world keeps the owner's address,
// so a Scene has to stay where it was built.
struct Scene
{
    explicit Scene(std::uint8_t ownerType = eOBJECTTYPE_PLAYER) : owner(ownerType, 1, 1, 1'000.0f, 1'000.0f)
    {
        world.bodies.push_back(&owner);
    }
    // A body of that type at that offset from the totem's point.
    cBody& Body(std::uint8_t type, std::uint32_t id, float dx = 0.0f, float dy = 0.0f)
    {
        // Each body has its own allocation, so the returned reference and the pointer in
        // world.bodies stay good while the vector grows.
        auto& body = made.emplace_back(std::make_unique<cBody>(type, id, 1, 1'000.0f + dx, 1'000.0f + dy));
        world.bodies.push_back(body.get());
        return *body;
    }
    // A limit of 0 means no limit on the number of targets. The owner must be among the world's
    // bodies at this point, while targets may be added later, since they are looked up at the
    // pulse.
    bool Place(std::uint32_t targetKind, std::uint8_t limit = 0, float direction = 0.0f, std::uint32_t party = 5)
    {
        return totem.TotemInit(owner.GetObjectKey(), TOTEM_ID, TRAP, party, 1'000.0f, 1'000.0f, targetKind, 0, VALUE,
                               direction, limit);
    }
    // A match's totem of the team on the instance of the world's match.
    bool PlacePvP(std::uint32_t team, std::uint32_t mode)
    {
        // The match has to exist before set-up, because the end time comes from the length of its
        // fight.
        world.matchInstance = MATCH_INSTANCE;
        return totem.PvPTotemInit(team, TOTEM_ID, TRAP, MATCH_INSTANCE, 1'000.0f, 1'000.0f, mode, 1);
    }
    // One frame at that clock.
    void At(std::uint32_t clock) { totem.Update(16, clock); }

    cTotemTestWorld world;
    cBody owner;
    std::vector<std::unique_ptr<cBody>> made;
    // Declared after the world it refers to, so it is built later and destroyed earlier.
    cTotem totem{world};
};
} // namespace

TEST(Totem, SetUpNeedsItsTrapItsInfluenceItsOwnerAndAWalkablePoint)
{
    {
        Scene s;
        ASSERT_TRUE(s.Place(cTotem::TARGET_OWNER));
        EXPECT_EQ(s.totem.GetObjectId(), TOTEM_ID);
        EXPECT_EQ(s.totem.GetNextActionTime(), START + 1'000);
        EXPECT_EQ(s.totem.GetEndTime(), START + 60'000);
        EXPECT_TRUE(s.totem.GetOwnerKey() == s.owner.GetObjectKey());
    }
    // Each case takes away one thing set-up needs and leaves the rest whole. A null log means the
    // case checks the refusal alone, not what is logged.
    struct Case
    {
        const char* name;
        void (*spoil)(Scene&);
        const char* log;
    } cases[] = {
        {"no trap", [](Scene& s) { s.world.trap.mId = TRAP + 1; }, nullptr},
        {"no influence", [](Scene& s) { s.world.durations.clear(); }, "cTotem::TotemInit mpInfScript[11] != NULL"},
        {"no owner", [](Scene& s) { s.world.bodies.clear(); }, nullptr},
        {"not walkable", [](Scene& s) { s.world.walkable = false; }, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Scene s;
        c.spoil(s);
        // Opened after the spoiling and before set-up, so the line it finds comes from TotemInit.
        // The 11 in that line is BUFF, the trap's influence.
        cLogCapture log;
        EXPECT_FALSE(s.Place(cTotem::TARGET_OWNER));
        if (c.log != nullptr)
        {
            EXPECT_TRUE(log.Has(c.log));
        }
    }
}

TEST(Totem, AreaIsARoundOrATurnedRectangle)
{
    // With a width of 0 the area is a circle of radius length: 180/239 is about 299.2 away and
    // inside 300, 180/241 about 300.8 and outside. With a width it is a rectangle centred on the
    // totem, the width lying along its facing and the length across it. Width 400 reaches 200
    // ahead and behind, so 150 is in and 250 out; length 100 reaches 50 to each side, so 150 is
    // out. Direction 0 faces along y, a quarter turn along x.
    struct Case
    {
        const char* name;
        std::uint16_t length;
        std::uint16_t width;
        float direction;
        float dx;
        float dy;
        bool inside;
    } cases[] = {
        {"round, within", 300, 0, 0.0f, 180.0f, 239.0f, true},
        {"round, beyond", 300, 0, 0.0f, 180.0f, 241.0f, false},
        {"round of length 0 holds everything", 0, 0, 0.0f, 90'000.0f, 0.0f, true},
        {"rectangle, 150 ahead", 100, 400, 0.0f, 0.0f, 150.0f, true},
        {"rectangle, 150 to the side", 100, 400, 0.0f, 150.0f, 0.0f, false},
        {"rectangle, 150 behind", 100, 400, 0.0f, 0.0f, -150.0f, true},
        {"rectangle, 250 ahead", 100, 400, 0.0f, 0.0f, 250.0f, false},
        {"turned a quarter, 150 to the side is ahead", 100, 400, QUARTER, 150.0f, 0.0f, true},
        {"turned a quarter, 150 ahead is to the side", 100, 400, QUARTER, 0.0f, 150.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Scene s;
        s.world.trap.mAreaLength = c.length;
        s.world.trap.mAreaWidth = c.width;
        ASSERT_TRUE(s.Place(cTotem::TARGET_OWNER, 0, c.direction));
        EXPECT_EQ(s.totem.IsInArea(s.Body(eOBJECTTYPE_PLAYER, 2, c.dx, c.dy)), c.inside);
    }
}

// Pulses come once the action time has passed, at most every 100 ms; a totem ends at its end time, and a bound one
// with its owner.
TEST(Totem, PulsesAtLeastEveryHundredMillisecondsUntilItEnds)
{
    Scene s;
    // A delay below 100 ms, to show that it sets the first pulse, due after 1,050, but not the gap
    // between pulses, which stays at 100.
    s.world.trap.mActionDelay = 50;
    s.world.trap.mLifetime = 400;
    ASSERT_TRUE(s.Place(cTotem::TARGET_OWNER));
    // A frame for every millisecond, up to 1,399. The fifth pulse would come at 1,451, after the
    // end.
    for (std::uint32_t clock = START; clock < START + 400; ++clock)
        s.At(clock);
    EXPECT_EQ(s.world.added.size(), 4u); // at 1,051, 1,151, 1,251 and 1,351
    EXPECT_TRUE(s.world.removed.empty());
    // The end time itself already ends the totem, and that frame gives no further pulse.
    s.At(START + 400);
    EXPECT_EQ(s.world.removed, std::vector<std::uint32_t>{TOTEM_ID});
    EXPECT_EQ(s.world.added.size(), 4u);
}

TEST(Totem, ABoundTotemEndsWithItsOwnerOrBeyondItsLeash)
{
    // The distance must exceed the leash to end the totem: 300 of 300 holds, 301 does not. A leash
    // of 0 sets no distance, but a bound totem still ends with a dead or missing owner.
    struct Case
    {
        const char* name;
        bool bound;
        std::uint16_t leash;
        float ownerDx;
        bool ownerDead;
        bool ownerGone;
        bool ends;
    } cases[] = {
        {"at the leash", true, 300, 300.0f, false, false, false},
        {"one beyond the leash", true, 300, 301.0f, false, false, true},
        {"no leash", true, 0, 90'000.0f, false, false, false},
        {"owner dead", true, 0, 0.0f, true, false, true},
        {"owner gone", true, 300, 0.0f, false, true, true},
        {"unbound, owner gone", false, 300, 0.0f, false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Scene s;
        s.world.trap.mOwnerBound = c.bound;
        s.world.trap.mLeashRange = c.leash;
        ASSERT_TRUE(s.Place(cTotem::TARGET_OWNER));
        // Moved after set-up, so the totem stands at its own point and the owner walks away from
        // it.
        s.owner.MoveTo(1'000.0f + c.ownerDx, 1'000.0f);
        s.owner.dead = c.ownerDead;
        if (c.ownerGone)
            s.world.bodies.clear();
        // Long before the first pulse at 2,000: the bond is checked in every frame, not just in
        // those that pulse.
        s.At(START + 10);
        EXPECT_EQ(s.world.removed.size(), c.ends ? 1u : 0u);
    }
}

// An aura goes to its carrier once and again after the skills said it left him; another influence goes at every
// pulse, without its totem.
TEST(Totem, AnAuraIsGivenOnceAnotherInfluenceAtEveryPulse)
{
    for (const bool aura : {true, false})
    {
        SCOPED_TRACE(aura ? "aura" : "timed");
        Scene s;
        if (aura)
            s.world.trap.mInfluenceId = AURA;
        ASSERT_TRUE(s.Place(cTotem::TARGET_OWNER));
        // One millisecond past each action time, so each of these frames is one pulse.
        for (const std::uint32_t clock : {2'001u, 3'001u, 4'001u})
            s.At(clock);
        ASSERT_EQ(s.world.added.size(), aura ? 1u : 3u);
        // The aura carries its totem's id, while the timed influence goes out with 0.
        EXPECT_EQ(s.world.added[0].totemId, aura ? TOTEM_ID : 0u);
        EXPECT_EQ(s.world.added[0].value, VALUE);
        // Only an aura marks its bearer as affected, and this mark is what holds back a second
        // gift.
        EXPECT_EQ(s.totem.IsAffected(s.owner), aura);
        // For the aura this clears the mark, so the next pulse gives it again. For the timed
        // influence there is no mark, and the fourth gift is simply the fourth pulse.
        s.totem.RemoveAffected(eOBJECTTYPE_PLAYER, s.owner.GetObjectId());
        s.At(5'001);
        EXPECT_EQ(s.world.added.size(), aura ? 2u : 4u);
    }
}

TEST(Totem, APlayersTotemReachesTheTargetsOfItsKind)
{
    // The order of each list counts. The limit cuts it from the end, and the owner takes one of
    // the places: friends 1, 21, 30 limited to two become 1, 21.
    struct Case
    {
        const char* name;
        std::uint32_t kind;
        std::uint8_t limit;
        std::vector<std::uint32_t> reached;
    } cases[] = {
        // 1 the owner; 10 a monster, 11 a dead monster, 20 an enemy, 21 a friend, 22 a dead enemy, 23 a friend
        // beyond the area, 30 a party member, 31 a party member beyond the area.
        {"owner", cTotem::TARGET_OWNER, 0, {1}},
        {"hostile: monsters, then enemies", cTotem::TARGET_HOSTILE, 0, {10, 20}},
        {"hostile, one at most", cTotem::TARGET_HOSTILE, 1, {10}},
        {"friends: the owner, then the friends in the area", cTotem::TARGET_FRIENDS, 0, {1, 21, 30}},
        {"friends, two at most", cTotem::TARGET_FRIENDS, 2, {1, 21}},
        {"party: the owner, then the members in the area", cTotem::TARGET_PARTY, 0, {1, 30}},
        {"dead allies: nobody", cTotem::TARGET_DEAD_ALLIES, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Scene s;
        ASSERT_TRUE(s.Place(c.kind, c.limit));
        // The area's radius is 500, so 100 and 200 lie within it and 800 and 900 beyond.
        s.Body(eOBJECTTYPE_MONSTER, 10, 100.0f);
        s.Body(eOBJECTTYPE_MONSTER, 11, 100.0f).dead = true;
        s.Body(eOBJECTTYPE_PLAYER, 20, 0.0f, 100.0f);
        s.Body(eOBJECTTYPE_PLAYER, 21, 0.0f, -100.0f);
        s.Body(eOBJECTTYPE_PLAYER, 22, 0.0f, 50.0f).dead = true;
        s.Body(eOBJECTTYPE_PLAYER, 23, 0.0f, 900.0f);
        // Party members are players around the totem too. That is why 30 also appears among the
        // friends, after 21, which was added earlier.
        s.world.party = {&s.Body(eOBJECTTYPE_PLAYER, 30, 200.0f), &s.Body(eOBJECTTYPE_PLAYER, 31, 800.0f)};
        // 22 is an enemy in the area and is left out for being dead alone.
        s.world.enemies = {20, 22};
        s.At(START + 1'001);
        EXPECT_EQ(s.world.AddedTo(), c.reached);
    }
}

// A monster's totem against players: the hidden ones are left out, the monster's value goes to nobody else, and
// one message tells those around of every influence given, unless there are more than 50.
TEST(Totem, AMonstersTotemTellsItsPulseInOneMessage)
{
    // One number on each side of the limit of 50 entries a message.
    for (const std::uint32_t players : {3u, 60u})
    {
        SCOPED_TRACE(players);
        Scene s(eOBJECTTYPE_MONSTER);
        ASSERT_TRUE(s.Place(cTotem::TARGET_HOSTILE));
        for (std::uint32_t i = 0; i < players; ++i)
            s.Body(eOBJECTTYPE_PLAYER, 100 + i, static_cast<float>(i));
        // Alive and at the totem's very point, so being hidden is the one reason it can be left
        // out.
        s.Body(eOBJECTTYPE_PLAYER, 99).SetHide(true);
        cLogCapture log;
        s.At(START + 1'001);
        // Holds for 60 players as well: too many entries stop the message, not the influences.
        ASSERT_EQ(s.world.added.size(), players);
        EXPECT_EQ(s.world.added[0].value, 0u);
        if (players > cTotem::MESSAGE_ENTRIES_MOST)
        {
            EXPECT_TRUE(s.world.sent.empty());
            EXPECT_TRUE(log.Has("cTotem::MonsterSelectTarget pInfMsg->mTargetCnt(60) > 50, pInfMsg->GetMsgLength(2164)"));
            continue;
        }
        ASSERT_EQ(s.world.sent.size(), 1u);
        const std::vector<std::uint8_t>& message = s.world.sent[0];
        // Only the run with three players comes this far, hence the fixed 3.
        ASSERT_EQ(message.size(), sizeof(MsgInfluenceApplyListHead) + 3 * sizeof(InfluenceApplyEntry));
        MsgInfluenceApplyListHead head;
        std::memcpy(&head, message.data(), sizeof head);
        // The unary plus makes a plain integer, so EXPECT_EQ binds its reference to that copy and
        // not to the record's field.
        EXPECT_EQ(+head.head.protocol, +NM_SKILL_INFLUENCE_ADD_LIST);
        EXPECT_EQ(+head.count, 3);
        InfluenceApplyEntry last;
        // The third entry starts after the head and two entries. It belongs to the player added
        // last, 100 + 2 = 102.
        std::memcpy(&last, message.data() + sizeof head + 2 * sizeof last, sizeof last);
        const std::uint32_t bearer = last.bearer.id; // copied out of the packed record
        EXPECT_EQ(bearer, 102u);
    }
}

// A monster's totem of the friends kind gives its value to the monster itself and to no other monster.
TEST(Totem, AMonstersTotemGivesItsValueToItselfAlone)
{
    Scene s(eOBJECTTYPE_MONSTER);
    ASSERT_TRUE(s.Place(cTotem::TARGET_FRIENDS));
    s.Body(eOBJECTTYPE_MONSTER, 10, 100.0f);
    s.At(START + 1'001);
    // The owner comes first and the other monster is still reached; the difference lies in the
    // value each gets.
    ASSERT_EQ(s.world.AddedTo(), (std::vector<std::uint32_t>{1, 10}));
    EXPECT_EQ(s.world.added[0].value, VALUE);
    EXPECT_EQ(s.world.added[1].value, 0u);
}

// An aura on a monster counts the player owner as its attacker; an aura needs an area.
TEST(Totem, AnAuraOnAMonsterCountsThePlayerOwnerAsAnAttacker)
{
    Scene s;
    s.world.trap.mInfluenceId = AURA;
    ASSERT_TRUE(s.Place(cTotem::TARGET_HOSTILE));
    cBody& monster = s.Body(eOBJECTTYPE_MONSTER, 10, 100.0f);
    // Called directly, without a pulse, and with no entry to fill. It gives the aura, marks the
    // bearer and names the attacker by itself.
    ASSERT_TRUE(s.totem.CopyAuraInfluence(monster, nullptr));
    ASSERT_EQ(monster.attackers.size(), 1u);
    EXPECT_TRUE(monster.attackers[0] == s.owner.GetObjectKey());
    EXPECT_TRUE(s.totem.IsAffected(monster));
    EXPECT_FALSE(s.totem.CopyAuraInfluence(s.Body(eOBJECTTYPE_MONSTER, 11, 600.0f), nullptr)); // beyond the area

    Scene arealess;
    arealess.world.trap.mInfluenceId = AURA;
    // Set-up accepts a length of 0, and IsInArea then holds everybody. Giving an aura does not: it
    // refuses and logs.
    arealess.world.trap.mAreaLength = 0;
    ASSERT_TRUE(arealess.Place(cTotem::TARGET_OWNER));
    cLogCapture log;
    EXPECT_FALSE(arealess.totem.CopyAuraInfluence(arealess.owner, nullptr));
    EXPECT_TRUE(log.Has("cSkillManager::CopyAuraInfluence auraRange == 0.0f"));
}

TEST(Totem, APvPTotemStandsWhileItsInstancesFightLasts)
{
    {
        Scene s;
        // The totem's key is its own owner key, which this world's Find does not know. The bond
        // must therefore not end it, though the trap asks for one.
        s.world.trap.mOwnerBound = true; // its own owner: never gone
        ASSERT_TRUE(s.PlacePvP(1, cTotem::PVP_OWN_TEAM));
        EXPECT_EQ(s.totem.GetMapIndex(), MATCH_INSTANCE);
        EXPECT_EQ(s.totem.GetSide(), 1);
        EXPECT_TRUE(s.totem.GetOwnerKey() == s.totem.GetObjectKey());
        EXPECT_EQ(s.totem.GetNextActionTime(), START + 1'000);
        // The fight's 600,000 ms replace the trap's own life of 60,000; the action delay still
        // comes from the trap.
        EXPECT_EQ(s.totem.GetEndTime(), START + FIGHT_MS);
        s.At(START + FIGHT_MS - 1);
        EXPECT_TRUE(s.world.removed.empty());
        s.At(START + FIGHT_MS);
        EXPECT_EQ(s.world.removed, std::vector<std::uint32_t>{TOTEM_ID});
    }
    {
        Scene s;
        // Set up without PlacePvP, so no instance has a fight. Set-up still succeeds, but the life
        // is nothing and the first frame, at START itself, ends the totem.
        ASSERT_TRUE(s.totem.PvPTotemInit(0, TOTEM_ID, TRAP, MATCH_INSTANCE + 1, 0.0f, 0.0f, cTotem::PVP_OWN_TEAM, 1));
        s.At(START);
        EXPECT_EQ(s.world.removed, std::vector<std::uint32_t>{TOTEM_ID}) << "no match on its instance";
    }
    Scene s;
    // A missing influence refuses a match's totem as it does an ordinary one.
    s.world.durations.clear();
    cLogCapture log;
    EXPECT_FALSE(s.PlacePvP(0, cTotem::PVP_OWN_TEAM));
    EXPECT_TRUE(log.Has("cTotem::PvPTotemInit mpInfScript[11] != NULL"));
}

TEST(Totem, APvPTotemGivesItsAuraToTheAliveMembersOfTheTeamItsModeNames)
{
    // The other team is 1 for side 0 and 0 for side 1, not everyone outside the own team: 24, of
    // team 2, is reached in no case. A mode that names neither team reaches nobody.
    struct Case
    {
        const char* name;
        std::uint32_t side;
        std::uint32_t mode;
        bool match;
        std::vector<std::uint32_t> reached;
    } cases[] = {
        // 20 of team 0; 21 and 25 of team 1; 22 of team 0, dead; 23 of team 0, beyond the area; 24 of no team.
        {"team 0, its own", 0, cTotem::PVP_OWN_TEAM, true, {20}},
        {"team 0, the other", 0, cTotem::PVP_OTHER_TEAM, true, {21, 25}},
        {"team 1, its own", 1, cTotem::PVP_OWN_TEAM, true, {21, 25}},
        {"team 1, the other", 1, cTotem::PVP_OTHER_TEAM, true, {20}},
        {"another mode", 0, cTotem::TARGET_OWNER, true, {}},
        {"the match is gone", 0, cTotem::PVP_OWN_TEAM, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Scene s;
        s.world.trap.mInfluenceId = AURA;
        ASSERT_TRUE(s.PlacePvP(c.side, c.mode));
        // The match goes after set-up, so the totem has its end time and still stands at the
        // pulse, but finds nobody to serve.
        if (!c.match)
            s.world.matchInstance = 0;
        s.Body(eOBJECTTYPE_PLAYER, 20, 100.0f);
        s.Body(eOBJECTTYPE_PLAYER, 21, -100.0f);
        s.Body(eOBJECTTYPE_PLAYER, 22, 50.0f).dead = true;
        s.Body(eOBJECTTYPE_PLAYER, 23, 900.0f);
        s.Body(eOBJECTTYPE_PLAYER, 24, 0.0f, 100.0f);
        s.Body(eOBJECTTYPE_PLAYER, 25, 0.0f, -100.0f);
        s.world.teams = {{20, 0}, {21, 1}, {22, 0}, {23, 0}, {24, 2}, {25, 1}};
        s.At(START + 1'001);
        s.At(START + 2'001); // the aura stays: nobody anew
        EXPECT_EQ(s.world.AddedTo(), c.reached);
        for (const cTotemTestWorld::Added& added : s.world.added)
        {
            EXPECT_EQ(added.totemId, TOTEM_ID);
            // A match's totem gives no value of its own.
            EXPECT_EQ(added.value, 0u);
        }
        // The second pulse has nobody new and so sends nothing; a pulse that reaches nobody sends
        // no empty message either.
        ASSERT_EQ(s.world.sent.size(), c.reached.empty() ? 0u : 1u) << "one message of the first pulse";
        if (!c.reached.empty())
        {
            EXPECT_EQ(s.world.sent[0].size(),
                      sizeof(MsgInfluenceApplyListHead) + c.reached.size() * sizeof(InfluenceApplyEntry));
        }
    }
}

TEST(Totem, APvPTotemTellsNoPulseOfMoreThanFiftyMembers)
{
    Scene s;
    s.world.trap.mInfluenceId = AURA;
    ASSERT_TRUE(s.PlacePvP(0, cTotem::PVP_OTHER_TEAM));
    for (std::uint32_t i = 0; i < 60; ++i)
    {
        s.Body(eOBJECTTYPE_PLAYER, 100 + i, static_cast<float>(i));
        // Team 1 is the other team of a totem of side 0, so all 60 are targets, and at offsets up
        // to 59 all stand in the area.
        s.world.teams[100 + i] = 1;
    }
    cLogCapture log;
    s.At(START + 1'001);
    // As with a monster's totem, every member gets the aura and just the message is dropped, with
    // a log line in its place.
    EXPECT_EQ(s.world.added.size(), 60u);
    EXPECT_TRUE(s.world.sent.empty());
    EXPECT_TRUE(log.Has("cTotem::PvPAddInf[0,2] pInfMsg->mTargetCnt(60) > 50, pInfMsg->GetMsgLength(2164) > 14000"));
}
