#pragma once
// Chronicler's process object: reads the configuration, then starts the sender, the log-database pool and the
// receiver as the parts of the program, which stops them in the order receiver, pool, sender.
#include <cstdint>
#include <memory>
#include <string>

#include "LogDemon/LogDemonConfig.h"
#include "LogDemon/LogRecver.h"
#include "common/ServiceHost.h"
#include "common/app/ProgramParts.h"
#include "common/app/TraceOptions.h"

class cLogSender;
class cSQLLog;

class cLogDemon : public cServiceHost
{
public:
    static constexpr const char* DEFAULT_SERVICE_NAME = "LogDemon";
    static constexpr const char* DATA_SOURCE = "NYRA_LOGDB";
    static constexpr std::uint32_t IO_BUFFER_SIZE = 0x8000;

    // "-VERBOSE" prints the start-up information, "-UDP", "-UDPPACKET", "-UDPFROM" the link's lines.
    explicit cLogDemon(sTraceOptions options = {});
    ~cLogDemon() override;

    // 0 when the collector runs, 1 on failure.
    int Initialize(int argc, char** argv) override;

    cLogRecver* Recver() { return mRecver ? mRecver->Get() : nullptr; }
    cSQLLog* SQLLog() { return mSQLLog ? mSQLLog->Get() : nullptr; }
    const sLogDemonConfig& Config() const { return mConfig; }

protected:
    void StopParts() override;
    const char* ServiceName() const override { return DEFAULT_SERVICE_NAME; }

private:
    // The prologue, the configuration and the working directory.
    bool ReadConfiguration();
    // The sender, the pool and the receiver in their start order; the pool logs in with user and password.
    void DeclareParts(const std::string& user, const std::string& password);

    sTraceOptions mOptions;
    sLogDemonConfig mConfig;
    std::string mConfigPath;
    std::string mUserName;
    cProgramParts mParts;
    cProgramPart<cLogSender>* mSender = nullptr;
    cProgramPart<cSQLLog>* mSQLLog = nullptr;
    cProgramPart<cLogRecver>* mRecver = nullptr;
};
