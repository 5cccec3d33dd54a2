#include "GameSrv/player/PlayerItemPassword.h"

void cPlayerItemPassword::SetItemPwdSalt(const char* salt)
{
    std::size_t i = 0;
    for (; salt != nullptr && i + 1 < sizeof(mSalt) && salt[i] != 0; ++i)
        mSalt[i] = salt[i];
    mSalt[i] = 0;
}

std::uint32_t cPlayerItemPassword::CheckItemPwdLock(std::uint32_t) const
{
    constexpr std::uint32_t PASSWORD_ON = 1u << 0;
    constexpr std::uint32_t UNLOCKED = 1u << 1;
    constexpr std::uint32_t LOCKED = 6;
    const std::uint32_t bits = mProgress->optionBits;
    return (bits & PASSWORD_ON) != 0 && (bits & UNLOCKED) == 0 ? LOCKED : 0;
}
