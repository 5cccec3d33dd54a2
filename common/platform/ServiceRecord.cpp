/*
 * Converts service configurations and status records to "key=value" lines and back. Both
 * formatters write through Append, and both parsers hand ForEachEntry a visitor that stores each
 * value by its key and returns false to end the parse. Text is not escaped, so values must satisfy
 * IsValidServiceValue to survive the round trip. A failed parse leaves the record partly filled
 * with the entries read before the bad one.
 */
#include "common/platform/ServiceRecord.h"

#include <charconv>

namespace
{
template <typename T>
bool ParseNumber(std::string_view text, T& value)
{
    // The whole text must be one number in range for T: "12" passes, while "", "12x" and, for an
    // unsigned T, "-1" fail.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

template <typename Visit>
bool ForEachEntry(std::string_view text, Visit visit)
{
    while (!text.empty())
    {
        std::size_t end = text.find('\n');
        // When no line end is left, end is npos and substr takes all the remaining text, so the
        // last line needs no '\n'.
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty())
            continue;
        std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            return false;
        // Only the first '=' separates: "arg=mode=fast" gives the key "arg" and the value
        // "mode=fast".
        if (!visit(line.substr(0, equals), line.substr(equals + 1)))
            return false;
    }
    return true;
}

void Append(std::string& out, std::string_view key, std::string_view value)
{
    out.append(key).append("=").append(value).append("\n");
}
} // namespace

bool IsValidServiceValue(std::string_view value)
{
    // A '\n' inside a value would start a new entry when read back. '=' and spaces are allowed,
    // since the split uses only the first '=' and nothing is trimmed.
    return value.find('\n') == std::string_view::npos && value.find('\r') == std::string_view::npos &&
           value.find('\0') == std::string_view::npos;
}

std::string FormatServiceConfig(const ServiceConfig& config)
{
    std::string out;
    Append(out, "name", config.name);
    Append(out, "display", config.displayName);
    Append(out, "description", config.description);
    Append(out, "type", std::to_string(config.serviceType));
    Append(out, "start", std::to_string(config.startType));
    // One line per word, in order, keeps the argument vector intact: a word with spaces needs no
    // quoting.
    for (const std::string& word : config.command)
        Append(out, "arg", word);
    for (const std::string& name : config.dependencies)
        Append(out, "depends", name);
    return out;
}

bool ParseServiceConfig(std::string_view text, ServiceConfig& config)
{
    // Starting from a fresh record keeps old arguments and dependencies from mixing with the
    // appended ones, and gives absent keys their defaults.
    config = ServiceConfig();
    return ForEachEntry(text, [&](std::string_view key, std::string_view value) {
        if (key == "name")
            config.name = value;
        else if (key == "display")
            config.displayName = value;
        else if (key == "description")
            config.description = value;
        else if (key == "type")
            return ParseNumber(value, config.serviceType);
        else if (key == "start")
            return ParseNumber(value, config.startType);
        else if (key == "arg")
            config.command.emplace_back(value);
        else if (key == "depends")
            config.dependencies.emplace_back(value);
        // Reached by text keys and unknown keys alike. A repeated single-valued key overwrites the
        // earlier value, while "arg" and "depends" accumulate.
        return true;
    });
}

std::string FormatServiceStatus(const ServiceStatusRecord& record)
{
    const ServiceStatus& s = record.status;
    std::string out;
    Append(out, "type", std::to_string(s.serviceType));
    Append(out, "state", std::to_string(s.currentState));
    Append(out, "accepted", std::to_string(s.controlsAccepted));
    Append(out, "exitcode", std::to_string(s.win32ExitCode));
    Append(out, "specificexitcode", std::to_string(s.serviceSpecificExitCode));
    Append(out, "checkpoint", std::to_string(s.checkPoint));
    Append(out, "waithint", std::to_string(s.waitHint));
    Append(out, "pid", std::to_string(record.pid));
    Append(out, "starttime", std::to_string(record.startTime));
    return out;
}

bool ParseServiceStatus(std::string_view text, ServiceStatusRecord& record)
{
    // Keys missing from the text leave their fields at zero.
    record = ServiceStatusRecord();
    ServiceStatus& s = record.status;
    return ForEachEntry(text, [&](std::string_view key, std::string_view value) {
        if (key == "type")
            return ParseNumber(value, s.serviceType);
        if (key == "state")
            return ParseNumber(value, s.currentState);
        // Any number that fits is stored; it is not checked against eServiceState.
        if (key == "accepted")
            return ParseNumber(value, s.controlsAccepted);
        if (key == "exitcode")
            return ParseNumber(value, s.win32ExitCode);
        if (key == "specificexitcode")
            return ParseNumber(value, s.serviceSpecificExitCode);
        if (key == "checkpoint")
            return ParseNumber(value, s.checkPoint);
        if (key == "waithint")
            return ParseNumber(value, s.waitHint);
        if (key == "pid")
            return ParseNumber(value, record.pid);
        if (key == "starttime")
            return ParseNumber(value, record.startTime);
        return true;
    });
}
