#pragma once
// What clients are told of a character: its own full record and detail record, the appear record and state
// notices each new viewer receives through the grid, and the leave notice; what it shows new viewers (the stall
// title and tarot text) and a game master's hiding and speed (PlayerSight.cpp).
#include <cstdint>
#include <span>

#include "GameSrv/protocol/PlayerProtocol.h"

class cPlayer;
class cBaseObject;

inline constexpr std::uint32_t BOARD_TEXT_UNITS = 51;

class cPlayerSight
{
public:
    explicit cPlayerSight(cPlayer& player) : mPlayer(&player) {}
    // A new character: no speed level, no board texts (the hiding stays as a game master set it).
    void Reset();

    // The character record with the own-record tail, to the character.
    void SendCharacterInfo(std::uint8_t category, std::uint8_t protocol, std::uint32_t connectionKey,
                           std::uint8_t serverType, std::uint8_t uncappedLevel);
    void SendCharacterDetail();
    // The appear record and what a viewer must know of the character's state, to each new viewer: each record built
    // once for them all.
    void SendGameIn(std::span<const cBaseObject* const> viewers, std::uint8_t category, std::uint8_t protocol);
    void SendGameOut(const cBaseObject& viewer, std::uint8_t category, std::uint8_t protocol);
    // The records themselves (also for the tests and the test kit).
    void BuildCharacterInfo(MsgPlayerInfo& out, std::uint8_t category, std::uint8_t protocol,
                            std::uint8_t serverType, std::uint8_t uncappedLevel);
    void BuildAppear(MsgPlayerInfo& out, std::uint8_t protocol);
    void BuildDetail(MsgPlayerDetail& out) const;
    bool IsGMHide() const { return mGMHide; }
    void SetGMHide(bool hide) { mGMHide = hide; }
    // A game master's speed level: 0 to 5 is stored and the status recomputed; anything else is ignored.
    void SetGMSpeed(std::uint32_t level);
    std::uint32_t GetGMSpeed() const { return mGMSpeedLevel; }
    // The stall title and tarot text new viewers are shown.
    void SetStallTitle(const char16_t* title);
    const char16_t (&GetStallTitle() const)[BOARD_TEXT_UNITS] { return mStallTitle; }
    void SetTarotText(const char16_t* text);

private:
    cPlayer* mPlayer;
    bool mGMHide = false;
    std::uint32_t mGMSpeedLevel = 0;
    char16_t mStallTitle[BOARD_TEXT_UNITS] = {};
    char16_t mTarotText[BOARD_TEXT_UNITS] = {};
};
