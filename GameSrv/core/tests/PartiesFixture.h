#pragma once
// A talk-test fixture with the party manager in place on the game process's party host.
#include <memory>

#include "GameSrv/core/requests/GamePartyHost.h"

template <class Base>
class WithParties : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        cCSLock lock(this->mGame->Lock());
        mHost = std::make_unique<cGamePartyHost>(*this->mGame);
        mParties = std::make_unique<cPartyManager>();
        mParties->SetHost(mHost.get());
        ASSERT_TRUE(mParties->Init(0));
    }
    void TearDown() override
    {
        {
            cCSLock lock(this->mGame->Lock());
            mParties.reset();
        }
        Base::TearDown();
    }

    std::unique_ptr<cGamePartyHost> mHost;
    std::unique_ptr<cPartyManager> mParties;
};
