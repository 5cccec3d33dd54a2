#pragma once
// The commands every server program's main() offers around its process object: the service dispatch of
// "-def", "/INSTALL", "/UNINSTALL" and the console mode of "/TEST", with the lines they print. One dispatcher
// (RunServiceCommandLine) reads the command line of every server program from the program's description.
#include <functional>
#include <string>
#include <vector>

class cServiceHost;

// What a program's usage text lists.
struct sServiceUsage
{
    const char* commands; // e.g. "[/INSTALL | /UNINSTALL | /TEST]"
    bool named;           // the service name is given with "-DEF NAME"
    bool insert;          // "/INSERT" uploads the script files
    const char* kind;     // "Server" or "Demon": what "/TEST" runs
    bool closingBlank;    // a blank line ends the text
};

// The text a program prints when it is started without arguments.
void PrintServiceUsage(const std::string& programName, const sServiceUsage& usage);

// Whether a command-line word is the expected one, compared without case.
bool IsCommandWord(const char* word, const char* expected);

// Hands the main thread to the service dispatcher for `name`; 0, or 1 after printing why it failed.
int DispatchService(const char* name, void (*serviceMain)(int argc, char** argv));

// Installs the program at `modulePath` as the demand-started service `name`; 0 or 1.
int InstallServiceCommand(const std::string& modulePath, const std::string& name, const char* description);
int UninstallServiceCommand(const std::string& name);

// "/INSTALL -DEF NAME" and "/UNINSTALL -DEF NAME" from argv; other arguments print the command's usage and give 1.
int InstallNamedServiceCommand(int argc, char** argv, const std::string& modulePath, const char* description);
int UninstallNamedServiceCommand(int argc, char** argv);

// Console mode: the console control handler around Initialize, Run and Stop; the result of Initialize.
int RunConsoleMode(cServiceHost& host, int argc, char** argv);

// A program's own command word ("/INSERT", "/VER"), run with the whole command line.
struct sProgramCommand
{
    const char* word;
    std::function<int(int argc, char** argv)> run;
};

// What a server program's command line runs.
struct sServiceProgram
{
    sServiceUsage usage; // usage.named: "/INSTALL" and "/UNINSTALL" take "-DEF NAME"
    const char* description;
    std::function<const char*()> serviceName; // the name the service runs under
    void (*serviceMain)(int argc, char** argv);
    std::function<int(int argc, char** argv)> console; // "/TEST"
    bool dispatchBare = false; // without arguments: the usage, then run as the service
    // "-def NAME": takes the name, false ending the command; none keeps the program's one name.
    std::function<bool(const char* name)> rename;
    std::vector<sProgramCommand> own;
};

// The first argument, compared without case: none (the usage), "-def NAME" (exactly three arguments: run as the
// service), "/INSTALL", "/UNINSTALL", the program's own words, "/TEST"; any other runs nothing and gives 0. The
// usage shows the base name of `modulePath`, which is also what the service installed runs. The command's result.
int RunServiceCommandLine(const sServiceProgram& program, const std::string& modulePath, int argc, char** argv);
