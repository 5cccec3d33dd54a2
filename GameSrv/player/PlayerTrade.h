#pragma once
// The trades between characters in the world: the stall's requests and what the world sees of it
// (PlayerStallWorld.cpp), and the item exchange's partner, reach and cancellation (PlayerExchange.cpp). The
// trades' own bookkeeping is the stall's and the exchange's (PlayerStall.h, ItemExchange.h).
#include <cstdint>

#include "GameSrv/player/PlayerStall.h"

class cPlayer;
class cSQLPort;

class cPlayerTrade
{
public:
    explicit cPlayerTrade(cPlayer& player) : mPlayer(player) {}

    // ---- The stall ----
    // The requests: Done when answered, else the refusal to answer.
    eStallResult StallOpen(const char16_t* title);
    eStallResult StallClose();
    eStallResult StallTitle(const char16_t* title);
    eStallResult StallItemAdd(std::uint16_t slot, std::uint32_t price);
    eStallResult StallItemDel(std::uint16_t slot);
    eStallResult StallItemHold(std::uint16_t slot);
    eStallResult StallVisit(std::uint8_t objectType, std::uint32_t ownerId);
    eStallResult StallLeave();
    // A visitor's purchase; answered from the request's answer.
    eStallResult StallSell(std::uint16_t slot, std::uint16_t count, cSQLPort& posts);
    // An owner's change told to every visitor still in the world; the others are dropped from the list.
    void SendStallVisitors(const StallChange& change);
    // The owner's stall closed: its visitors sent away (NM_ITEM 67 with 2), its entries freed, the others around
    // told (NM_ITEM 50). A visitor leaves the stall it visits.
    void CloseStall();
    void LeaveStall();

    // ---- The item exchange ----
    // The exchange's partner in the world, or none.
    cPlayer* ExchangePartner() const;
    // An exchange asked of this character is withdrawn: the asker is told (NM_ITEM 30 with 4).
    void CancelExchangeAsk();
    void CancelItemExchange(std::uint8_t notifySelf);
    // Both on one map and within the exchange's contact distance of each other.
    bool WithinExchangeReach(cPlayer& other);
    // The frame's check: an exchange whose partner went out of reach is cancelled.
    void CheckExchangeDistance();

private:
    // The busy time, the state and the sub-state allow opening or visiting a stall.
    bool CanStartStall() const;

    cPlayer& mPlayer;
};
