// The character's money in the world: the purse's changes posted to the game database (server-scoped: the answer
// only writes the log, whoever holds the connection by then) and the notices sent to the character.
#include "GameSrv/core/GameProcess.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/world/Npc.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/WorldSend.h"

namespace
{
class cWorldMoneyPosts final : public cMoneyPosts
{
public:
    explicit cWorldMoneyPosts(const cPlayer& player) : mPlayer(player) {}

    bool Money(const sCharacterMoneyRecord& record) override
    {
        cGameProcess* game = NETWORK2;
        return game && game->Post<SQL_GAME_PROCESS_CHARACTER_MONEY>(record);
    }
    // A warehouse transfer goes on the connection that asked for it, whose answer moves memory (NpcRequests.cpp).
    bool Deposit(const sCharacterMoneyRecord&) override { return false; }
    void Notice(const MsgMoneyNotice& notice) override
    {
        SendToConnection(mPlayer.GetConnectionKey(), &notice, sizeof(notice));
    }

private:
    const cPlayer& mPlayer;
};
} // namespace

std::unique_ptr<cMoneyPosts> cPlayer::WorldMoneyPosts(cPlayer& player)
{
    return std::make_unique<cWorldMoneyPosts>(player);
}

MoneyCounterpart cPlayer::Counterpart(const ObjectKey& who)
{
    MoneyCounterpart counterpart{who.type, who.id, 0};
    const cObjectManager* objects = OBJECTMANAGER;
    cBaseObject* object = nullptr;
    if (objects && who.type == eOBJECTTYPE_NPC)
        object = objects->GetNpc(who.id);
    else if (objects && who.type == eOBJECTTYPE_MONSTER)
        object = objects->GetMonster(who.id);
    if (object)
        counterpart.classIdx = static_cast<std::uint32_t>(object->GetClassIdx());
    return counterpart;
}

std::int64_t cPlayer::AddMoney(const ObjectKey& who, std::int64_t amount, bool log)
{
    return mPurse.AddMoney(GetCharacterIdx(), Counterpart(who), amount, log, *mMoneyPosts);
}
