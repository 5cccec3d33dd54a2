#pragma once
// The console's agent list "Helmdesk.txt": 8-bit text of tokens separated by blanks, tabs and line ends, with "//"
// and "--" starting a comment to the end of the line. The first token titles the console, every further token is
// one agent's IPv4 address.
#include <string>
#include <vector>

struct sAgentList
{
    static constexpr std::size_t MAX_ADDRESS = 49;

    std::string title;
    std::vector<std::string> agents; // in file order; tokens longer than MAX_ADDRESS are left out
};

sAgentList ParseAgentList(const std::string& text);
// False, with `error` set, when the file cannot be read.
bool ReadAgentList(const std::string& path, sAgentList& list, std::string& error);
