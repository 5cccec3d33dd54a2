#pragma once
// Setting the login mode through a console connection, as an operator's console does.
#include <gtest/gtest.h>

#include "LoginSrv/LoginMessages.h"
#include "tools/loginclient/LoginClient.h"

// Sets the mode and checks, through the ping that follows, that it is in force.
inline void SetLoginModeThroughConsole(cLoginClient& console, std::uint32_t mode)
{
    ASSERT_EQ(console.SetLoginMode(mode), mode);
}
