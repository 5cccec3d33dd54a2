#pragma once
// Chronicler's process object: reads the configuration, then starts the sender, the log-database pool and the
// receiver, and stops them in the order receiver, pool, sender.
#include <cstdint>
#include <memory>
#include <string>

#include "LogDemon/LogDemonConfig.h"
#include "LogDemon/LogRecver.h"
#include "common/ServiceHost.h"

class cLogSender;
class cSQLLog;

struct sLogDemonOptions
{
    bool verbose = false; // "-VERBOSE": the start-up information
    cLinkTrace trace;     // "-UDP", "-UDPPACKET", "-UDPFROM"
};

class cLogDemon : public cServiceHost
{
public:
    static constexpr const char* DEFAULT_SERVICE_NAME = "LogDemon";
    static constexpr const char* DATA_SOURCE = "NYRA_LOGDB";
    static constexpr std::uint32_t IO_BUFFER_SIZE = 0x8000;

    explicit cLogDemon(sLogDemonOptions options = {});
    ~cLogDemon() override;

    // 0 when the collector runs, 1 on failure.
    int Initialize(int argc, char** argv) override;

    cLogRecver* Recver() { return mRecver.get(); }
    cSQLLog* SQLLog() { return mSQLLog.get(); }
    const sLogDemonConfig& Config() const { return mConfig; }

protected:
    void StopParts() override;
    const char* ServiceName() const override { return DEFAULT_SERVICE_NAME; }

private:
    bool ReadIdentity();
    bool ReadConfiguration();
    void DeleteParts();

    sLogDemonOptions mOptions;
    sLogDemonConfig mConfig;
    std::string mConfigPath;
    std::string mUserName;
    std::unique_ptr<cLogSender> mSender;
    std::unique_ptr<cSQLLog> mSQLLog;
    std::unique_ptr<cLogRecver> mRecver;
};
