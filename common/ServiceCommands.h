#pragma once
// The commands every server program's main() offers around its process object: the service dispatch of
// "-def", "/INSTALL", "/UNINSTALL" and the console mode of "/TEST", with the lines they print.
#include <string>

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
