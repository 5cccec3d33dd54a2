// The results of the character's resets and changes of looks by item: the skill and theme resets bring the character
// back to IDLE, replace the used item's record and answer the client; a game master's theme reset replaces the theme
// entries; an outlook, face or hair change takes the new looks and shows them to those in sight.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/db/CharacterResetRecords.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/SkillLearnPort.h"
#include "GameSrv/protocol/CheatProtocol.h"
#include "GameSrv/protocol/ItemProtocol.h"
#include "GameSrv/protocol/PlayerExtProtocol.h"
#include "GameSrv/services/ServerLog.h"

namespace
{
// Applies the database's answers to a character's skill, theme and looks changes. Apart from the
// game master's theme reset, an answer counts only while its bit in mResetPending is set and
// clears that bit, so a repeated answer does nothing. On success ApplyUsedItem writes the used
// item's record into the bag through the item ledger and fills the copy for the client's reply.
// Skill and theme answers pass through EndReset, which frees the character's state; the three
// looks answers share ChangeLooks, then reply and announce the new looks. The character log writer
// is here as well.
constexpr std::uint8_t EVENT_CHARACTER_CHANGE = 2;
constexpr std::uint8_t SKILL_LOG_RESET = 10;
// CbCharacterThemeReset treats this code as a success like 0, but sends an extra NoneLeft result
// before the normal reply.
constexpr std::int32_t THEME_RESET_DONE_AGAIN = 1;


// The message goes out as its raw bytes, so it must be a plain struct with no pointers in it.
// Without the world services nothing is sent.
template <class Message>
void SendTo(std::uint32_t memberIdx, const Message& message)
{
    if (cWorldServices* game = WorldServices())
        game->Sessions().SendData(memberIdx, &message, sizeof(message));
}

// The reset's rows behind its record, as many as the count says.
template <class Row>
const Row* RowsAt(const char* rows)
{
    // The rows are read in place, not copied: they last only as long as the answer's buffer, which
    // must hold as many rows as the record's count says.
    return reinterpret_cast<const Row*>(rows);
}
} // namespace

// Returns false, with the bag and `wire` untouched, when the record's idx is 0, meaning the answer
// brought no item. Callers use that to choose their reply.
bool cPlayerResets::ApplyUsedItem(const TB_INVENTORY& item, const char* text, ItemWireRecord& wire)
{
    TB_INVENTORY used = item;
    if (used.idx == 0)
        return false;
    cWorldServices* game = WorldServices();
    const auto characterIdx = mPlayer.GetCharacterIdx();
    if (used.useMark == 1)
    {
        // The last unit went: the record comes back with no count, its slot empties.
        used.count = 0;
        if (game)
            game->LogWriter().LogInventoryEvent(INVENTORY_LOG_DELETE, characterIdx, used, "%s", text);
    }
    else if (game)
    {
        const std::uint32_t slot = static_cast<std::uint16_t>(used.slot);
        // The slot was read as unsigned, so this one upper bound also covers a negative number: -1
        // becomes 65535. Outside the bag there is no held record, and the event is logged as an
        // addition.
        const TB_INVENTORY* held = slot < PLAYER_INVENTORY_SLOTS ? &mPlayer.mInventory[slot] : nullptr;
        // The same idx in the slot means a known record changed; anything else is a new one. This
        // has to be decided before Apply below overwrites the slot.
        game->LogWriter().LogInventoryEvent(held && held->idx == used.idx ? INVENTORY_LOG_CHANGE : INVENTORY_LOG_ADD,
                                characterIdx, used, "%s", text);
    }
    // For a last unit the ledger gets an empty record, while the log and the client's copy keep
    // the idx with count 0, so that they still name the record that went.
    const cItemLedger::SlotContent stored[] = {
        {static_cast<std::uint16_t>(used.slot), used.useMark == 1 ? TB_INVENTORY{} : used}};
    mPlayer.mItems.Apply(stored);
    CopyInventoryRecord(&wire, &used);
    return true;
}

PlayerResult cPlayerResets::EndReset(std::uint8_t kind, std::uint32_t requestResult)
{
    // The bit is cleared before the error test, so a failed request does not stay pending. On that
    // path the character's state and stop state are left as they are.
    mResetPending &= static_cast<std::uint8_t>(~kind);
    if (requestResult != 0)
        return ResultFault::RequestError(requestResult);
    // The move to idle is made only if the state rules allow it from the present state; the stop
    // state is lifted either way.
    if (mPlayer.States().IsChangeState(eOBJECT_STATE_IDLE, 0))
        mPlayer.States().ChangeState(eOBJECT_STATE_IDLE);
    mPlayer.States().SetStopState(eSTOP_NONE);
    return std::nullopt;
}

PlayerResult cPlayerResets::CbCharacterSkillReset(PerSocketContext* connection,
                                                  const sCharacterSkillResetRecord& record, const char* rows,
                                                  std::uint32_t requestResult)
{
    // An answer nobody waits for is dropped here, before it can touch the state, the skills or the
    // bag.
    if (!IsResetPending(RESET_SKILL))
        return std::nullopt;
    // Runs before the record's own result is read, so a reset the database refused also brings the
    // character out of the waiting state.
    if (PlayerResult fault = EndReset(RESET_SKILL, requestResult))
        return fault;
    cWorldServices* game = WorldServices();
    const std::int32_t result = record.result;
    if (result == 0)
    {
        // The client gets the new skill list from inside this call, ahead of the item message
        // below. That second message goes out only if the answer carried an item record.
        ResetSkills(RowsAt<sSkillResetRow>(rows), record.count);
        MsgItemRecord message{{NM_ITEM, NM_ITEM_SKILL_RESET}, {}};
        if (ApplyUsedItem(record.item, "SKILLRESET DELETE BY ITEM", message.item))
            SendTo(mPlayer.mMemberIdx, message);
        if (game)
            game->LogWriter().LogSkillEvent(mPlayer.GetCharacterIdx(), SKILL_LOG_RESET, 1, 0);
    }
    else
    {
        // The database used nothing: the unit taken at the request goes back.
        const std::uint16_t usedSlot[] = {static_cast<std::uint16_t>(record.item.slot)};
        mPlayer.mInventoryItems.Restore(mPlayer.mItems, usedSlot);
        if (game)
            game->Sessions().SendResult(connection, NM_PLAYER, NM_PLAYER_SKILL_RESET_RESULT,
                                        static_cast<std::uint32_t>(result));
        cServerLog::WriteLog(" SQL_GAME_PROCESS_CHARACTER_SKILLRESET [%d]", result);
    }
    mPlayer.Character().WriteCharacterLog(EVENT_CHARACTER_CHANGE, "Skill - Reset");
    return std::nullopt;
}

PlayerResult cPlayerResets::CbCharacterThemeReset(PerSocketContext* connection,
                                                  const sCharacterThemeResetRecord& record, std::uint32_t requestResult)
{
    if (!IsResetPending(RESET_THEME))
        return std::nullopt;
    if (PlayerResult fault = EndReset(RESET_THEME, requestResult))
        return fault;
    cWorldServices* game = WorldServices();
    const std::int32_t result = record.result;
    // Results 0 and 1 both go on to the item and the done message; any other value is answered
    // with Refused and ends here.
    if (result != 0 && result != THEME_RESET_DONE_AGAIN)
    {
        if (game)
            game->Sessions().SendResult(connection, NM_ITEM, NM_ITEM_THEME_RESET,
                             static_cast<std::uint32_t>(eThemeResetResult::Refused));
        cServerLog::WriteLog("cPlayer::CbCharacterThemeReset [%d]", result);
        return std::nullopt;
    }
    if (result == THEME_RESET_DONE_AGAIN && game)
        game->Sessions().SendResult(connection, NM_ITEM, NM_ITEM_THEME_RESET,
                                    static_cast<std::uint32_t>(eThemeResetResult::NoneLeft));
    // The database's two theme values are narrowed to the 16 and 8 bits the message has for them.
    MsgThemeResetDone message{{NM_ITEM, NM_ITEM_THEME_RESET}, 0, {}, static_cast<std::uint16_t>(record.themeHigh),
                              static_cast<std::uint8_t>(record.themeLow)};
    ItemWireRecord wire{};
    if (!ApplyUsedItem(record.item, "THEMERESET DELETE BY ITEM", wire))
    {
        // With no item record in the answer, the rest of the wire record stays zero and only the
        // slot is named, taken from the answer itself. The done message is sent all the same,
        // since the themes were reset.
        wire.slot = record.slot;
        cServerLog::WriteLog(" SQL_GAME_PROCESS_CHARACTER_SKILLRESET characterThemeReset->mItem.idx == 0[%d]", result);
    }
    message.item = wire;
    SendTo(mPlayer.mMemberIdx, message);
    return std::nullopt;
}

// Checks no pending bit, uses no item and leaves the character's state alone: it just passes the
// new theme values to the client.
void cPlayerResets::CbCharacterGmThemeReset(const sCharacterGMThemeResetRecord& record)
{
    SendTo(mPlayer.mMemberIdx, MsgGMThemeResetDone{{NM_CHEAT, NM_CHEAT_THEME_RESET_DONE},
                                                   0,
                                                   static_cast<std::uint16_t>(record.themeHigh),
                                                   static_cast<std::uint8_t>(record.themeLow)});
}

// `changed` tells the caller whether a success reply is still owed. No fault with `changed` false
// means the answer was ignored or its refusal has already been sent; true means the looks are
// stored and the item applied.
PlayerResult cPlayerResets::ChangeLooks(const sCharacterOutlookRecord& record, std::uint32_t requestResult,
                                        std::uint8_t kind, const char* text, ItemWireRecord& wire, bool& changed)
{
    changed = false;
    // Outlook, face and hair have a bit each, so one answer does not end another's request. A kind
    // that is neither outlook nor face counts as hair.
    const std::uint8_t pending = kind == APPEARANCE_OUTLOOK ? CHANGE_OUTLOOK
                                 : kind == APPEARANCE_FACE  ? CHANGE_FACE
                                                            : CHANGE_HAIR;
    if (!IsResetPending(pending))
        return std::nullopt;
    mResetPending &= static_cast<std::uint8_t>(~pending);
    // A change that did not happen gives the item's slot back as it was.
    const std::uint16_t usedSlot[] = {static_cast<std::uint16_t>(record.item.slot)};
    // Stands ahead of both failure returns, so a failed request and a refused change alike put the
    // item back.
    if (requestResult != 0 || record.result != 0)
        mPlayer.mInventoryItems.Restore(mPlayer.mItems, usedSlot);
    if (requestResult != 0)
        return ResultFault::RequestError(requestResult);
    if (record.result != 0)
    {
        // A refusal answers in a reply of the full length.
        if (kind == APPEARANCE_OUTLOOK)
            SendTo(mPlayer.mMemberIdx,
                   MsgOutlookChanged{
                       {NM_PLAYEREXT, NM_PLAYEREXT_OUTLOOK_CHANGE_RESULT}, LOOKS_CHANGE_REFUSED, 0, 0, 0, 0, {}, {}});
        else if (kind == APPEARANCE_FACE)
            SendTo(mPlayer.mMemberIdx,
                   MsgFaceChanged{{NM_PLAYEREXT, NM_PLAYEREXT_FACE_CHANGE_RESULT}, LOOKS_CHANGE_REFUSED, 0, {}});
        else
            SendTo(mPlayer.mMemberIdx,
                   MsgHairChanged{{NM_PLAYEREXT, NM_PLAYEREXT_HAIR_CHANGE_RESULT}, LOOKS_CHANGE_REFUSED, 0, 0, {}});
        return std::nullopt;
    }
    // The used item must still be where it was taken from.
    const TB_INVENTORY& item = record.item;
    const std::uint32_t slot = static_cast<std::uint16_t>(item.slot);
    // The range test must come first, as it guards the array index. A mismatch returns before any
    // looks are written, so the character keeps the old ones.
    if (slot >= PLAYER_INVENTORY_SLOTS || mPlayer.mInventory[slot].idx != item.idx)
        return ResultFault::Inventory(item);
    // An outlook change passes all three tests and takes the variant, the face and both hair
    // values. A face change takes just the face, a hair change just the two hair values.
    if (kind == APPEARANCE_OUTLOOK)
        mPlayer.mCharacter.classVariant = static_cast<std::uint8_t>(record.classVariant);
    if (kind != APPEARANCE_HAIR)
        mPlayer.mCharacter.face = static_cast<std::uint32_t>(record.face);
    if (kind != APPEARANCE_FACE)
    {
        mPlayer.mCharacter.hair1 = static_cast<std::uint32_t>(record.hair1);
        mPlayer.mCharacter.hair2 = static_cast<std::uint32_t>(record.hair2);
    }
    // Has to follow the idx comparison above, because it overwrites the slot that was compared.
    ApplyUsedItem(item, text, wire);
    changed = true;
    return std::nullopt;
}

// Reads the looks from the character, so it must run after ChangeLooks has stored them. The notice
// carries the full looks whatever the kind; the character's own client gets the separate result
// message instead.
void cPlayerResets::SendAppearance(std::uint8_t kind)
{
    const MsgAppearance notice{{NM_PLAYEREXT, NM_PLAYEREXT_APPEARANCE},
                               kind,
                               mPlayer.GetObjectId(),
                               mPlayer.mCharacter.classVariant,
                               mPlayer.mCharacter.hair1,
                               mPlayer.mCharacter.hair2,
                               mPlayer.mCharacter.face,
                               {}};
    mPlayer.SendAroundExcept(&notice, sizeof(notice));
}

PlayerResult cPlayerResets::CbCharacterOutlookChange(PerSocketContext*, const sCharacterOutlookRecord& record,
                                                     std::uint32_t requestResult)
{
    // Noted now because ChangeLooks overwrites the variant, and the test at the end needs the old
    // one.
    const std::uint8_t variantBefore = mPlayer.mCharacter.classVariant;
    ItemWireRecord wire{};
    bool changed = false;
    if (PlayerResult fault = ChangeLooks(record, requestResult, APPEARANCE_OUTLOOK, "OUTLOOK CHANGE", wire, changed))
        return fault;
    // Nothing more to send: the answer was either not awaited or already refused inside
    // ChangeLooks.
    if (!changed)
        return std::nullopt;
    SendTo(mPlayer.mMemberIdx, MsgOutlookChanged{{NM_PLAYEREXT, NM_PLAYEREXT_OUTLOOK_CHANGE_RESULT},
                                                 LOOKS_CHANGE_DONE,
                                                 mPlayer.mCharacter.classVariant,
                                                 mPlayer.mCharacter.hair1,
                                                 mPlayer.mCharacter.hair2,
                                                 mPlayer.mCharacter.face,
                                                 {},
                                                 wire});
    SendAppearance(APPEARANCE_OUTLOOK);
    // Friends are told of the variant alone, so an outlook change that brings new hair but keeps
    // variant 2 as 2 sends them nothing.
    if (mPlayer.mCharacter.classVariant != variantBefore)
        mPlayer.Chat().SendFriendOutlook(mPlayer.mCharacter.classVariant);
    return std::nullopt;
}

PlayerResult cPlayerResets::CbCharacterFaceChange(PerSocketContext*, const sCharacterOutlookRecord& record,
                                                  std::uint32_t requestResult)
{
    ItemWireRecord wire{};
    bool changed = false;
    if (PlayerResult fault = ChangeLooks(record, requestResult, APPEARANCE_FACE, "FACE CHANGE", wire, changed))
        return fault;
    if (!changed)
        return std::nullopt;
    // The reply holds the face and the used item; the notice that follows gives the others the
    // complete looks.
    SendTo(mPlayer.mMemberIdx,
           MsgFaceChanged{
               {NM_PLAYEREXT, NM_PLAYEREXT_FACE_CHANGE_RESULT}, LOOKS_CHANGE_DONE, mPlayer.mCharacter.face, wire});
    SendAppearance(APPEARANCE_FACE);
    return std::nullopt;
}

PlayerResult cPlayerResets::CbCharacterHairChange(PerSocketContext*, const sCharacterOutlookRecord& record,
                                                  std::uint32_t requestResult)
{
    ItemWireRecord wire{};
    bool changed = false;
    if (PlayerResult fault = ChangeLooks(record, requestResult, APPEARANCE_HAIR, "HAIR CHANGE", wire, changed))
        return fault;
    if (!changed)
        return std::nullopt;
    // Both hair values are sent from the character, where ChangeLooks has just put them, with the
    // used item's record behind them.
    SendTo(mPlayer.mMemberIdx, MsgHairChanged{{NM_PLAYEREXT, NM_PLAYEREXT_HAIR_CHANGE_RESULT},
                                              LOOKS_CHANGE_DONE,
                                              mPlayer.mCharacter.hair1,
                                              mPlayer.mCharacter.hair2,
                                              wire});
    SendAppearance(APPEARANCE_HAIR);
    return std::nullopt;
}

// Formats in two passes, one to measure and one to write, so the text has no fixed limit. "Skill -
// Reset" measures 13 characters and gets a buffer of 14 with the closing zero.
void cPlayerCharacter::WriteCharacterLog(std::uint8_t reason, const char* format, ...)
{
    cWorldServices* game = WorldServices();
    if (!game)
        return;
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up `args`, so the writing pass needs its own copy, taken beforehand.
    // Each list is closed with its own va_end.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A formatting error gives a negative length; taking 0 instead keeps the buffer at one zero
    // byte, an empty text.
    std::vector<char> text(static_cast<std::size_t>(std::max(length, 0)) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    sCharacterUpdateRecord values{};
    // The logged level, experience and points come from the same builder that fills a character
    // update record, not from fields picked here.
    mPlayer.mSave.BuildCharacterUpdate(values, 0);
    // The finished text is passed through "%s", so a percent sign in it is not read as a format
    // again.
    game->LogWriter().LogCharacterEvent(reason, mPlayer.mMemberIdx, mPlayer.GetCharacterIdx(), values.level, values.exp,
                                        values.sxpLevel, values.sxp, values.totalSkillPoints, "%s", text.data());
}

void cPlayerResets::ResetSkills(const sSkillResetRow* rows, std::uint32_t count)
{
    // Set before the message is built, since the message copies this value for the client.
    mPlayer.mProgress.skillPoints = mPlayer.mProgress.totalSkillPoints;
    cSkillLearnPort* skills = SKILLLEARNPORT;
    // The old skills must be dropped before the loop adds the kept ones, or the kept ones would be
    // dropped too. Without the port the client is still sent its list.
    if (skills)
        skills->ResetPlayerHaveSkill(mPlayer.GetCharacterIdx());
    // u32 0, u16 skill points, u32 count, then {u32 skill, u8 step} per skill kept.
    std::vector<char> message(12 + 5 * std::size_t{count});
    // The vector starts zeroed, so bytes 2 to 5 need no write. Two kept skills make 12 + 2 * 5 =
    // 22 bytes.
    message[0] = static_cast<char>(NM_PLAYER);
    message[1] = static_cast<char>(NM_PLAYER_SKILL_RESET_RESULT);
    std::memcpy(message.data() + 6, &mPlayer.mProgress.skillPoints, sizeof(std::uint16_t));
    std::memcpy(message.data() + 8, &count, sizeof(count));
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::uint32_t skillIdx = rows[i].skillIdx;
        // The table keeps a skill's step + 1.
        const auto step = static_cast<std::uint8_t>(rows[i].level > 0 ? rows[i].level - 1 : 0);
        // Row 1 starts at 12 + 5 = 17: its skill fills bytes 17 to 20 and its step byte 21. Such
        // offsets are not aligned, hence the copy by bytes. A stored level of 3 goes out as step
        // 2, and level 0 stays 0 instead of wrapping to 255.
        std::memcpy(message.data() + 12 + 5 * std::size_t{i}, &skillIdx, sizeof(skillIdx));
        message[12 + 5 * std::size_t{i} + 4] = static_cast<char>(step);
        // The port gets the same step as the client, so both sides hold the same skill list.
        if (skills)
            skills->AddSkillReset(mPlayer.GetCharacterIdx(), skillIdx, step);
    }
    mPlayer.SendSelf(message.data(), message.size());
}
