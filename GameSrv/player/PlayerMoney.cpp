// The character's money in the world: the purse's changes posted to the game database and the notices sent to the
// character.
#include "GameSrv/services/WorldServices.h"
#include "GameSrv/services/GamePort.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/monster/Monster.h"
#include "GameSrv/world/Npc.h"
#include "GameSrv/world/ObjectManager.h"
#include "GameSrv/world/WorldSend.h"

namespace
{
class cWorldMoneyNotices final : public cMoneyNotices
{
public:
    explicit cWorldMoneyNotices(const cPlayer& player) : mPlayer(player) {}

    void Notice(const MsgMoneyNotice& notice) override
    {
        SendToConnection(mPlayer.GetConnectionKey(), &notice, sizeof(notice));
    }

private:
    const cPlayer& mPlayer;
};
} // namespace

std::unique_ptr<cMoneyNotices> cPlayer::WorldMoneyNotices(cPlayer& player)
{
    return std::make_unique<cWorldMoneyNotices>(player);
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
    // Recorded for the server: the answer only writes the log, whoever holds the connection by then.
    cGamePort record = cGamePort::ForServer(WorldServices());
    return mPurse.AddMoney(GetCharacterIdx(), Counterpart(who), amount, log ? &record : nullptr, *mMoneyNotices);
}
