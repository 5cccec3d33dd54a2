/*
 * Gathers the user name, the network parameters and the configuration's location in that order,
 * printing only when verbose. A failure in the first two can end the prologue before result.config
 * is filled.
 */
#include "common/app/ProgramPrologue.h"

#include <cerrno>
#include <cstdio>

#include "common/WSAStartup.h"
#include "common/platform/ErrorMessage.h"
#include "common/platform/ProcessIdentity.h"

namespace
{
// Prints a failed call's error with "-VERBOSE"; a call that set no errno reports `fallback`.
void PrintFailure(bool verbose, const char* format, int fallback)
{
    // Read first, as the formatting and printing below may change errno.
    const int code = errno != 0 ? errno : fallback;
    if (!verbose)
        return;
    std::string text;
    FormatErrorMessage(text, code);
    std::printf(format, code, text.c_str());
    std::fflush(stdout);
}
} // namespace

bool RunProgramPrologue(cWSAStartup& host, const std::string& modulePath, const sPrologueStyle& style,
                        sProgramPrologue& result)
{
    // Successful calls need not reset errno, so an older value could pass for this call's error.
    errno = 0;
    if (!GetUserName(result.userName))
    {
        // Discards whatever the failed call left, so a tolerated failure yields an empty name.
        result.userName.clear();
        if (style.userNameRequired)
        {
            PrintFailure(style.verbose, "\nGetUserName (%d): %s\n", ENOENT);
            return false;
        }
    }
    // Cleared again because a tolerated user name failure may have left its code behind.
    errno = 0;
    if (!host.FillNetworkParams())
    {
        PrintFailure(style.verbose, "\nGetNetworkParams (%d): %s\n", EIO);
        return false;
    }
    const char* blank = style.blankLines ? "\n" : "";
    if (style.verbose)
    {
        std::printf("%s", blank);
        // Reads mNetworkParams, so it has to come after FillNetworkParams succeeded.
        host.PrintIdentity(result.userName);
        std::printf("%s", blank);
    }

    result.config = LocateConfig(modulePath);
    if (style.verbose)
    {
        std::printf("Binary Path Name.....: %s \n", modulePath.c_str());
        std::printf("Working Directory....: %s \n", result.config.workingDirectory.c_str());
        std::printf("Module Path Name.....: %s \n%s", result.config.path.c_str(), blank);
        std::fflush(stdout);
    }
    return true;
}
