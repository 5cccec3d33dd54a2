/*
 * Carries what an item's use sets off (posts, services, a change of looks) by implementing the
 * player's cItemUsePosts for one game, connection and player.
 */
#pragma once
// The requests of an item's use, posted for the connection (ItemUseRequests.cpp).
#include <cstdint>

#include "GameSrv/player/ItemUsePosts.h"

class cGameProcess;
class cPlayer;
struct PerSocketContext;

class cConnectionItemUsePosts final : public cItemUsePosts
{
public:
    cConnectionItemUsePosts(cGameProcess& game, PerSocketContext* connection, cPlayer& player);

    bool Use(const TB_INVENTORY& used) override;
    bool InvenSize(const sCharacterInvenSizeRecord& sizes) override;
    bool Summon(eSummonedService service, const TB_INVENTORY& used) override;
    bool OpenService(eSummonedService service) override;
    bool ChangeLooks(const sCharacterOutlookRecord& record) override;

private:
    // Nothing here is owned: the game, the connection and the player must outlive this object.
    cGameProcess& mGame;
    PerSocketContext* mConnection;
    cPlayer& mPlayer;
};
