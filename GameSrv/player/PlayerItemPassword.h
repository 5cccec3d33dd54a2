#pragma once
// A character's item password: whether one is stored, the lock switch and the unlock of this session, the stored
// password's salt, and the lock check the services make. The state and the option word are fields of the
// character's progress record (sent to the client and saved with it): the component keeps them there.
#include <cstdint>

#include "GameSrv/protocol/PlayerProtocol.h"

class cPlayerItemPassword
{
public:
    explicit cPlayerItemPassword(PlayerProgress& progress) : mProgress(&progress) {}
    // A new character: no salt; the state and option come with the progress record.
    void Reset() { mSalt[0] = 0; }

    // 0 unlocked since entering, 1 a password is stored, 2 none.
    std::uint32_t GetItemPwdState() const { return mProgress->itemPwdState; }
    void SetItemPwdState(std::uint32_t state) { mProgress->itemPwdState = state; }
    // Bit 0 the lock is switched on, bit 1 unlocked since entering.
    std::uint32_t GetItemPwdOption() const { return mProgress->optionBits; }
    void SetItemPwdOption(std::uint32_t option) { mProgress->optionBits = option; }
    std::uint32_t* ItemPwdOptionWord() { return &mProgress->optionBits; }
    // The stored password's salt (hexadecimal), from the selected row; empty while none is stored.
    const char* GetItemPwdSalt() const { return mSalt; }
    void SetItemPwdSalt(const char* salt);
    // The lock check of a service: 0 free, 6 while the item password is on and not unlocked.
    std::uint32_t CheckItemPwdLock(std::uint32_t code) const;

private:
    PlayerProgress* mProgress;
    char mSalt[25] = {};
};
