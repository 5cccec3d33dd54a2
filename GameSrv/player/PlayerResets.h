#pragma once
// The results of the character's resets and changes of looks by item (PlayerResets.cpp): the skill and theme
// resets bring the character back to IDLE, replace the used item's record and answer the client; a game master's
// theme reset answers him; an outlook, face or hair change takes the new looks and shows them to those in sight.
#include <cstdint>

#include "GameSrv/services/ResultFault.h"
#include "GameSrv/data/InventoryRecord.h"

class cPlayer;
struct PerSocketContext;
struct sCharacterSkillResetRecord;
struct sCharacterThemeResetRecord;
struct sCharacterGMThemeResetRecord;
struct sCharacterOutlookRecord;
struct sSkillResetRow;

class cPlayerResets
{
public:
    enum eResetKind : std::uint8_t
    {
        RESET_SKILL = 1,
        RESET_THEME = 2,
        CHANGE_FACE = 4,
        CHANGE_HAIR = 8,
        CHANGE_OUTLOOK = 16,
        ANY_RESET = RESET_SKILL | RESET_THEME | CHANGE_FACE | CHANGE_HAIR | CHANGE_OUTLOOK,
    };

    explicit cPlayerResets(cPlayer& player) : mPlayer(player) {}
    // A new character: nothing in flight.
    void Forget() { mResetPending = 0; }

    // The requester of a reset by item marks it in flight; its result clears the mark (a result without it is
    // ignored).
    void MarkResetPosted(std::uint8_t kind) { mResetPending |= kind; }
    bool IsResetPending(std::uint8_t kind) const { return (mResetPending & kind) != 0; }
    // The results: `rows` are the skill reset's rows as the buffer holds them. A failed request comes back as its
    // requestResult's fault.
    PlayerResult CbCharacterSkillReset(PerSocketContext* connection, const sCharacterSkillResetRecord& record,
                                       const char* rows, std::uint32_t requestResult);
    PlayerResult CbCharacterThemeReset(PerSocketContext* connection, const sCharacterThemeResetRecord& record,
                                       std::uint32_t requestResult);
    void CbCharacterGmThemeReset(const sCharacterGMThemeResetRecord& record);
    // The face and hair changes by item: the new looks, the used item's record, the answer and the notice to those
    // in sight. A failed request comes back as its requestResult's fault, an item record not in its slot as the
    // record's.
    PlayerResult CbCharacterOutlookChange(PerSocketContext* connection, const sCharacterOutlookRecord& record,
                                          std::uint32_t requestResult);
    PlayerResult CbCharacterFaceChange(PerSocketContext* connection, const sCharacterOutlookRecord& record,
                                       std::uint32_t requestResult);
    PlayerResult CbCharacterHairChange(PerSocketContext* connection, const sCharacterOutlookRecord& record,
                                       std::uint32_t requestResult);
    // The skills relearned from a reset's rows and listed to the client (NM_PLAYER 110).
    void ResetSkills(const sSkillResetRow* rows, std::uint32_t count);

private:
    // The used item's record replaces its bag slot's; logged with `text`. Its wire form, and false for no item.
    bool ApplyUsedItem(const TB_INVENTORY& item, const char* text, ItemWireRecord& wire);
    // The result of a reset of `kind` that was in flight: a failed request's fault; else the character is back
    // in IDLE.
    PlayerResult EndReset(std::uint8_t kind, std::uint32_t requestResult);
    // A face or hair change's result: its fault, or `changed` false when nothing more is to be done (not in
    // flight, refused: answered).
    PlayerResult ChangeLooks(const sCharacterOutlookRecord& record, std::uint32_t requestResult, std::uint8_t kind,
                             const char* text, ItemWireRecord& wire, bool& changed);
    // NM_PLAYEREXT 23 to those in sight: the looks after a change of `kind` (1 outlook, 2 face, 3 hair).
    void SendAppearance(std::uint8_t kind);

    cPlayer& mPlayer;
    std::uint8_t mResetPending = 0;
};
