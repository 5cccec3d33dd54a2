#pragma once
// A field server's game process with its PvP manager, and the inter-server messages it receives.
#include <functional>
#include <memory>

#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/core/tests/PlayerResultFixture.h"
#include "GameSrv/world/PVPManager.h"

class FieldPvPTest : public PlayerResultTest
{
protected:
    void SetUp() override
    {
        PlayerResultTest::SetUp();
        cCSLock lock(mGame->Lock());
        mPvP = std::make_unique<cPVPManager>();
        ASSERT_TRUE(mPvP->Init(_E_ST_ID_FIELD_, 1)) << mPvP->GetLoadError();
    }
    void TearDown() override
    {
        {
            cCSLock lock(mGame->Lock());
            mPvP->Release();
            mPvP.reset();
        }
        PlayerResultTest::TearDown();
    }
    // An inter-server message as the link delivers it, on the game thread's lock.
    void Link(const std::function<void(cWorldLink&)>& message)
    {
        cCSLock lock(mGame->Lock());
        message(mGame->Link());
    }

    std::unique_ptr<cPVPManager> mPvP;
};
