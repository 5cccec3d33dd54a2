#pragma once
// The start-up prologue of every program, before it reads its configuration: the account it runs under, the host's
// network parameters and where its configuration and working directory lie. With "-VERBOSE" it prints them:
//
//   User Name............: nyra          (the identity lines of cWSAStartup::PrintIdentity)
//   ...
//   Binary Path Name.....: /opt/nyra/Worldhost
//   Working Directory....: /opt/nyra/
//   Module Path Name.....: /opt/nyra/Worldhost.cfg
#include <string>

#include "common/ConfigLocation.h"

class cWSAStartup;

// How one program runs the prologue.
struct sPrologueStyle
{
    bool verbose = false;         // "-VERBOSE": print the identity, the paths and a failure
    bool userNameRequired = true; // false: a name that cannot be read stays empty and the start goes on
    bool blankLines = false;      // a blank line before and after the identity lines and after the paths
};

struct sProgramPrologue
{
    std::string userName;
    sConfigLocation config;
};

// Reads the user name and the host's network parameters (into host.mNetworkParams) and finds the configuration of
// the program at modulePath. False when the start cannot go on: with "-VERBOSE" "\nGetUserName (%d): %s\n" or
// "\nGetNetworkParams (%d): %s\n" with the system's error code and text is printed.
bool RunProgramPrologue(cWSAStartup& host, const std::string& modulePath, const sPrologueStyle& style,
                        sProgramPrologue& result);
