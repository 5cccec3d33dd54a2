#pragma once
// A character's gathering at gathering points (NM_GATHERING 2 and 5): whether he may start at a point, his stop,
// and the end when the point is used up, the first to finish taking the point's yield (money, the items as a
// ground item he picks at once, the quest items his quests want, the point's influence).
#include <cstdint>

#include "GameSrv/protocol/GatheringProtocol.h"

class cGathering;
class cPlayer;

class cPlayerGathering
{
public:
    explicit cPlayerGathering(cPlayer& player) : mPlayer(player) {}

    // Starts gathering at the point, to complete at `clock` + the kind's gathering time: Done (he is among the
    // point's gatherers and in GATHERING), or the first refusal. The caller answers and tells those around.
    eGatheringResult Start(cGathering& point, std::uint32_t clock);
    // His own stop: back to idle, out of the point's gatherers, NM_GATHERING 6 to him and 7 around the point.
    // Nothing when the point he gathers at is gone.
    void Cancel();
    // The point is used up: see cPlayerPort::EndGathering.
    bool End(const cGathering& point, bool won);

private:
    eGatheringResult Check(const cGathering& point);
    bool HasMakeSkill(std::uint8_t kind, std::uint16_t level, bool& levelMet) const;
    void TakeYield(const cGathering& point);
    // The point's quest items for his quests that want them.
    void TakeQuestItems(const cGathering& point);
    void PayMoney(const cGathering& point);

    cPlayer& mPlayer;
};
