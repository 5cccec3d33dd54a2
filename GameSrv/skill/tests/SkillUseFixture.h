/*
 * Stands in for the world around a skill use so a test can drive the use step by step and then
 * read back what happened. The world looks objects up by key from a list of raw pointers that the
 * test fills and keeps alive, and stores messages instead of delivering them. The use answers its
 * checks from flags, takes its targets from a list and lets a callback write the hits, counting
 * the calls as they come. State is mostly public, so a test sets it before a step and compares it
 * afterwards.
 */
#pragma once
// A small world for the skill-use tests: objects that count what is done to them, a world that records every
// message, and a use whose checks, costs and result the test decides.
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "GameSrv/protocol/SkillUseProtocol.h"
#include "GameSrv/skill/SkillUses.h"
#include "GameSrv/world/BaseObject.h"

namespace skilluse_test
{
class cObject : public cBaseObject
{
public:
    cObject(std::uint8_t type, std::uint32_t id) : cBaseObject(type) { SetObjectId(id); }
    bool GetStateDie() override { return dead; }
    std::uint16_t GetMapIndex() const override { return map; }
    // Damage is capped at the health left, so the unsigned hp cannot wrap: with 1000 hp a hit of
    // 1200 returns 1000, leaves 0 and sets dead. A test that writes hp directly must set dead
    // itself, since the flag is recomputed only here.
    std::uint32_t HPDamage(ObjectKey, std::uint32_t amount, std::uint8_t*, std::uint8_t send,
                           std::uint32_t deathKind) override
    {
        // Logged before the cap, so a hit that deals 0 to an object already at 0 hp still leaves
        // an entry.
        damageFlags.push_back({send, deathKind});
        const std::uint32_t dealt = amount < hp ? amount : hp;
        hp -= dealt;
        dead = hp == 0;
        return dealt;
    }
    // Adds without a ceiling, so hp can pass GetMaxHP, and dead is left as it was.
    void HPAdd(std::uint32_t amount, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override
    {
        hp += amount;
    }
    void MPDamage(std::uint32_t, std::uint32_t, std::uint32_t amount, std::uint32_t) override { mp -= amount; }
    void MPAdd(std::uint32_t amount, std::uint32_t) override { mp += amount; }
    std::uint32_t GetHP() override { return hp; }
    std::uint32_t GetMP() override { return mp; }
    std::uint32_t GetMaxHP() override { return 1000; }
    std::uint32_t GetMaxMP() override { return 500; }
    void OnHitReaction(std::uint16_t code, cBaseObject&, std::uint32_t value) override
    {
        reactions.push_back({code, value});
    }
    void SetPlace(float x, float y) { SetPosition(x, y); }

    bool dead = false;
    std::uint16_t map = 1;
    std::uint32_t hp = 1000;
    std::uint32_t mp = 500;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> reactions;
    std::vector<std::pair<std::uint8_t, std::uint32_t>> damageFlags; // each hit's send flag and death kind
};

struct Sent
{
    // Read it together with around: the same number is a receiver when around is false and the
    // centre object's id when it is true.
    std::uint32_t to; // the player, or the object the message went around
    bool around;
    bool includeSelf;
    std::vector<std::uint8_t> bytes;
    // The protocol is the second byte of a message; one shorter than two bytes reads as 0.
    std::uint8_t Protocol() const { return bytes.size() > 1 ? bytes[1] : 0; }
    // Copies the smaller of the two sizes into a zeroed record, so a 6-byte message read as a
    // 10-byte T leaves the last 4 bytes zero. T must be trivially copyable.
    template <class T> T As() const
    {
        T record{};
        std::memcpy(&record, bytes.data(), sizeof(T) < bytes.size() ? sizeof(T) : bytes.size());
        return record;
    }
};

class cWorld : public cSkillUseWorld
{
public:
    cBaseObject* Find(const ObjectKey& key) override
    {
        // Object ids are compared within a type, so every key type that counts as a player is
        // first folded into the one type player objects carry.
        const std::uint8_t type = IsPlayerType(key.type) ? static_cast<std::uint8_t>(eOBJECTTYPE_PLAYER) : key.type;
        for (cObject* object : objects)
            if (object->GetObjectType() == type && object->GetObjectId() == key.id)
                return object;
        return nullptr;
    }
    // Everyone sees everyone.
    void PlayersAround(cBaseObject&, std::vector<std::uint32_t>& ids) override
    {
        for (cObject* object : objects)
            if (object->GetObjectType() == eOBJECTTYPE_PLAYER)
                ids.push_back(object->GetObjectId());
    }
    void SendToPlayer(std::uint32_t playerId, const void* payload, std::uint32_t length) override
    {
        Record(playerId, false, false, payload, length);
    }
    void SendToEach(std::span<const std::uint32_t> playerIds, const void* payload, std::uint32_t length) override
    {
        // One entry per receiver, so a message to three players counts as three in Of, while
        // SendAround adds a single entry however many players are near.
        for (const std::uint32_t id : playerIds)
            Record(id, false, false, payload, length);
    }
    void SendAround(cBaseObject& object, const void* payload, std::uint32_t length, bool includeSelf) override
    {
        Record(object.GetObjectId(), true, includeSelf, payload, length);
    }
    void SetIdle(cBaseObject& player, const char*) override { idled.push_back(player.GetObjectId()); }
    bool DuelLastAttack(const ObjectKey&, cBaseObject&, std::uint32_t, std::uint32_t&) override { return false; }
    void OpenUserPortal(cBaseObject&, std::uint32_t) override {}

    // The pointers lead into sent, so they hold only until the next message is recorded; finish
    // reading them before driving the world further.
    std::vector<const Sent*> Of(std::uint8_t protocol) const
    {
        std::vector<const Sent*> found;
        for (const Sent& message : sent)
            if (message.Protocol() == protocol)
                found.push_back(&message);
        return found;
    }

    std::vector<cObject*> objects;
    std::vector<Sent> sent;
    std::vector<std::uint32_t> idled;

private:
    void Record(std::uint32_t to, bool around, bool self, const void* payload, std::uint32_t length)
    {
        const auto* bytes = static_cast<const std::uint8_t*>(payload);
        // The bytes are copied because the payload belongs to the sender and need not outlive the
        // call.
        sent.push_back({to, around, self, std::vector<std::uint8_t>(bytes, bytes + length)});
    }
};

// A use whose slots the test scripts; its result writes the hits the test gives each target.
class cUse : public cBaseSkillObject
{
public:
    struct Setup
    {
        ObjectKey attacker{eOBJECTTYPE_PLAYER, 1};
        std::uint32_t start = 0;
        std::uint32_t cast = 0;
        std::uint32_t hitTime = 0;
        float speed = 1.0f;
        std::uint8_t bullet = 0;
        float bulletSpeed = 0.0f;
        std::uint8_t channel = 0;
        std::uint32_t channelEnd = 0;
        std::uint32_t skillKind = 0;
        const DramaState* drama = nullptr;
    };

    // The release counter is held by reference because the use deletes itself; the test's int must
    // outlive the use.
    cUse(cSkillUses& uses, const Setup& setup, int& released) : cBaseSkillObject(uses), mReleased(released)
    {
        mUniqueIdx = uses.GenerateIdx();
        mAttacker = setup.attacker;
        // Matches the default map of cObject, so the use and its objects start on the same map.
        mMapIdx = 1;
        mStartTick = setup.start;
        mCastTime = setup.cast;
        mHitTime = setup.hitTime;
        mSpeedRate = setup.speed;
        mIsBullet = setup.bullet;
        mBulletSpeed = setup.bulletSpeed;
        mIsChanneling = setup.channel;
        mChannelEndTick = setup.channelEnd;
        mChannelDrama = setup.drama;
        mSkillKind = setup.skillKind;
        mSkillIdx = 201;
        // A cast time of 0 skips the casting state and starts the use waiting for its hit.
        mState = setup.cast != 0 ? SKILL_STATE_CASTING : SKILL_STATE_WAIT_HIT;
        SetDrama(setup.drama);
    }
    // Destroys the use, so it must come from new and no pointer to it may be used afterwards.
    void Release() override
    {
        ++mReleased;
        delete this;
    }
    void SetPoints(float centreX, float centreY, float targetX, float targetY)
    {
        mCenterPos[0] = centreX;
        mCenterPos[1] = centreY;
        mTargetPos[0] = targetX;
        mTargetPos[1] = targetY;
    }
    float CentreX() const { return mCenterPos[0]; }
    std::uint32_t ApplyTick() const { return mApplyTick; }
    std::uint32_t StartTick() const { return mStartTick; }

    bool castOk = true;
    bool costOk = true;
    bool centreOk = true;
    int casts = 0, costs = 0, selects = 0, results = 0;
    std::vector<ObjectKey> targets;                    // chosen by TargetSelect
    std::function<void(SkillTargetInfo&)> writeHits;   // the result for each target
    std::function<void()> onResult;

protected:
    bool CastingObjectCheck(cBaseObject&) override
    {
        // Counted before the answer, so refused checks are included.
        ++casts;
        return castOk;
    }
    bool RequireValue(cBaseObject&) override
    {
        ++costs;
        return costOk;
    }
    // Only reports success or failure; the centre itself stays whatever SetPoints stored.
    bool SetCenterPos() override { return centreOk; }
    void TargetSelect(cBaseObject&) override
    {
        ++selects;
        for (const ObjectKey& key : targets)
            AddTarget(key);
    }
    void ApplyDamage(cBaseObject&) override
    {
        ++results;
        // A die flag of 1 suppresses the written hits, but the result is still counted and
        // onResult still runs.
        if (writeHits && GetDieFlag() != 1)
            for (SkillTargetInfo& target : mTargetList)
                writeHits(target);
        if (onResult)
            onResult();
        // Comes last so that the hits written above, and anything onResult changes, are in place
        // before the hits start.
        StartHits();
    }

private:
    int& mReleased;
};
} // namespace skilluse_test
