// Gatehost, the login server: command line, service mode, console mode and the captcha upload.
#include <strings.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "LoginSrv/CaptchaUpload.h"
#include "LoginSrv/LoginSrv.h"
#include "LoginSrv/LoginTrace.h"
#include "common/ConfigLocation.h"
#include "common/ConsoleKey.h"
#include "common/CrashDumpFilter.h"
#include "common/platform/ConsoleControl.h"
#include "common/platform/ErrorMessage.h"
#include "common/platform/ProcessIdentity.h"
#include "common/platform/SocketLayer.h"

namespace
{
constexpr const char* kDescription = "Login server: account login, server list and hand-over to the world servers.";

bool Is(const char* word, const char* expected) { return strcasecmp(word, expected) == 0; }

void PrintUsage(const char* program)
{
    std::printf("USAGE:\n");
    std::printf("%s [/INSTALL | /UNINSTALL | /INSERT | /TEST]\n\n", std::filesystem::path(program).stem().c_str());
    std::printf("    /INSTALL   Creates a service object and adds it to the specified service\n");
    std::printf("               control manager database.\n");
    std::printf("    /UNINSTALL Marks the specified service for deletion from the service\n");
    std::printf("               control manager database.\n");
    std::printf("    /INSERT    Upload script files to MSSQL Database.\n");
    std::printf("    /TEST      Running the Server Program in Console mode.\n");
    std::printf("    OPTIONS    -VERBOSE  Display Debug Information.\n");
    std::printf("               -PACKET   Display Network Information.\n");
    std::printf("\n");
}

void ServiceMain(int argc, char** argv)
{
    cLoginSrv server;
    server.ServiceStart(argc, argv);
}

int RunService()
{
    std::printf("StartServiceCtrlDispatcher being called.\n");
    std::printf("This may take several seconds.  Please wait.\n");
    std::fflush(stdout);
    const int error = cServiceDispatcher::Start(cLoginSrv::SERVICE, ServiceMain);
    if (error != 0)
    {
        std::string text;
        FormatErrorMessage(text, error);
        std::printf("\nStartServiceCtrlDispatcher (%d): %s\n", error, text.c_str());
        return 1;
    }
    return 0;
}

int Install()
{
    std::printf("\nInstallation to your service is initiated.\n");
    const bool done = cServiceHost::InstallService(GetModuleFileName(), cLoginSrv::SERVICE, SERVICE_DEMAND_START,
                                                   kDescription);
    std::printf(done ? "\nInstallation to your service is completed.\n"
                     : "\nInstallation to your service is not completed.\n");
    return done ? 0 : 1;
}

int Uninstall()
{
    std::printf("\nDeleting your service is initiated.\n");
    const bool done = cServiceHost::UninstallService(cLoginSrv::SERVICE);
    std::printf(done ? "\nDeleting your service is completed.\n" : "\nDeleting our service is not completed.\n");
    return done ? 0 : 1;
}

int Insert()
{
    std::printf("\n=============== INSERT START ===============\n");
    const sConfigLocation location = LocateConfig(GetModuleFileName());
    std::error_code error;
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
    for (int i = 2; i < argc; ++i)
    {
        if (Is(argv[i], "-VERBOSE"))
            gLoginTrace.verbose = true;
        else if (Is(argv[i], "-FPS"))
            gLoginTrace.fps = true;
        else if (Is(argv[i], "-PACKET"))
            gLoginTrace.packet = true;
        else if (Is(argv[i], "-UDP"))
            gLoginTrace.udp = true;
        else if (Is(argv[i], "-UDPPACKET"))
            gLoginTrace.udpPacket = true;
        else if (Is(argv[i], "-UDPFROM"))
            gLoginTrace.udpFrom = true;
    }
    cLoginSrv server;
    if (!cConsoleControl::SetHandler(cServiceHost::ConsoleCtrlHandler, true))
        return 1;
    const int result = server.Initialize(argc, argv);
    if (result != 0)
        std::printf("\nInitialize fail.\n");
    else
    {
        std::printf("\nRunning the Server in Console mode.\n");
        std::fflush(stdout);
        server.Run();
        std::printf("\nStopping the Server in Console mode.\n");
    }
    server.Stop();
    cConsoleControl::SetHandler(cServiceHost::ConsoleCtrlHandler, false);
    std::fflush(stdout);
    return result;
}
} // namespace

int main(int argc, char** argv)
{
    InstallCrashDumpFilter(cLoginSrv::SERVICE, true);
    StartSocketLayer();
    int result = 0;
    if (argc == 1)
    {
        PrintUsage(argv[0]);
        result = RunService();
    }
    else if (argc == 3 && Is(argv[1], "-def"))
        result = RunService();
    else if (Is(argv[1], "/INSTALL"))
        result = Install();
    else if (Is(argv[1], "/UNINSTALL"))
        result = Uninstall();
    else if (Is(argv[1], "/INSERT"))
        result = Insert();
    else if (Is(argv[1], "/TEST"))
        result = RunConsole(argc, argv);
    RemoveCrashDumpFilter();
    return result;
}
