/*
 * Stores a password's salt and answers the item lock check, which reports locked only while the
 * option's on bit is set and its unlocked bit clear.
 */
#include "GameSrv/player/PlayerItemPassword.h"

#include "GameSrv/protocol/NpcProtocol.h"
#include "GameSrv/protocol/PlayerExtProtocol.h"

void cPlayerItemPassword::SetItemPwdSalt(const char* salt)
{
    std::size_t i = 0;
    // Keeps at most 24 characters, leaving room for the closing zero; null stores an empty salt.
    for (; salt != nullptr && i + 1 < sizeof(mSalt) && salt[i] != 0; ++i)
        mSalt[i] = salt[i];
    mSalt[i] = 0;
}

std::uint32_t cPlayerItemPassword::CheckItemPwdLock(std::uint32_t) const
{
    const std::uint32_t bits = mProgress->optionBits;
    return (bits & ITEMPWD_OPTION_ON) != 0 && (bits & ITEMPWD_OPTION_UNLOCKED) == 0
               ? std::uint32_t{NPCTALK_ITEM_LOCKED}
               : 0u;
}
