#pragma once
// The spawning state of one zone: regeneration groups with their members, switches that spawn one group at a time
// (kept in step with the other channels of the server), families of monsters that move and fight together, and
// the respawn timers of gathering groups. Every due time is on the 64-bit game clock.
#include <cstdint>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

struct sRegenGroup;

// One placement of a group: waiting for its respawn time, or standing for its living monster.
struct RegenMember
{
    std::uint32_t monsterId = 0; // 0 while no living monster stands for the member
    std::uint32_t regenId = 0;
    std::uint64_t respawnTime = 0; // 0: no respawn of its own
    std::uint8_t waiting = 1;
};

struct RegenGroupState
{
    const sRegenGroup* record = nullptr;
    std::uint8_t active = 0;
    std::uint32_t groupId = 0;
    std::uint8_t countdown = 0;
    std::uint64_t groupRespawnTime = 0;
    std::uint32_t aliveCount = 0;
    std::vector<std::unique_ptr<RegenMember>> members;
};

struct RegenSwitchState
{
    std::uint32_t switchId = 0;
    std::uint32_t currentGroup = 0; // 0 none
    std::uint64_t nextSpawnTime = 0;
    std::uint8_t spawned = 0;
    std::uint8_t noticeSent = 0;
    std::uint64_t nextAnnounceTime = 0;
    const std::vector<std::uint32_t>* groups = nullptr;
};

struct RegenGatherGroup
{
    std::uint32_t key = 0;
    std::uint64_t respawnTime = 0;
    std::uint8_t waiting = 0;
};

using RegenGroupMap = std::unordered_map<std::uint32_t, RegenGroupState>;
// Family id -> the regen ids of its members, in ascending order (the first living member leads).
using FamilyMap = std::unordered_map<std::uint32_t, std::set<std::uint32_t>>;
using RegenSwitchStateMap = std::unordered_map<std::uint32_t, RegenSwitchState>;
using RegenGatherGroupMap = std::unordered_map<std::uint32_t, RegenGatherGroup>;
// Regen id -> id of the living monster spawned from it (0 when none).
using RegenSearchMap = std::unordered_map<std::uint32_t, std::uint32_t>;

// Percent of a group's members alive, counted against the record's member list.
std::uint32_t PercentAlive(const RegenGroupState& group);
