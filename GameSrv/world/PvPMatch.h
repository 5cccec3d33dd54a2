#pragma once
// One death match as the PvP manager runs it: created for a level block when the drawn players arrive, stepped every
// frame, told of members who leave, and ended with the event. The matches themselves live on the social floor, which
// installs the factory through which the manager makes them.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class cBaseObject;
struct PvPBracketRecord;

class cPvPMatch
{
public:
    virtual ~cPvPMatch() = default;
    // The match id, also the instance number of its objects and its members' match index.
    virtual std::uint16_t GetId() const = 0;
    // A drawn player placed in a team: 0, else the refusal code.
    virtual std::uint32_t JoinTeam(cBaseObject& player, std::uint64_t now) = 0;
    // A member who left (logout or the save before a move).
    virtual void OutMember(std::uint32_t playerId, std::uint32_t team, std::uint64_t now) = 0;
    // A member killed by another (teams as their members carry them): the mode's scoring, in the fight only.
    virtual void AddKillScore(std::uint32_t killerId, std::uint32_t killerTeam, std::uint32_t victimId,
                              std::uint32_t victimTeam, std::uint64_t now) = 0;
    // A monster that may be one of the match's stones lost hit points (`hp` left) or was destroyed by the killer:
    // false when it is none of them.
    virtual bool StoneHurt(std::uint32_t monsterId, std::uint32_t hp) = 0;
    virtual bool StoneDestroyed(std::uint32_t monsterId, std::uint32_t killerId, std::uint64_t now) = 0;
    // A gathering point that may be one of the match's flags or hoists: whether the player may gather it, none when
    // the point is not the match's (the stone mode has none).
    virtual std::optional<bool> CanGather(std::uint32_t, std::uint32_t) const { return std::nullopt; }
    // The player finished gathering the point: false when it is not the match's.
    virtual bool ChangeGatheringState(std::uint32_t, std::uint32_t, std::uint64_t) { return false; }
    // The player lost the flag carrier's influence by other means than the match's own steps: the flags he holds
    // fall where he stands; false when he holds none (the stone mode has none).
    virtual bool DropFlagsOf(std::uint32_t, std::uint64_t) { return false; }
    // The fight runs: its members may attack the other team.
    virtual bool IsFighting() const = 0;
    // False when the segment crosses one of the match's closed doors.
    virtual bool IsPassable(float x1, float y1, float x2, float y2) const = 0;
    // One frame; true once the match is over and may be deleted.
    virtual bool Process(std::uint64_t now) = 0;
    // The event's end: every member leaves the match.
    virtual void EndAllMembers() = 0;
};

// Makes the match of a channel (101 stones, 102 flags) with its id for a level block; null for another channel.
using PvPMatchFactory = std::function<std::unique_ptr<cPvPMatch>(std::uint16_t channel, std::uint16_t id,
                                                                 const PvPBracketRecord& block, std::uint64_t now)>;
