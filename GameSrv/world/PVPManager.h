#pragma once
// PvP death matches and their schedule.
// Not built yet: the schedule, the ready list and the matches. Built: the PvP tables, loaded by Init with the
// checks that a PvP server's own content is there, and the one level bracket of registration.
#include <cstdint>
#include <memory>
#include <string>

#include "common/SingleInstance.h"

class cPvPScript;

// The one level bracket of the PvP schedule (index 0): its phase and the registration's level range.
struct PvPLevelBracket
{
    std::int32_t phase = 0; // 0 to 3
    std::uint32_t phaseDeadline = 0;
    std::uint8_t minLevel = 1;
    std::uint8_t maxLevel = 100;
    std::uint8_t minutesLeft = 0;
    std::uint32_t noticeAccum = 0;
};

class cPVPManager : public cSingleInstance<cPVPManager>
{
public:
    cPVPManager();
    virtual ~cPVPManager();

    // Loads the PvP tables (the start times only on a PvP server); false (the reason in GetLoadError) stops the
    // server's start. A PvP server also needs its channel's arena, a start time and its teams' start entries.
    bool Init(std::uint32_t serverType, std::uint32_t instanceChannel);
    void Release();
    const std::string& GetLoadError() const { return mLoadError; }
    // One world step of the game frame.
    void Process(std::uint32_t frameTime, std::uint32_t accumTime);

    // 0 when the level lies within the registration range, else all bits set.
    std::uint32_t FindLevelBracket(std::uint8_t level) const;
    // The bracket record for index 0; null for any other index.
    const PvPLevelBracket* GetLevelBracket(std::uint32_t index) const;

private:
    // Fails the start with the reason.
    bool Refuse(std::string reason);

    PvPLevelBracket mBracket;
    std::unique_ptr<cPvPScript> mScript;
    std::string mLoadError;
};

#define PVPMANAGER cPVPManager::GetInstance()
