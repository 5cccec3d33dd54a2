#pragma once
// Who and what the running process is.
#include <string>

// Full path of the running executable; empty when it cannot be read.
std::string GetModuleFileName();

// The account name the process runs under (its effective user); false when it has no entry.
bool GetUserName(std::string& name);
