// What clients are told of a character: its own full record and detail record, the appear record and state
// notices each new viewer receives through the grid, and the leave notice.
#include <cstring>

#include "GameSrv/protocol/ClientProtocol.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/InfluencePort.h"
#include "GameSrv/world/influence/SkillInfluences.h"
#include "common/NumberParse.h"
#include "GameSrv/world/WorldSend.h"

namespace
{
template <std::size_t N>
void CopyText(char16_t (&slot)[N], const char16_t* text)
{
    std::memset(slot, 0, sizeof(slot));
    for (std::size_t i = 0; text != nullptr && i + 1 < N && text[i] != 0; ++i)
        slot[i] = text[i];
}
} // namespace

void cPlayer::BuildCharacterInfo(MsgPlayerInfo& out, std::uint8_t category, std::uint8_t protocol,
                                 std::uint8_t serverType, std::uint8_t uncappedLevel)
{
    BuildAppear(out, protocol);
    out.head.category = category;
    out.serverType = serverType;
    out.direction = mMapChangeTarget.direction;
    out.uncappedLevel = uncappedLevel;
}

void cPlayer::BuildAppear(MsgPlayerInfo& out, std::uint8_t protocol)
{
    mExr.moveSpeed = GetMoveSpeed();
    mExr.attackSpeed = mAttackSpeed;
    RaiseMaximaToKept();
    std::memset(static_cast<void*>(&out), 0, sizeof(out));
    out.head = {NM_PLAYER, protocol};
    out.character = mCharacter;
    out.character.characterIdx = GetObjectId();
    out.extension = mExtension;
    out.exr = mExr;
    out.exr.moveSpeed = static_cast<std::uint16_t>(FloatToInt(mMoveSpeed));
    out.exr.attackSpeed = mAttackSpeed;
    out.map = GetFriendMapIndex();
    out.x = GetX();
    out.y = GetY();
    out.themeKind = mThemeKind;
    out.direction = mDirection;
}

void cPlayer::BuildDetail(MsgPlayerDetail& out) const
{
    std::memset(static_cast<void*>(&out), 0, sizeof(out));
    out.head = {NM_PLAYER, NM_PLAYER_DETAIL};
    out.progress = mProgress;
    out.exr = mExr;
    for (std::size_t i = 0; i < std::size(out.conditions); ++i)
        out.conditions[i] = mConditions[i] != 0 ? 1 : 0;
    out.condition18 = mConditions[18] != 0 ? 1 : 0;
    out.chgMonsterIdx = mExr.chgMonsterIdx;
}

void cPlayer::SendCharacterInfo(std::uint8_t category, std::uint8_t protocol, std::uint32_t connectionKey,
                                std::uint8_t serverType, std::uint8_t uncappedLevel)
{
    MsgPlayerInfo message;
    BuildCharacterInfo(message, category, protocol, serverType, uncappedLevel);
    SendToConnection(connectionKey, &message, sizeof(message));
}

void cPlayer::SendCharacterDetail()
{
    MsgPlayerDetail message;
    BuildDetail(message);
    SendSelf(&message, sizeof(message));
}

void cPlayer::SendGameIn(const cBaseObject& viewer, std::uint8_t category, std::uint8_t protocol)
{
    MsgPlayerInfo record;
    BuildAppear(record, protocol);
    record.head.category = category;
    SendToPlayer(viewer, &record, sizeof(record));
    if (cInfluencePort* skills = INFLUENCEPORT)
        skills->SendAddSynMsgInfluenceToPlayer(viewer, GetObjectId());
    if (mExr.state == eOBJECT_STATE_MOVE)
    {
        const MsgPlayerMove move{
            {NM_PLAYER, NM_PLAYER_MOVE}, GetObjectId(), mMovement.GetDestX(), mMovement.GetDestY(), GetMoveSpeed()};
        SendToPlayer(viewer, &move, sizeof(move));
    }
    else if (mExr.state == ePLAYER_STATE_PUSHPULL)
    {
        const MsgObjectPush push{{NM_SKILL, NM_SKILL_PUSH}, GetObjectKey(), mMovement.GetDestX(),
                                 mMovement.GetDestY()};
        SendToPlayer(viewer, &push, sizeof(push));
    }
    MsgObjectBoard board{};
    board.objectId = GetObjectId();
    if (mExr.stopState == eSTOP_TAROT_OPEN)
    {
        board.head = {NM_TAROT, NM_TAROT_BOARD};
        std::memcpy(board.text, mTarotText, sizeof(board.text));
    }
    else if (mExr.stopState == eSTOP_STALL_OPEN)
    {
        board.head = {NM_ITEM, NM_ITEM_STALL_TITLE};
        std::memcpy(board.text, mStallTitle, sizeof(board.text));
    }
    else
        return;
    SendToPlayer(viewer, &board, sizeof(board));
}

void cPlayer::SendGameOut(const cBaseObject& viewer, std::uint8_t category, std::uint8_t protocol)
{
    SendObjectOut(*this, category, protocol, viewer);
}

void cPlayer::SendAppearTo(const cBaseObject& viewer, bool enteringWorld)
{
    SendGameIn(viewer, NM_PLAYER, enteringWorld ? NM_PLAYER_GAMEIN : NM_PLAYER_APPEAR);
}

void cPlayer::SendDisappearTo(const cBaseObject& viewer)
{
    SendGameOut(viewer, NM_PLAYER, NM_PLAYER_DISAPPEAR);
}

void cPlayer::SetStallTitle(const char16_t* title)
{
    CopyText(mStallTitle, title);
}

void cPlayer::SetTarotText(const char16_t* text)
{
    CopyText(mTarotText, text);
}
