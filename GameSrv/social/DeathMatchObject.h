#pragma once
// The stone mode of a death match (channel 101): kills score, and each team has a marked player to protect whose
// death gives five points.
#include "GameSrv/social/BaseDeathMatch.h"

class cDeathMatchObject final : public cBaseDeathMatch
{
public:
    static constexpr std::uint32_t MODE = 101;

    cDeathMatchObject(std::uint16_t id, const PvPMapRecord* arena, const PvPBracketRecord& block, std::uint64_t now)
        : cBaseDeathMatch(MODE, id, arena, block, now)
    {
    }
    // The stones still standing leave the world with the match.
    ~cDeathMatchObject() override;
    cDeathMatchObject(const cDeathMatchObject&) = delete;
    cDeathMatchObject& operator=(const cDeathMatchObject&) = delete;

    bool StoneHurt(std::uint32_t monsterId, std::uint32_t hp) override;
    bool StoneDestroyed(std::uint32_t monsterId, std::uint32_t killerId, std::uint64_t now) override;
    std::uint32_t GetStone(std::uint32_t team) const { return mStones[team].monsterId; }

    void AddKillScore(std::uint32_t killerId, std::uint32_t killerTeam, std::uint32_t victimId,
                      std::uint32_t victimTeam, std::uint64_t now) override;

protected:
    void FightStep(std::uint64_t now) override;
    void DecideWinner(std::uint64_t now) override;
    void MemberLeft(std::uint32_t playerId, std::uint32_t team, std::uint64_t now) override;

private:
    struct Mark
    {
        std::uint32_t playerId = 0;
        std::uint64_t next = 0;
        std::uint32_t lost = 0;
    };
    // A team whose mark is due gets a new marked player drawn from its living members.
    void ProcessMark(std::uint64_t now);
    void ClearMark(std::uint32_t team, std::uint64_t now);
    // A team without its stone gets it back once due, when the arena has stones.
    void StoneProcess(std::uint64_t now);

    struct Stone
    {
        std::uint32_t monsterId = 0;
        std::uint64_t due = 0; // all bits set while standing
    };
    std::array<Mark, PVP_TEAMS> mMarks;
    std::array<Stone, PVP_TEAMS> mStones;
};

// The PvP manager's maker of matches: channel 101 plays stones, 102 flags.
std::unique_ptr<cPvPMatch> MakeDeathMatch(std::uint16_t channel, std::uint16_t id, const PvPBracketRecord& block,
                                          std::uint64_t now);
