#pragma once
// The item timers' requests posted to the game database for a character's connection.
#include <cstdint>

#include "GameSrv/player/ItemTimers.h"

class cGameItemTimerPosts final : public cItemTimerPosts
{
public:
    explicit cGameItemTimerPosts(std::uint32_t memberIdx) : mMemberIdx(memberIdx) {}

    bool CoolTimeSave(const sInventoryCooltimeInsertRecord& record) override;
    bool BillUpdate(const sItemBillUpdateRecord& record) override;
    bool BillRemove(const sItemBillRemoveRecord& record) override;

private:
    std::uint32_t mMemberIdx;
};
