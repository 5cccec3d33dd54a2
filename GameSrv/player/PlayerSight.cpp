// What clients are told of a character: its own full record and detail record, the appear record and state
// notices each new viewer receives through the grid, and the leave notice.
#include "GameSrv/player/PlayerSight.h"

#include <cstring>

#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/InfluencePort.h"
#include "GameSrv/world/influence/SkillInfluences.h"
#include "common/NumberParse.h"
#include "GameSrv/world/WorldSend.h"

namespace
{
// At most N - 1 units are copied into a cleared slot, so the text always ends in a zero: a 51-unit
// board keeps 50 characters and cuts the rest. A null text just empties the slot. Clearing the
// whole slot also matters because SendGameIn sends it at full length, and an older, longer text
// would otherwise show in the tail.
template <std::size_t N>
void CopyText(char16_t (&slot)[N], const char16_t* text)
{
    std::memset(slot, 0, sizeof(slot));
    for (std::size_t i = 0; text != nullptr && i + 1 < N && text[i] != 0; ++i)
        slot[i] = text[i];
}
constexpr std::uint32_t GM_SPEED_LEVELS = 5;
} // namespace

void cPlayerSight::Reset()
{
    mGMSpeedLevel = 0;
    std::memset(mStallTitle, 0, sizeof(mStallTitle));
    std::memset(mTarotText, 0, sizeof(mTarotText));
}

void cPlayerSight::SetGMSpeed(std::uint32_t level)
{
    if (level > GM_SPEED_LEVELS)
        return;
    // Stored before the status is recomputed, so that the recomputation runs with the new level in
    // place.
    mGMSpeedLevel = level;
    mPlayer->Combat().RecalcPlayerStatus();
}

// BuildAppear must come first, since it clears the whole record: a tail field written before it
// would be lost. The direction it set from mDirection is then replaced by that of the map change
// target, and its NM_PLAYER category by the caller's.
void cPlayerSight::BuildCharacterInfo(MsgPlayerInfo& out, std::uint8_t category, std::uint8_t protocol,
                                      std::uint8_t serverType, std::uint8_t uncappedLevel)
{
    cPlayer& p = *mPlayer;
    BuildAppear(out, protocol);
    out.head.category = category;
    out.serverType = serverType;
    out.direction = p.MapChange().GetMapChangeTarget().direction;
    out.uncappedLevel = uncappedLevel;
}

// More than a read of the character: it refreshes the speeds kept in mExr and raises the maxima,
// and so is not const. These steps stand before the copies so that the record takes the refreshed
// values.
void cPlayerSight::BuildAppear(MsgPlayerInfo& out, std::uint8_t protocol)
{
    cPlayer& p = *mPlayer;
    p.mExr.moveSpeed = p.GetMoveSpeed();
    p.mExr.attackSpeed = p.Vitals().GetAttackSpeed();
    p.Vitals().RaiseMaximaToKept();
    std::memset(static_cast<void*>(&out), 0, sizeof(out));
    out.head = {NM_PLAYER, protocol};
    out.character = p.mCharacter;
    // Only the record's copy gets the object id as its character index; the character's own data
    // is left as it was.
    out.character.characterIdx = p.GetObjectId();
    out.extension = p.mExtension;
    out.exr = p.mExr;
    out.exr.moveSpeed = static_cast<std::uint16_t>(FloatToInt(p.Vitals().GetMoveSpeed()));
    out.exr.attackSpeed = p.Vitals().GetAttackSpeed();
    out.map = p.MapChange().GetFriendMapIndex();
    out.x = p.GetX();
    out.y = p.GetY();
    out.themeKind = p.MapChange().GetThemeKind();
    out.direction = p.mDirection;
}

void cPlayerSight::BuildDetail(MsgPlayerDetail& out) const
{
    const cPlayer& p = *mPlayer;
    std::memset(static_cast<void*>(&out), 0, sizeof(out));
    out.head = {NM_PLAYER, NM_PLAYER_DETAIL};
    out.progress = p.mProgress;
    out.exr = p.mExr;
    // The client is told only whether a condition is present: a stored value of 3 goes out as 1.
    // Condition 18 has a field of its own and is reduced in the same way.
    for (std::size_t i = 0; i < std::size(out.conditions); ++i)
        out.conditions[i] = p.mConditions[i] != 0 ? 1 : 0;
    out.condition18 = p.mConditions[18] != 0 ? 1 : 0;
    out.chgMonsterIdx = p.mExr.chgMonsterIdx;
}

// The connection key comes from the caller rather than from the character, unlike the detail
// record, which goes through SendSelf.
void cPlayerSight::SendCharacterInfo(std::uint8_t category, std::uint8_t protocol, std::uint32_t connectionKey,
                                     std::uint8_t serverType, std::uint8_t uncappedLevel)
{
    MsgPlayerInfo message;
    BuildCharacterInfo(message, category, protocol, serverType, uncappedLevel);
    SendToConnection(connectionKey, &message, sizeof(message));
}

void cPlayerSight::SendCharacterDetail()
{
    MsgPlayerDetail message;
    BuildDetail(message);
    mPlayer->SendSelf(&message, sizeof(message));
}

// The appear record goes first because the influences, movement and board that follow refer to the
// character by an id the viewer's client has to know already. With no viewers nothing is built, so
// the refresh in BuildAppear does not happen either.
void cPlayerSight::SendGameIn(std::span<const cBaseObject* const> viewers, std::uint8_t category,
                              std::uint8_t protocol)
{
    if (viewers.empty())
        return;
    cPlayer& p = *mPlayer;
    MsgPlayerInfo record;
    BuildAppear(record, protocol);
    record.head.category = category;
    SendToPlayers(viewers, &record, sizeof(record));
    if (cInfluencePort* skills = INFLUENCEPORT)
        skills->SendAddSynMsgInfluenceToPlayer(viewers, p.GetObjectId());
    // The appear record holds only the current position, so a viewer who arrives in the middle of
    // a move or a push also needs the destination. At most one of the two notices is sent.
    if (p.mExr.state == eOBJECT_STATE_MOVE)
    {
        const MsgPlayerMove move{{NM_PLAYER, NM_PLAYER_MOVE}, p.GetObjectId(), p.mMovement.GetDestX(),
                                 p.mMovement.GetDestY(), p.GetMoveSpeed()};
        SendToPlayers(viewers, &move, sizeof(move));
    }
    else if (p.mExr.state == ePLAYER_STATE_PUSHPULL)
    {
        const MsgObjectPush push{{NM_SKILL, NM_SKILL_PUSH}, p.GetObjectKey(), p.mMovement.GetDestX(),
                                 p.mMovement.GetDestY()};
        SendToPlayers(viewers, &push, sizeof(push));
    }
    // One board at the most, chosen by the stop state; in any other state the method ends without
    // sending it. The copies read the full size of board.text, so that field must not grow longer
    // than BOARD_TEXT_UNITS.
    MsgObjectBoard board{};
    board.objectId = p.GetObjectId();
    if (p.mExr.stopState == eSTOP_TAROT_OPEN)
    {
        board.head = {NM_TAROT, NM_TAROT_BOARD};
        std::memcpy(board.text, mTarotText, sizeof(board.text));
    }
    else if (p.mExr.stopState == eSTOP_STALL_OPEN)
    {
        board.head = {NM_ITEM, NM_ITEM_STALL_TITLE};
        std::memcpy(board.text, mStallTitle, sizeof(board.text));
    }
    else
        return;
    SendToPlayers(viewers, &board, sizeof(board));
}

void cPlayerSight::SendGameOut(const cBaseObject& viewer, std::uint8_t category, std::uint8_t protocol)
{
    SendObjectOut(*mPlayer, category, protocol, viewer);
}

bool cPlayer::IsGMHide() const
{
    return mSight.IsGMHide();
}

// The single viewer is wrapped as a span of one over a local pointer, so the span is valid only
// during this call and SendGameIn must not keep it.
void cPlayer::SendAppearTo(const cBaseObject& viewer, bool enteringWorld)
{
    const cBaseObject* one = &viewer;
    mSight.SendGameIn({&one, 1}, NM_PLAYER, enteringWorld ? NM_PLAYER_GAMEIN : NM_PLAYER_APPEAR);
}

void cPlayer::SendDisappearTo(const cBaseObject& viewer)
{
    mSight.SendGameOut(viewer, NM_PLAYER, NM_PLAYER_DISAPPEAR);
}

// Only stores the text; nothing is sent here. Viewers get it through a later SendGameIn, and only
// while the stop state is eSTOP_STALL_OPEN.
void cPlayerSight::SetStallTitle(const char16_t* title)
{
    CopyText(mStallTitle, title);
}

void cPlayerSight::SetTarotText(const char16_t* text)
{
    CopyText(mTarotText, text);
}
