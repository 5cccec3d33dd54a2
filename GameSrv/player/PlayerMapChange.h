#pragma once
// The ways a character leaves its map: portals (of the stage script and of other players), quests, the tutorial's
// exit, game-master moves, the PvP room and the map-change items (PlayerMapChange.cpp, PlayerItemMapChange.cpp,
// PlayerUserPortal.cpp). Each checks the shared gates, then either leaves a pending change that the per-connection
// pass completes (field servers) or, on theme servers, moves the character at once.
#include <cstdint>

#include "GameSrv/protocol/UserPortalProtocol.h"

class cPlayer;

// The pending map change: where the character goes and the way it faces there.
struct MapChangeTarget
{
    std::uint16_t map;
    float x;
    float y;
    float direction;
};

// A map and a point on it.
struct MapPoint
{
    std::uint16_t map;
    float x;
    float y;
};

class cPlayerMapChange
{
public:
    explicit cPlayerMapChange(cPlayer& player) : mPlayer(player) {}

    // A map change waits for the per-connection pass (or, on an instanced server, was applied at once).
    bool IsMapChange() const { return mMapChange != 0; }
    const MapChangeTarget& GetMapChangeTarget() const;
    // Through a portal of the stage script (NM_PLAYER 8): false when refused.
    bool MapChange(std::uint32_t portalIdx);
    bool QuestMapChange(std::uint32_t positionIdx);
    bool MapChangeByTutorial(std::uint32_t positionIdx);
    bool GMMapChangeByTutorial(std::uint16_t map, float x, float y);
    bool CheatMapChange(std::uint16_t map, float x, float y);
    bool InDunMapChange(std::uint32_t room, std::uint16_t map, float x, float y);
    // Through another player's portal (NM_USERPORTAL 2): Done, or why not.
    eUserPortalResult ItemMapChange(std::uint32_t portalObjectId);
    // A cash item's move to a chosen point (the item's skill acts in ATTACK): false when refused. The item record's
    // cool time is given back once the move is taken.
    bool CashItemMapChange(std::uint16_t map, float x, float y, std::uint32_t itemRecord);
    // Whether a map-change item's move to the stage position may be made now (before its skill is accepted).
    bool IsItemMapChange(std::uint32_t positionIdx) const;
    // A map-change item's skill takes effect (in ATTACK): to the stage position, one unit of the item record's
    // kind used up; false when refused, with nothing used.
    bool ItemMapChange(std::uint32_t positionIdx, std::uint32_t itemRecord);
    // The pass completes the pending change: the target becomes map, position, destination and facing.
    void ApplyMapChangePosition();
    void ClearMapChange() { mMapChange = 0; }
    // The stance byte back to 0 without telling anyone (a new map's viewers see the character afresh).
    void ResetStance();
    // Back to IDLE with sub-state 0 after a refused or completed change.
    void EndMapChangeState();
    void SetMapChangeTarget(const MapChangeTarget& target) { mMapChangeTarget = target; }
    // A new character: no change pending or targeted, no instanced or theme room (the return position and the
    // user portal stay).
    void ResetForCharacter();

    // ---- Instanced rooms ----
    // The theme room and kind assigned to the connection.
    void SetThemeRoom(std::uint32_t roomIdx, std::uint8_t kind);
    std::uint8_t GetThemeKind() const { return mThemeKind; }
    // The instanced room: while set, saves keep the return position (or, in the tutorial, the shown map).
    void SetInstancedMode(bool in, std::uint16_t shownMap);
    // A character arriving in an instance (a theme room, a death match) stands on the instance number as its map,
    // so that the grid shows it only to those of the same instance, while the server map is the one shown.
    void EnterInstance(std::uint16_t instance, std::uint16_t shownMap, float x, float y);
    void SetReturnPosition(std::uint16_t map, float x, float y);
    MapPoint GetReturnPosition() const { return {mReturnMap, mReturnX, mReturnY}; }
    bool IsInstancedMode() const { return mInstancedMode; }
    // The shown map while in an instanced room, else the current map; 501 is the tutorial map.
    std::uint16_t GetFriendMapIndex() const;
    bool IsTutorialMap() const { return GetFriendMapIndex() == 501; }
    // The portal the character opened last (0 none); opening another closes it (PlayerUserPortal.cpp).
    void SetUserPortal(std::uint32_t portal);
    std::uint32_t GetUserPortal() const { return mUserPortal; }

private:
    // The gates every way shares: no change pending, no request rejection and (where `trial`) no trial.
    bool MapChangeGatesOpen(bool trial) const;
    // IDLE, MOVE, SITDOWN or ITEMPICK.
    bool IsMapChangeState() const;
    // A spread radius above 5 moves the point at random (five tries) to one where a character may stand.
    MapChangeTarget SpreadTarget(const MapChangeTarget& target, float radius) const;
    // The pending change for the pass; `stopState13`: the portal, quest and tutorial ways hold sub-state 13.
    void CompleteMapChange(const MapChangeTarget& target, bool stopState13);
    // Instanced servers: the character moves at once, out of its room, the target becomes its return position.
    void MoveAtOnce(const MapChangeTarget& target);
    // A talk with an NPC ends (window closed, NM_NPC 52) before a quest or tutorial move.
    void EndNpcTalkForMapChange();
    bool CanStandAt(std::uint16_t map, float x, float y) const;
    // The change waits for the pass, which is told of it.
    void SetMapChangePending();

    cPlayer& mPlayer;
    std::uint8_t mMapChange = 0;
    MapChangeTarget mMapChangeTarget{};
    bool mInstancedMode = false;
    std::uint16_t mReturnMap = 0;
    float mReturnX = 0.0f;
    float mReturnY = 0.0f;
    std::uint16_t mShownMap = 0;
    std::uint32_t mThemeRoomIdx = 0;
    std::uint8_t mThemeKind = 0;
    std::uint32_t mUserPortal = 0;
};
