#pragma once
// Where a program finds its configuration file and which folder it runs in.
#include <string>
#include <system_error>

struct sConfigLocation
{
    std::string path;             // the configuration file
    std::string workingDirectory; // the program's folder (with its '/') when the file lies beside it, else the current one
    bool nextToProgram = false;

    // Makes the working directory the current one.
    bool EnterWorkingDirectory(std::error_code& error) const;
};

// The program's path with its extension replaced by ".cfg" when that file exists, else "<current>/<name>.cfg".
sConfigLocation LocateConfig(const std::string& modulePath, const std::string& currentDirectory);

// The same, from the current folder of the process.
sConfigLocation LocateConfig(const std::string& modulePath);
