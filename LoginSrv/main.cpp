// Gatehost, the login server: command line, service mode, console mode and the captcha upload.
#include <cstdio>
#include <string>
#include <system_error>

#include "LoginSrv/CaptchaUpload.h"
#include "LoginSrv/LoginSrv.h"
#include "LoginSrv/LoginTrace.h"
#include "common/ConfigLocation.h"
#include "common/ConsoleKey.h"
#include "common/ServiceCommands.h"
#include "common/app/ProgramFrame.h"
#include "common/platform/ProcessIdentity.h"

namespace
{
constexpr const char* kDescription = "Login server: account login, server list and hand-over to the world servers.";

void ServiceMain(int argc, char** argv)
{
    cLoginSrv server;
    server.ServiceStart(argc, argv);
}

// Returns 0 only when the upload reports success. The result starts at 1, so missing credentials
// and a failed upload end the same way, each with its reason printed.
int Insert()
{
    std::printf("\n=============== INSERT START ===============\n");
    const sConfigLocation location = LocateConfig(GetModuleFileName());
    std::error_code error;
    // The upload opens captcha/captcha.txt relative to the working directory, so the directory has
    // to be entered before it runs.
    location.EnterWorkingDirectory(error);
    std::string reason;
    auto secrets = cLoginSecrets::Find(location.path, reason);
    int result = 1;
    if (!secrets)
        std::printf("database login: %s\n", reason.c_str());
    else
    {
        const bool done =
            cCaptchaUpload::Run(cLoginSrv::MEMBER_DSN, secrets->member.user, secrets->member.password, reason);
        // Wiped straight after their last use and before the outcome is looked at, so success and
        // failure both clear the credentials.
        secrets->Wipe();
        result = done ? 0 : 1;
        if (!done)
            std::printf("%s\n", reason.c_str());
    }
    if (result == 0)
        std::printf("\nTB_CAPTCHA table has been completed.\n");
    else
    {
        std::printf("TB_CAPTCHA table was not complete!!!\n");
        std::printf("Press Any Key to Continue...\n");
        // A failed run asks for a key twice, here and again before returning.
        ReadConsoleKey();
    }
    std::printf("\n=============== Completed ===============\n");
    std::printf("\nINSERT - ERROR(=%d)\n", result);
    std::printf("\nPress Any Key to Continue.");
    ReadConsoleKey();
    return result;
}

int RunConsole(int argc, char** argv)
{
    // Fills the shared trace settings before the server object exists, so they are in place when
    // its console run begins.
    ParseTraceOptions(argc, argv, 2, gLoginTrace);
    cLoginSrv server;
    return RunConsoleMode(server, argc, argv);
}

int Commands(int argc, char** argv)
{
    // A command stands in two places of this record, the usage text and the handler list at the
    // end, and a new one needs both. The /INSERT handler ignores its arguments.
    const sServiceProgram program{{"[/INSTALL | /UNINSTALL | /INSERT | /TEST]", false, true, "Server", true},
                                  kDescription,
                                  [] { return cLoginSrv::SERVICE; },
                                  ServiceMain,
                                  RunConsole,
                                  true,
                                  {},
                                  {{"/INSERT", [](int, char**) { return Insert(); }}}};
    return RunServiceCommandLine(program, GetModuleFileName(), argc, argv);
}
} // namespace

int main(int argc, char** argv)
{
    return RunProgramFrame({cLoginSrv::SERVICE, true, true}, argc, argv, Commands);
}
