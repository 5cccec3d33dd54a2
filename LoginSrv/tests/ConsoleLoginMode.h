#pragma once
// Setting the login mode through a console connection, as an operator's console does.
#include <gtest/gtest.h>

#include "LoginSrv/LoginMessages.h"
#include "tools/loginclient/LoginClient.h"

// Sends the mode, then a ping, and waits for the ping's reply, which carries the mode now in force.
inline void SetLoginModeThroughConsole(cLoginClient& console, std::uint32_t mode)
{
    const sMsgRoot request{kCategoryHelmdesk, std::uint8_t(NM_HELMDESK_LOGIN_MODE_0 + mode)};
    ASSERT_TRUE(console.SendConsole(&request, sizeof(request)));
    const sConsolePing ping{{kCategoryHelmdesk, NM_HELMDESK_PING}, 0};
    ASSERT_TRUE(console.SendConsole(&ping, sizeof(ping)));
    const auto reply = console.Read(true);
    ASSERT_TRUE(reply);
    const auto pingReply = reply->As<sConsolePingReply>();
    ASSERT_TRUE(pingReply);
    EXPECT_EQ(pingReply->loginMode, mode);
}
