// Fuzz target: every reader of the programs' configuration and data text files. The first byte picks the reader,
// the rest is the file's text.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "AgentDemon/AgentConfig.h"
#include "GameSrv/core/process/GameSrvConfig.h"
#include "LogDemon/LogDemonConfig.h"
#include "LoginSrv/CaptchaList.h"
#include "LoginSrv/LoginCipher.h"
#include "LoginSrv/LoginConfig.h"
#include "LoginSrv/LoginSecrets.h"
#include "common/ConfigLines.h"
#include "common/DbSecrets.h"
#include "common/OperatorAllow.h"
#include "common/PeerNetworksSetting.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The reader is picked from the first byte, so an empty input has to leave before that byte is
    // read.
    if (size == 0)
        return 0;
    // The length is passed explicitly, so zero bytes inside the input stay part of the text. A
    // one-byte input gives size - 1 = 0, and the chosen reader gets an empty text.
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string error;
    // The remainder spreads all byte values over ten choices: 23 gives 3, the game server's
    // reader, and 9 falls to the default, the port parser.
    switch (data[0] % 10)
    {
    case 0:
        cLoginConfig::Parse(text, error);
        break;
    case 1:
        cLogDemonConfig::Parse(text, error);
        break;
    case 2:
        cAgentConfig::Parse(text, "AgentDemon", error);
        break;
    case 3: {
        std::istringstream file(text);
        GameSrvConfig config;
        std::string failedKey;
        ReadGameSrvConfig(file, "GameServer", config, failedKey);
        // The same whole text also goes to the number parser, whatever the configuration reader
        // made of it.
        ParseConfigNumber(text);
        break;
    }
    case 4: {
        // This parse takes no error text. Its result feeds both the login secrets and a direct
        // lookup of a user and password pair.
        const cDbSecrets secrets = cDbSecrets::Parse(text);
        cLoginSecrets::From(secrets, error);
        secrets.Value("DB_USER", "DB_PASSWORD");
        break;
    }
    case 5: {
        cPeerNetworks networks;
        ParseOperatorAllow(text, networks);
        break;
    }
    case 6: {
        const cConfigLines lines(text);
        std::string networks;
        ReadPeerNetworksSetting(lines, 0, networks, error);
        std::uint16_t login = 0, game = 0, log = 0;
        std::size_t next = 0;
        ReadServerPorts(lines, next, login, game, log, error);
        break;
    }
    case 7:
        cCaptchaList::Parse(text, error);
        break;
    case 8:
        cLoginCipher::ParseKeyTable(text, error);
        break;
    default: {
        std::uint16_t port = 0;
        ParseConfigPort(text, port);
        break;
    }
    }
    return 0;
}
