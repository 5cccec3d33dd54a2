#pragma once
// The login server's messages on the reliable UDP link: the server messages to the world servers (types 0, 1, 2
// and 23, TOS 6) and the log records to the log collector (kinds 0, 1 and 5, TOS 5), built on the link's sender.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class cSender;
struct sLogWriter;

class cLoginLink
{
public:
    static constexpr const char* SERVICE_NAME = "LoginServer";
    // What one datagram of the sender's 32,768-byte buffers carries behind its header.
    static constexpr std::size_t MAX_PAYLOAD = 32'768 - 14;

    cLoginLink(cSender& sender, std::uint16_t gamePort, std::uint16_t logPort, std::string hostName);

    bool RequestServerStatus();
    bool SendServerStatus(std::uint32_t channelId, std::uint8_t state);
    bool SendServerStatusList(const std::vector<std::pair<std::uint32_t, std::uint8_t>>& channels);
    bool KickSession(std::uint32_t memberIdx);

    // Kind 0: a text line. Kind 1: a member event (audit 0 success, 1 failure; event 0 login, 255 logout).
    // Kind 5: concurrent users of one server. The text ends the datagram without its NUL.
    bool LogText(const std::string& text);
    bool LogMember(std::uint8_t audit, std::uint8_t event, std::uint32_t memberIdx, const char* address,
                   const std::string& text);
    bool LogConcurrent(std::uint32_t server, std::uint32_t minimum, std::uint32_t maximum, const std::string& text);

private:
    bool SendMessage(const std::vector<std::uint8_t>& payload);
    template <class Record> bool SendLog(const Record& record, const std::string& text);
    // The login server's side of a record made now; kind 5 carries the server it counts.
    sLogWriter Writer(std::uint32_t serverNo) const;

    cSender& mSender;
    const std::uint16_t mGamePort;
    const std::uint16_t mLogPort;
    const std::string mHostName;
};
