#include "GameSrv/core/requests/GamePartyHost.h"

#include <algorithm>
#include <cstring>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/link/GameSender.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/core/session/SessionHost.h"
#include "GameSrv/db/PartyRecords.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/ObjectManager.h"
#include "common/Clock.h"

namespace
{
cPlayer* Find(std::uint32_t characterIdx)
{
    return OBJECTMANAGER != nullptr && characterIdx != 0 ? OBJECTMANAGER->GetPlayer(characterIdx) : nullptr;
}
} // namespace

std::uint64_t cGamePartyHost::Now()
{
    return TickMs();
}

std::uint32_t cGamePartyHost::ServerKind()
{
    return mGame.GetServerType() == _E_ST_ID_PVP_     ? PARTY_SERVER_PVP
           : mGame.GetServerType() == _E_ST_ID_THEME_ ? PARTY_SERVER_THEME
                                                      : 0;
}

bool cGamePartyHost::Describe(std::uint32_t characterIdx, PartyUserInfo* record, PartyCandidate* candidate)
{
    cPlayer* player = Find(characterIdx);
    if (player == nullptr)
        return false;
    if (record != nullptr)
    {
        *record = {};
        record->characterIdx = characterIdx;
        std::memcpy(record->name, player->Talk().GetName(), (PARTY_NAME_UNITS - 1) * sizeof(char16_t));
        record->level = player->GetLevel();
        record->job = static_cast<std::uint16_t>(player->GetCharacterRecord().job);
        record->map = player->GetMapIndex();
        record->channelNo = mGame.GetChannelNo();
        record->x = player->GetX();
        record->y = player->GetY();
        record->hp = player->GetHP();
        record->maxHp = player->GetMaxHP();
        record->mp = player->GetMP();
        record->maxMp = player->GetMaxMP();
    }
    if (candidate != nullptr)
        *candidate = {player->IsGameIn(), player->IsRequestRejection(),
                      (player->Talk().GetOption() & OPTION_REFUSE_PARTY) != 0, player->GetMapIndex()};
    return true;
}

std::uint32_t cGamePartyHost::FindByName(const std::u16string& name)
{
    char16_t key[PARTY_NAME_UNITS] = {};
    std::memcpy(key, name.data(), std::min(name.size(), PARTY_NAME_UNITS - 1) * sizeof(char16_t));
    cPlayer* player = OBJECTMANAGER != nullptr ? OBJECTMANAGER->GetPlayerByName(key) : nullptr;
    return player != nullptr ? player->GetCharacterIdx() : 0;
}

void cGamePartyHost::SetBusy(std::uint32_t characterIdx, bool busy)
{
    if (cPlayer* player = Find(characterIdx))
    {
        if (busy)
            player->StartRequestRejection(eREJECTION_PARTY);
        else if (player->GetRequestRejection() == eREJECTION_PARTY)
            player->EndRequestRejection(eREJECTION_PARTY);
    }
}

void cGamePartyHost::Send(std::uint32_t characterIdx, const void* payload, std::size_t length)
{
    if (cPlayer* player = Find(characterIdx))
        mGame.Sessions().SendData(player->GetConnectionKey(), payload, static_cast<std::uint32_t>(length));
}

void cGamePartyHost::Mirror(const void* body, std::size_t length)
{
    if (cGameSender* sender = mGame.Link().LinkSender())
        sender->SendPartySync(mGame.GetOriginId(), body, static_cast<std::uint32_t>(length));
}

bool cGamePartyHost::PostPartyInsert(std::uint8_t kind, const PartyUserInfo& leader, const PartyUserInfo& member)
{
    sPartyInsertRecord record{};
    record.kind = kind;
    record.leader = leader;
    record.member = member;
    return mGame.Post<SQL_GAME_PROCESS_PARTY_INSERT>(record);
}
