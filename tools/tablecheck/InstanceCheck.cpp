/*
 * Checks the content that the instanced channels need and folds it all into one TableResult.
 * CheckInstances walks the channel numbers, loads each mapped channel's monsters, NPCs and
 * gathering groups, and then looks up the arena and team starts or the entry position. After that
 * loop come the opening hours and the channel numbers, doors and portals that NPC functions and
 * monster modes refer to. All lookups go through one cInstanceResult, so a failure doesn't stop
 * the later checks, but only the first one is reported.
 */
#include "tools/tablecheck/InstanceCheck.h"

#include <string>

#include "GameSrv/data/GatheringScript.h"
#include "GameSrv/data/ModeAgent.h"
#include "GameSrv/data/MonsterTable.h"
#include "GameSrv/data/NPCScript.h"
#include "GameSrv/data/PvPScript.h"
#include "GameSrv/data/StageScript.h"
#include "GameSrv/data/ThemeTimeScript.h"
#include "common/net/ServerMessages.h"
#include "tools/tablecheck/NavigationCheck.h"

namespace
{
// Inclusive upper end of the channel loop. A channel numbered above it would be passed over
// silently.
constexpr uint32_t kHighestInstanceChannel = 501;
constexpr int32_t kWaveChannel = 701;

// Keeps the first failure; counts what was checked.
class cInstanceResult
{
public:
    // The argument `what` is built by the caller even when the check passes, so its text must be
    // valid to compute in both cases. The count rises for passes and failures alike.
    void Expect(bool found, const std::string& what)
    {
        ++mResult.mCount;
        if (!found && mResult.mError.empty())
            mResult.mError = what;
    }
    TableResult Finish()
    {
        // Success is judged by the empty error text alone, so an Expect that fails with an empty
        // `what` would pass unnoticed.
        mResult.mLoaded = mResult.mError.empty();
        return mResult;
    }

private:
    TableResult mResult;
};
} // namespace

TableResult CheckInstances(const cStageScript& stages, cNPCScript& npcs, cGatheringScript& gatherings,
                           cMonsterTable* monsters)
{
    cInstanceResult check;
    // The loop over monster scripts at the end dereferences this pointer, so a null one ends the
    // check here with a count of 1.
    if (monsters == nullptr)
    {
        check.Expect(false, "the monster tables are not loaded");
        return check.Finish();
    }
    for (uint32_t channel = 1; channel <= kHighestInstanceChannel; ++channel)
    {
        if (!IsInstanceChannel(channel) || stages.GetMapData(channel, 0) == nullptr)
            continue;
        const std::string name = "channel " + std::to_string(channel);
        // As the channel's world server loads them: its map's tables, each a group of its own.
        // A table of the channel's own: the shared one keeps the field maps' zone 0.
        cMonsterTable channelMonsters;
        // LoadZone runs only after LoadAll has succeeded. The channel number doubles as the map
        // number, and the cast keeps its value because the loop stops at 501.
        const bool monstersLoaded =
            channelMonsters.LoadAll() && channelMonsters.LoadZone(static_cast<uint16_t>(channel), 0);
        check.Expect(monstersLoaded, name + ": monster regeneration: " + channelMonsters.GetLoadError());
        if (monstersLoaded)
        {
            // Uses the channel's own monsters, not the shared table. The shared NPC table doesn't
            // yet hold what LoadRegen adds for this channel below. The whole navigation check
            // counts as a single check here, since its own mCount is not added.
            const TableResult placed = CheckNavigation(stages, npcs, &channelMonsters, channel);
            check.Expect(placed.mLoaded, name + ": " + placed.mError);
        }
        const bool npcsLoaded = npcs.LoadRegen(channel, 0);
        check.Expect(npcsLoaded, name + ": NPC placements: " + npcs.GetLoadError());
        const bool gatheringsLoaded = gatherings.LoadRegen(channel, 0);
        check.Expect(gatheringsLoaded, name + ": gathering groups: " + gatherings.GetLoadError());
        if (channel == 101 || channel == 102)
        {
            cPvPScript pvp;
            const bool pvpLoaded = pvp.Load(cPvPScript::kPvPServer, static_cast<uint16_t>(channel));
            check.Expect(pvpLoaded, name + ": PvP tables: " + pvp.GetLoadError());
            // These lookups run even when the load above failed. That failure was recorded first,
            // so it stays the reported reason.
            check.Expect(pvp.GetPvPMap(channel) != nullptr, name + ": pvp_map has no arena of the channel");
            check.Expect(!pvp.GetTimes().empty(), name + ": pvp_time has no start time of the channel");
            // Both teams, 0 and 1, need a start position that the stage table can resolve.
            for (uint32_t team = 0; team < 2; ++team)
            {
                const uint32_t start = cPvPScript::TeamStartPos(channel, team);
                check.Expect(stages.FindMapChangePos(start) != nullptr,
                             name + ": no team start " + std::to_string(start));
            }
        }
        else
            check.Expect(stages.FindMapChangePos(ThemeEntryPos(channel)) != nullptr,
                         name + ": no entry " + std::to_string(ThemeEntryPos(channel)));
    }
    cThemeTimeScript hours;
    const bool hoursLoaded = hours.Load();
    check.Expect(hoursLoaded, "opening hours: " + hours.GetLoadError());
    for (const auto& [number, function] : npcs.GetNpcFuncMap())
    {
        // Theme 0 passes without naming a channel. Otherwise the range is inclusive: 200 and 203
        // pass, 199 and 204 fail.
        check.Expect(function->mTheme == 0 || (function->mTheme >= 200 && function->mTheme <= 203),
                     "npc_telling " + std::to_string(number) + " names theme " + std::to_string(function->mTheme) +
                         ", not a theme channel (200 to 203)");
        check.Expect(function->mWave == 0 || function->mWave == kWaveChannel,
                     "npc_telling " + std::to_string(number) + " names wave " + std::to_string(function->mWave) +
                         ", not the wave channel 701");
    }
    // Back to the caller's monster table: the per-channel tables were destroyed at the end of each
    // loop pass.
    for (const auto& [id, monster] : monsters->GetMonsterScriptMap())
    {
        // A monster without a mode agent has no doors or portals to verify and adds nothing to the
        // count.
        const cModeAgent* modes = monsters->GetModeAgent(id);
        if (modes == nullptr)
            continue;
        for (uint32_t door : modes->GetDoorList())
            check.Expect(stages.GetDoorPos(door) != nullptr,
                         "door " + std::to_string(door) + " of monster " + std::to_string(id) + "'s modes names nothing");
        for (uint32_t portal : modes->GetPortalList())
            check.Expect(stages.FindMapChangePos(portal) != nullptr, "portal " + std::to_string(portal) +
                                                                         " of monster " + std::to_string(id) +
                                                                         "'s modes names nothing");
    }
    return check.Finish();
}
