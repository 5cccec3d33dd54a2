#pragma once
// The character's side of the influences it bears (PlayerInfluences.cpp): their standing effects applied again,
// paused and saved, the ones death releases, what the status calculation takes of them, and the influences of the
// game masters' timed events, given and taken back as their calendar times come.
#include <cstdint>
#include <list>
#include <vector>

#include "GameSrv/player/PlayerStatus.h"
#include "GameSrv/services/TimedEvent.h"
#include "GameSrv/world/influence/InfluenceList.h"

class cPlayer;

class cPlayerInfluences
{
public:
    cPlayerInfluences(cPlayer& player, cInfluenceList& list) : mPlayer(player), mInfluenceList(list) {}

    bool IsInfluenceHave(std::uint32_t influenceIdx) const;
    // A buff (debuff) raising the status-plus kind is on the character.
    bool HasBuffKind(std::uint16_t kind) const { return mInfluenceList.HasBuffKind(kind); }
    bool HasDebuffKind(std::uint16_t kind) const { return mInfluenceList.HasDebuffKind(kind); }
    // Loaded: every influence's standing effects are applied again; placed on the grid: the same after every
    // influence's time runs again.
    void InfluenceProcessStart() { ReapplyInfluences(false); }
    void InfluenceProcessRestart() { ReapplyInfluences(true); }
    // A map change: every influence's time stops.
    void InfluenceProcessPause();
    // The status-plus entries of the influences borne, as the status calculation takes them.
    std::vector<StatusPlusAdd> InfluenceStatusAdds() const;
    bool IsInfluenceSaving() const;
    void ReleaseDieInfluence();
    void DeleteDieInfluences(std::uint32_t kind);
    // A hit that does not kill him while he is stunned ends what stunned him (the influences holding kind 554).
    void EndOnHitInfluences();
    // A duel's end: the debuffs the opponent laid on the character end.
    void DuelEndDebuffClear(std::uint32_t opponentIdx);
    // The paid influences' periodic save, when due.
    void SaveCashInfluences(std::uint32_t now);
    // A new character: no influence borne, no timed event, the paid influences' save due at the next check.
    void Reset();

    // The timed events (calendar seconds): at the character's selection every event not yet over waits for its
    // start, as does an event added later; the next frame works the list.
    void InitTimeEventList(const std::list<TimedEvent>& events, std::uint64_t calendar);
    void AddTimeEvent(const TimedEvent& event, std::uint64_t calendar);
    // A deleted event waits no more, and its influence given to the character ends at the next work.
    void DelGMEvent(std::uint32_t eventIdx, std::uint32_t influenceIdx);
    const std::vector<TimedEvent>& GetScheduledEvents() const { return mScheduledEvents; }
    const std::vector<TimedEvent>& GetRunningEvents() const { return mRunningEvents; }
    // The frame's duty, each list worked at most every 3 s while the character is in the world: the influences
    // of events about to end are taken back, those of events that started are given.
    void ProcessInfluenceLists(std::uint32_t now);
    void ProcessInfluenceLists(std::uint32_t now, std::uint64_t calendar);

private:
    void ReapplyInfluences(bool restartTime);
    void EndRunningEvents(std::uint64_t calendar);
    void StartScheduledEvents(std::uint64_t calendar);
    // The running events of an influence that ended wait again for their work.
    void RescheduleEvents(std::uint32_t influenceIdx);

    cPlayer& mPlayer;
    cInfluenceList& mInfluenceList;
    // Before this time the paid influences' periodic save is not due (the saves' answer at the last check).
    std::uint32_t mNextCashInfluenceCheck = 0;
    // Events waiting for their start, and events whose influence the character was given.
    std::vector<TimedEvent> mScheduledEvents;
    std::vector<TimedEvent> mRunningEvents;
    std::uint32_t mNextScheduledWork = 0;
    std::uint32_t mNextRunningWork = 0;
    // New events are worked in the next frame, whatever the due time.
    bool mScheduledWorkNext = false;
};
