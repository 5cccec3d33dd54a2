#pragma once
// The character's side of the influences it bears (PlayerInfluences.cpp): their standing effects applied again,
// paused and saved, the ones death releases, and what the status calculation takes of them.
#include <cstdint>
#include <vector>

#include "GameSrv/player/PlayerStatus.h"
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
    // The paid influences' periodic save, when due.
    void SaveCashInfluences(std::uint32_t now);
    // A new character: no influence borne, the paid influences' save due at the next check.
    void Reset();

private:
    void ReapplyInfluences(bool restartTime);

    cPlayer& mPlayer;
    cInfluenceList& mInfluenceList;
    // Before this time the paid influences' periodic save is not due (the saves' answer at the last check).
    std::uint32_t mNextCashInfluenceCheck = 0;
};
