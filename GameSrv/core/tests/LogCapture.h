#pragma once
// The log lines written while a test's capture lives.
#include <string>
#include <string_view>
#include <vector>

#include "GameSrv/services/GameLog.h"

class cLogCapture
{
public:
    cLogCapture()
    {
        SetLogSink([this](std::string_view line) {
            lines.emplace_back(line);
            return true;
        });
    }
    ~cLogCapture() { SetLogSink({}); }
    cLogCapture(const cLogCapture&) = delete;
    cLogCapture& operator=(const cLogCapture&) = delete;
    // Whether a line holds the text.
    bool Has(std::string_view text) const
    {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> lines;
};
