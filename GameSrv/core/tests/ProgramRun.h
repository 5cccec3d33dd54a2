#pragma once
// A program copied into a folder of its own (so that its configuration lies beside it), run in console mode with
// its output in a file; killed when the test ends while it still runs. The world server's end-to-end tests start
// Worldhost, Gatehost and Chronicler with it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/tests/WaitUntil.h"

extern char** environ;

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class cProgramRun
{
public:
    cProgramRun(const std::filesystem::path& folder, const std::filesystem::path& built) : mFolder(folder)
    {
        std::filesystem::create_directories(folder);
        mProgram = folder / built.filename();
        std::filesystem::copy_file(built, mProgram);
        mOutput = folder / "console.txt";
    }
    ~cProgramRun() { End(); }

    // Kills the program if it still runs.
    void End()
    {
        if (mPid != 0 && !Exited())
        {
            ::kill(mPid, SIGKILL);
            ::waitpid(mPid, nullptr, 0);
            mExited = true;
        }
    }

    bool Start(std::vector<std::string> arguments)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, mOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::string path = mProgram.string();
        std::vector<char*> argv = {path.data()};
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        int error = posix_spawn(&mPid, path.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // A program started again after it ended runs anew.
        mExited = false;
        mStatus = 0;
        return error == 0;
    }
    // Until the console shows the text, or the program ends.
    bool WaitFor(const std::string& text)
    {
        return WaitUntil([&] { return Exited() || Console().find(text) != std::string::npos; },
                         std::chrono::seconds(60)) &&
               !Exited();
    }
    // The exit code; -1 when it does not end by itself within the limit.
    int Wait(std::chrono::seconds limit = std::chrono::seconds(60))
    {
        if (!WaitUntil([&] { return Exited(); }, limit))
            return -1;
        return WIFEXITED(mStatus) ? WEXITSTATUS(mStatus) : -1;
    }
    void Signal(int signal) { ::kill(mPid, signal); }
    // Sends the signal (Ctrl-C by default) and waits for the exit code. A world server's stop may wait 30 s for
    // each of its two databases' last answers, which a loaded machine can use up.
    int Interrupt(int signal = SIGINT)
    {
        Signal(signal);
        return Wait(std::chrono::seconds(120));
    }
    std::string Console() const { return ReadFile(mOutput); }
    const std::filesystem::path& Folder() const { return mFolder; }

private:
    bool Exited()
    {
        mExited = mExited || ::waitpid(mPid, &mStatus, WNOHANG) == mPid;
        return mExited;
    }

    std::filesystem::path mFolder;
    std::filesystem::path mProgram;
    std::filesystem::path mOutput;
    pid_t mPid = 0;
    int mStatus = 0;
    bool mExited = false;
};
