#pragma once
// The session bits of the guild membership requests by name (they are bit-fields of requestDb3): a request of a
// kind waits for its database answer under its bit.
#include "GameSrv/services/ClientInfo.h"

enum class eGuildBit
{
    CREATE,
    USER_ADD,
    USER_OUT,
    USER_CUT,
    DELETE,
    POSITION,
    MARK,
};

inline bool IsGuildBit(const RequestDb3Bits& bits, eGuildBit bit)
{
    switch (bit)
    {
    case eGuildBit::CREATE: return bits.create;
    case eGuildBit::USER_ADD: return bits.userAdd;
    case eGuildBit::USER_OUT: return bits.userOut;
    case eGuildBit::USER_CUT: return bits.userCut;
    case eGuildBit::DELETE: return bits.deleteGuild;
    case eGuildBit::POSITION: return bits.givePosition;
    case eGuildBit::MARK: return bits.markUpdate;
    }
    return false;
}

inline void SetGuildBit(RequestDb3Bits& bits, eGuildBit bit, bool set)
{
    const std::uint32_t value = set ? 1 : 0;
    switch (bit)
    {
    case eGuildBit::CREATE: bits.create = value; break;
    case eGuildBit::USER_ADD: bits.userAdd = value; break;
    case eGuildBit::USER_OUT: bits.userOut = value; break;
    case eGuildBit::USER_CUT: bits.userCut = value; break;
    case eGuildBit::DELETE: bits.deleteGuild = value; break;
    case eGuildBit::POSITION: bits.givePosition = value; break;
    case eGuildBit::MARK: bits.markUpdate = value; break;
    }
}

// For an answer: whether its bit was set; it is cleared.
inline bool TakeGuildBit(RequestDb3Bits& bits, eGuildBit bit)
{
    const bool held = IsGuildBit(bits, bit);
    SetGuildBit(bits, bit, false);
    return held;
}
