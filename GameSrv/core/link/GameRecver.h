#pragma once
// The world server's receiver on the reliable link: every server message it delivers is posted to the game thread's
// inbox and there goes through the message switch, which drops it before the started flag, for an unknown type, for a
// payload shorter than its type's record (with a log line) and when the type's origin rule does not concern this
// channel, and otherwise hands it to the game process's handler of its type.
#include <cstdint>

#include "common/net/Recver.h"

class cGameRecver : public cRecver
{
public:
    explicit cGameRecver(cSender& sender);
    ~cGameRecver() override;

    void BatchComplete(char* payload, std::uint32_t length, std::uint8_t tos) override;
    // True when a handler was called, false when the message was dropped.
    static bool MessageSwitch(const char* payload, std::uint32_t length);
};
