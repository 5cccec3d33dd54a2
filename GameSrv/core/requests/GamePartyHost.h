#pragma once
// The party manager's view of the world server: the characters in the object manager, their connections, the link
// to the other channels and the game database's party insert.
#include "GameSrv/social/PartyManager.h"

class cGameProcess;

// Bit 14 of the option word: party invitations are refused.
inline constexpr std::uint32_t OPTION_REFUSE_PARTY = 1u << 14;

class cGamePartyHost : public cPartyHost
{
public:
    explicit cGamePartyHost(cGameProcess& game) : mGame(game) {}

    std::uint64_t Now() override;
    std::uint32_t ServerKind() override;
    bool Describe(std::uint32_t characterIdx, PartyUserInfo* record, PartyCandidate* candidate) override;
    std::uint32_t FindByName(const std::u16string& name) override;
    void SetBusy(std::uint32_t characterIdx, bool busy) override;
    bool InSight(std::uint32_t a, std::uint32_t b) override;
    void SendVitals(std::uint32_t to, std::uint32_t about) override;
    void Send(std::uint32_t characterIdx, const void* payload, std::size_t length) override;
    void Mirror(const void* body, std::size_t length) override;
    bool PostPartyInsert(std::uint8_t kind, const PartyUserInfo& leader, const PartyUserInfo& member) override;
    void ShowPartyIndex(std::uint32_t characterIdx, std::uint32_t partyIdx) override;
    bool PostMatch(std::uint32_t characterIdx, const sPartyMatchInsertRecord& record) override;
    bool PostMatch(std::uint32_t characterIdx, const sPartyMatchLeaderRecord& record) override;
    bool PostMatch(std::uint32_t characterIdx, const sPartyMatchPartyRecord& record) override;
    bool PostMatch(std::uint32_t characterIdx, const sPartyMatchInfoRecord& record) override;
    bool PostMatch(std::uint32_t characterIdx, const sPartyMatchSelectRecord& record) override;
    bool PostMatch(std::uint32_t characterIdx, const sPartyMatchSearchRecord& record) override;
    bool PostMatchDelete(std::uint32_t characterIdx, bool automatic) override;

private:
    // Posts the code's record for the character's connection; false for one not connected here.
    template <std::uint32_t Code>
    bool PostFor(std::uint32_t characterIdx, const SQLRecord<Code>& record);

    cGameProcess& mGame;
};
