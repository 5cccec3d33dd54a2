// The answers of the enhancement (NM_ITEM 16), its reset (NM_PLAYEREXT 17) and the enhanced change (NM_NPC 56): the
// records written as stored with their inventory logs and sent; an enhancement's outcome shown to those in sight,
// and a success to level 9 or 10, or such an item destroyed, announced on every channel of the server. A failed or
// mismatching answer puts the records back and closes the connection; a late one is dropped.
#include <cstring>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/database/AnsweredPlayer.h"
#include "GameSrv/core/database/GameRequestTable.h"
#include "GameSrv/core/database/GameSQLDispatch.h"
#include "GameSrv/core/link/GameSender.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/db/ItemEnhanceRecords.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/QuestDuties.h"
#include "GameSrv/protocol/ChatProtocol.h"
#include "GameSrv/protocol/ItemChangeProtocol.h"
#include "GameSrv/protocol/ItemEnhanceProtocol.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
// Levels above this are announced.
constexpr std::int8_t ENHANCE_ANNOUNCED_ABOVE = 8;

// NM_CHAT 47 here and the inter-server notice to the other channels; a destroyed item goes without a name.
void AnnounceEnhanced(const GameResult& r, const char16_t* name, const TB_INVENTORY& item)
{
    // Zeroed first, because a null name skips the copy below and the notice then carries an empty
    // one.
    MsgItemNotice notice{};
    notice.head = {NM_CHAT, NM_CHAT_ENHANCE_NOTICE};
    // The copy stops one char16_t short of the field, so the zeroed last unit still ends a name
    // that fills it.
    if (name != nullptr)
        std::memcpy(notice.name, name, sizeof(notice.name) - sizeof(char16_t));
    CopyInventoryRecord(&notice.item, &item);
    // This channel is served directly and the others through the link. The two are tested
    // separately, so a missing link sender doesn't keep the notice from the players here.
    if (const cObjectManager* objects = OBJECTMANAGER)
        objects->SendNotice(&notice, sizeof(notice));
    if (cGameSender* sender = r.game.Link().LinkSender())
        sender->SendEnhanceNotice(r.game.GetOriginId(), notice.name, &notice.item);
}

// AnsweredPlayer runs the lambda, in which Enhanced checks the stored record and fills the
// outcome; a null player means there is nothing left to do here. After that come the logs and
// notices, the reply to the player, and Finish last. Record 0 is the enhanced item and the records
// from 1 on are what the attempt used.
void ItemEnhanced(const sInventoryEnhancedRecord& record, const GameResult& r)
{
    EnhanceAnswer outcome;
    cPlayer* player = AnsweredPlayer<EnhanceAnswer>(
        r, outcome, [&](cPlayer& p) { return p.Enhance().Enhanced(record, r.context.requestResult); });
    if (!player)
        return;
    const std::uint32_t characterIdx = player->GetCharacterIdx();
    cGameLogWriter& logs = r.game.LogWriter();
    const TB_INVENTORY& item = outcome.records[0];
    switch (outcome.outcome)
    {
    case eEnhanceOutcome::Success:
        logs.LogInventoryEvent(INVENTORY_LOG_CHANGE, characterIdx, item, "ENHANCED SUCCESS");
        // value16 is the level after the success: 9 is above 8 and announced, 8 is not.
        if (item.value16 > ENHANCE_ANNOUNCED_ABOVE)
            AnnounceEnhanced(r, player->Character().GetCharacterRecord().name, item);
        // Of the outcomes only a success counts for the tutorial duty.
        cQuestDuties(*player).UpdateDutyTutorialWork(QUEST_DUTY_ENHANCE);
        break;
    case eEnhanceOutcome::Down:
        logs.LogInventoryEvent(INVENTORY_LOG_CHANGE, characterIdx, item, "ENHANCED DOWN");
        break;
    // The log, the level test and the notice all use outcome.before, the item as it stood ahead of
    // its destruction, and not record 0. An item that was at level 9 is therefore announced, one
    // at 8 is only logged.
    case eEnhanceOutcome::Destroyed:
        logs.LogInventoryEvent(INVENTORY_LOG_DELETE, characterIdx, outcome.before, "ENHANCED DESTRUCT");
        if (outcome.before.value16 > ENHANCE_ANNOUNCED_ABOVE)
            AnnounceEnhanced(r, nullptr, outcome.before);
        break;
    // Every outcome not named above is logged as a failure, still as a change of the item's row.
    default: logs.LogInventoryEvent(INVENTORY_LOG_CHANGE, characterIdx, item, "ENHANCED FAIL"); break;
    }
    // Starts at 1 because the switch has already logged record 0. A used row with useMark 1 is
    // gone and logged as deleted; otherwise the stack remains and is logged as changed.
    for (std::size_t i = 1; i < outcome.records.size(); ++i)
    {
        const TB_INVENTORY& used = outcome.records[i];
        logs.LogInventoryEvent(used.useMark == 1 ? INVENTORY_LOG_DELETE : INVENTORY_LOG_CHANGE, characterIdx, used,
                               "USED ENHANCED");
    }
    // The count includes the item itself: an item with two used stacks gives 3, and the payload is
    // the head followed by three wire records.
    const MsgItemRecords head{{NM_ITEM, NM_ITEM_ENHANCE_DONE}, 0, static_cast<std::uint32_t>(outcome.records.size())};
    MsgRoot msg;
    // Without a message buffer only the reply is skipped; the logs are already written and Finish
    // below still runs.
    if (char* payload = r.game.Sessions().GetMsgRoot(msg, r.connection, NM_ITEM, NM_ITEM_ENHANCE_DONE))
    {
        std::memcpy(payload, &head, sizeof(head));
        for (std::size_t i = 0; i < outcome.records.size(); ++i)
        {
            ItemWireRecord wire{};
            CopyInventoryRecord(&wire, &outcome.records[i]);
            std::memcpy(payload + sizeof(head) + i * sizeof(wire), &wire, sizeof(wire));
        }
        r.game.Sessions().SendPacket(msg, static_cast<std::uint32_t>(sizeof(head) +
                                                                     outcome.records.size() * sizeof(ItemWireRecord)));
    }
    // Kept outside the reply's block so that the enhancement is closed with its outcome whether or
    // not the reply could be sent.
    player->Enhance().Finish(outcome.outcome);
}

// NM_PLAYEREXT 17 or NM_NPC 56: u32 0 and the item's record.
void SendEnhancedItem(const GameResult& r, std::uint8_t category, std::uint8_t protocol, const TB_INVENTORY& item)
{
    // Value-initialised, so the u32 between head and item goes out as 0 without being set.
    MsgEnhancedItem answer{};
    answer.head = {category, protocol};
    CopyInventoryRecord(&answer.item, &item);
    MsgRoot msg;
    if (char* payload = r.game.Sessions().GetMsgRoot(msg, r.connection, category, protocol))
    {
        std::memcpy(payload, &answer, sizeof(answer));
        r.game.Sessions().SendPacket(msg, sizeof(answer));
    }
}

// A reset answers with a single item, so only record 0 is logged and sent, and neither a notice
// nor Finish follows as it does after an enhancement.
void ItemEnhancedReset(const sInventoryEnhancedResetRecord& record, const GameResult& r)
{
    EnhanceAnswer outcome;
    cPlayer* player = AnsweredPlayer<EnhanceAnswer>(
        r, outcome, [&](cPlayer& p) { return p.Enhance().WasReset(record, r.context.requestResult); });
    if (!player)
        return;
    r.game.LogWriter().LogInventoryEvent(INVENTORY_LOG_CHANGE, player->GetCharacterIdx(), outcome.records[0],
                                         "ENHANCED RESET");
    SendEnhancedItem(r, NM_PLAYEREXT, NM_PLAYEREXT_ENHANCED_RESET_RESULT, outcome.records[0]);
}

// Same course as the reset, but checked by Changed and answered under the NM_NPC category.
void ItemEnhancedChanged(const sInventoryEnhancedChangeRecord& record, const GameResult& r)
{
    EnhanceAnswer outcome;
    cPlayer* player = AnsweredPlayer<EnhanceAnswer>(
        r, outcome, [&](cPlayer& p) { return p.Enhance().Changed(record, r.context.requestResult); });
    if (!player)
        return;
    r.game.LogWriter().LogInventoryEvent(INVENTORY_LOG_CHANGE, player->GetCharacterIdx(), outcome.records[0],
                                         "ENHANCED CHANGE");
    SendEnhancedItem(r, NM_NPC, NM_NPC_ENHANCED_CHANGE_RESULT, outcome.records[0]);
}
} // namespace

// Ties each SQL request to the handler that takes its record type; a new request of this kind
// needs its own entry here to reach a handler in this table.
GAME_RESULTS(gItemEnhanceResults, ConnectionRequest<SQL_GAME_PROCESS_INVENTORY_ENHANCED, ItemEnhanced>(),
             ConnectionRequest<SQL_GAME_PROCESS_INVENTORY_ENHANCED_RESET, ItemEnhancedReset>(),
             ConnectionRequest<SQL_GAME_PROCESS_INVENTORY_ENHANCED_CHANGE, ItemEnhancedChanged>());
