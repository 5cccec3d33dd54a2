#pragma once
// The collector's two daily text files in the working directory: the warning log "<service>_YYYY_MM_DD.log"
// and the failure log "LYYYYMMDD.log" of the log-database calls. Several threads write them: each line goes
// to the file in one append, so lines never interleave.
#include <ctime>
#include <string>

class cDailyLog
{
public:
    // "%s_%04d_%02d_%02d.log"
    static std::string WarningFileName(const char* serviceName, const std::tm& local);
    // "L%04d%02d%02d.log"
    static std::string FailureFileName(const std::tm& local);

    // "%04d %02d %02d::%02d %02d %02d : %s\n" appended to the day's warning log.
    static bool WriteWarning(const char* serviceName, const std::string& text);
    // "%04d-%02d-%02d %02d:%02d:%02d " and the text appended, with a line end, to the day's failure log.
    static bool WriteFailure(const std::string& text);

    // Appends the whole line with one write; false when the file cannot be opened or written.
    static bool AppendLine(const std::string& path, const std::string& line);

    // The current local time.
    static std::tm Now();
};
