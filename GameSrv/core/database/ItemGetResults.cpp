// The answers of a take (NM_ITEM 79), of a hand-over (104 to the giver, 105 to the receiver) and of quest items handed
// out (87): the stacks written as stored with their inventory logs, the party told what was taken (NM_PARTY 25) and
// the items of announcement grade 5 to 7 announced to the server. A failed or mismatching answer puts the bag and the
// ground back and closes the connection; a late one is dropped.
#include <cstring>
#include <vector>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/AnsweredPlayer.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/GameSQLDispatch.h"
#include "GameSrv/core/database/ItemAnnounce.h"
#include "GameSrv/core/database/ResultRows.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/db/ItemGetRecords.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/QuestDuties.h"
#include "GameSrv/protocol/ItemPickProtocol.h"
#include "GameSrv/social/PartyManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/Party.h"
#include "GameSrv/world/WorldSend.h"

namespace
{
// The party type of three groups of six: only the taker's group hears of it.
constexpr std::uint32_t PARTY_UNION = 1;

// NM_PARTY 25 to the members in this world but the taker: u32 taker, u16 n, n x u32 item id. `byGroup`: in a
// union only the taker's group of six.
void TellParty(cPlayer& taker, const std::vector<TB_INVENTORY>& records, bool byGroup)
{
    const cPartyManager* parties = PARTYMANAGER;
    const cParty* party = parties != nullptr ? parties->FindParty(&taker) : nullptr;
    const cObjectManager* objects = OBJECTMANAGER;
    if (party == nullptr || objects == nullptr)
        return;
    std::vector<std::uint8_t> message(sizeof(MsgPartyItemGet) + 4 * records.size());
    const MsgPartyItemGet head{{NM_PARTY, NM_PARTY_ITEM_GET}, taker.GetCharacterIdx(),
                               static_cast<std::uint16_t>(records.size())};
    std::memcpy(message.data(), &head, sizeof(head));
    for (std::size_t i = 0; i < records.size(); ++i)
    {
        const auto itemId = static_cast<std::uint32_t>(records[i].itemId);
        std::memcpy(message.data() + sizeof(head) + 4 * i, &itemId, 4);
    }
    const int group = party->GetGroupIndex(taker.GetCharacterIdx());
    party->ForEachMember([&](std::uint32_t, std::uint32_t member) {
        if (member == taker.GetCharacterIdx())
            return;
        if (byGroup && party->GetType() == PARTY_UNION && group >= 0 && party->GetGroupIndex(member) != group)
            return;
        if (const cPlayer* other = objects->GetPlayer(member))
            SendToConnection(other->GetConnectionKey(), message.data(), message.size());
    });
}

// The stacks logged with `reason` and sent behind `head` (a head whose last byte is the record count).
template <class Head>
void SendStored(const GameResult& r, cPlayer& player, const ItemGetAnswer& outcome, const Head& head,
                const char* reason)
{
    std::vector<char> reply(sizeof(head) + outcome.records.size() * sizeof(ItemWireRecord));
    std::memcpy(reply.data(), &head, sizeof(head));
    for (std::size_t i = 0; i < outcome.records.size(); ++i)
    {
        const TB_INVENTORY& row = outcome.records[i];
        r.game.LogWriter().LogInventoryEvent(outcome.added[i] ? INVENTORY_LOG_ADD : INVENTORY_LOG_CHANGE,
                                             player.GetCharacterIdx(), row, "%s", reason);
        ItemWireRecord wire{};
        CopyInventoryRecord(&wire, &row);
        std::memcpy(reply.data() + sizeof(head) + i * sizeof(wire), &wire, sizeof(wire));
    }
    MsgRoot msg;
    if (char* payload = r.game.Sessions().GetMsgRoot(msg, r.connection, head.head.category, head.head.protocol))
    {
        std::memcpy(payload, reply.data(), reply.size());
        r.game.Sessions().SendPacket(msg, static_cast<std::uint32_t>(reply.size()));
    }
}

void ItemGot(const sItemGetRecord& record, const GameResult& r)
{
    ItemGetAnswer outcome;
    cPlayer* player = AnsweredPlayer<ItemGetAnswer>(
        r, outcome, [&](cPlayer& p) { return p.ItemPick().Got(record, r.context.requestResult); });
    if (!player)
        return;
    const MsgItemGetResult head{{NM_ITEM, NM_ITEM_GET_RESULT}, static_cast<std::uint32_t>(outcome.result),
                                static_cast<std::uint8_t>(outcome.records.size())};
    SendStored(r, *player, outcome, head, "GET");
    TellParty(*player, outcome.records, true);
    AnnounceItems(r.game, *player, outcome.records);
}

// On the receiver's connection: the giver hears it is done (104), the receiver gets the stacks (105).
void ItemReceived(const sItemGetPartyGiveRecord& record, const GameResult& r)
{
    ItemGetAnswer outcome;
    cPlayer* player = AnsweredPlayer<ItemGetAnswer>(
        r, outcome, [&](cPlayer& p) { return p.ItemPick().Received(record, r.context.requestResult); });
    if (!player)
        return;
    if (const cPlayer* giver = OBJECTMANAGER->GetPlayer(static_cast<std::uint32_t>(record.giverIdx)))
    {
        const MsgResult done{{NM_ITEM, NM_ITEM_GIVE_RESULT}, 0};
        SendToConnection(giver->GetConnectionKey(), &done, sizeof(done));
    }
    const MsgItemReceived head{{NM_ITEM, NM_ITEM_RECEIVED}, static_cast<std::uint8_t>(outcome.records.size())};
    SendStored(r, *player, outcome, head, "PARTY-GIVE");
    TellParty(*player, outcome.records, false);
    AnnounceItems(r.game, *player, outcome.records);
}

// Quest items handed out by a drop: the stacks as stored (NM_ITEM 87), then the item duties they move.
void QuestItemGot(const sItemGetRecord& record, const GameResult& r)
{
    ItemGetAnswer outcome;
    cPlayer* player = AnsweredPlayer<ItemGetAnswer>(
        r, outcome, [&](cPlayer& p) { return cQuestDuties(p).CbItemGetQuest(record, r.context.requestResult); });
    if (!player)
        return;
    const MsgItemGetResult head{{NM_ITEM, NM_ITEM_QUEST_GOT}, 0, static_cast<std::uint8_t>(outcome.records.size())};
    SendStored(r, *player, outcome, head, "GET_QUEST");
    cQuestDuties(*player).UpdateDutyItem();
}
} // namespace

GAME_RESULTS(gItemGetResults, ConnectionRequest<SQL_GAME_PROCESS_ITEM_GET, ItemGot>(),
             ConnectionRequest<SQL_GAME_PROCESS_ITEM_GET_QUEST, QuestItemGot>(),
             ConnectionRequest<SQL_GAME_PROCESS_ITEM_GET_PARTY_GIVE, ItemReceived>());
