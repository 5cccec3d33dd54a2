#pragma once
// The flag mode of a death match (channel 102): flags appear in the arena one a
// minute, a member who gathers one carries it to one of his team's hoists, and
// each flag planted there scores a point. Kills only count for the result list;
// a carrier who dies or leaves drops his flag where he stands.
#include <vector>

#include "GameSrv/social/BaseDeathMatch.h"

struct GatheringRegenGroup;

class cDeathMatch2Object final : public cBaseDeathMatch
{
public:
    static constexpr std::uint32_t MODE = 102;
    // At most so many flags and hoists per team: the hoist numbers of the two
    // teams must not meet.
    static constexpr std::size_t SLOTS = 7;

    cDeathMatch2Object(std::uint16_t id, const PvPMapRecord* arena, const PvPBracketRecord& block, std::uint64_t now)
        : cBaseDeathMatch(MODE, id, arena, block, now)
    {
    }
    // The flags on the ground and the hoists still standing leave the world with
    // the match.
    ~cDeathMatch2Object() override;
    cDeathMatch2Object(const cDeathMatch2Object&) = delete;
    cDeathMatch2Object& operator=(const cDeathMatch2Object&) = delete;

    bool StoneHurt(std::uint32_t, std::uint32_t) override { return false; }
    bool StoneDestroyed(std::uint32_t, std::uint32_t, std::uint64_t) override { return false; }
    std::optional<bool> CanGather(std::uint32_t gatheringId, std::uint32_t playerId) const override;
    bool ChangeGatheringState(std::uint32_t gatheringId, std::uint32_t playerId, std::uint64_t now) override;
    bool DropFlagsOf(std::uint32_t playerId, std::uint64_t now) override;
    void AddKillScore(std::uint32_t killerId, std::uint32_t killerTeam, std::uint32_t victimId,
                      std::uint32_t victimTeam, std::uint64_t now) override;

    struct Flag
    {
        std::uint32_t groundId = 0; // the flag's gathering point while it lies on the ground
        std::uint32_t holder = 0;
        std::uint32_t holderTeam = PVP_NOBODY;
        std::uint64_t due = 0; // a new flag's time while one is pending
        bool pending = false;
        std::uint64_t nextPos = ~std::uint64_t{0}; // the next position broadcast
    };
    struct Hoist
    {
        std::uint32_t id = 0; // 0 while used up
        std::uint64_t due = 0;
    };
    const std::vector<Flag>& Flags() const { return mFlags; }
    const std::vector<Hoist>& Hoists(std::uint32_t team) const { return mHoists[team]; }
    std::uint32_t GetFirstCapture() const { return mFirstCapture; }

protected:
    void FightStep(std::uint64_t now) override;
    void DecideWinner(std::uint64_t now) override;
    void MemberLeft(std::uint32_t playerId, std::uint32_t team, std::uint64_t now) override;

private:
    // The first step of the fight places the hoists and schedules the flags.
    void InitFlags(std::uint64_t now);
    // Hoists used up and due again stand anew (all of them the first time).
    void UseHoist(std::uint64_t now);
    void FlagProcess(std::uint64_t now);
    // A flag appears anew at its own point, or a carried one falls where its carrier `fell` stands.
    void RegenFlag(std::size_t flag, const cBaseObject* fell, std::uint64_t now);
    // A carrier who left: the flag falls where he stands, or a new one comes when
    // he is gone.
    void DropFlag(std::size_t flag, std::uint64_t now);
    void EnableNewGen(std::size_t flag, std::uint64_t now);
    // The holder loses the carrier's sign and the flag its holder.
    void Uncarry(Flag& flag);
    void SendFlagInfo(std::size_t flag, bool appeared, std::uint64_t now);
    void SendFlagPos(std::size_t flag, std::uint64_t now);
    const GatheringRegenGroup* Group(std::uint32_t group) const;
    // A flag or hoist point of the group at a place: its gathering id, 0 when it
    // could not be placed. A hoist (of team 0 or 1) shows with its team as its
    // flag, a flag (team PVP_NOBODY) plainly.
    std::uint32_t Place(std::uint32_t gatheringIdx, float x, float y, float direction, float value,
                        std::uint32_t hoistTeam) const;
    std::uint32_t TeamOfMember(std::uint32_t playerId) const;

    std::vector<Flag> mFlags;
    std::array<std::vector<Hoist>, PVP_TEAMS> mHoists;
    std::uint32_t mFirstCapture = PVP_NOBODY;
    bool mPlaced = false;
};
