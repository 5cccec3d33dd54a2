/*
 * Walks the words once, taking the first table entry that matches; a value option also consumes
 * the word behind it.
 */
#include "common/app/ProgramOptions.h"

#include "common/ServiceCommands.h"

bool ParseProgramOptions(int argc, char** argv, int first, const std::vector<sProgramOption>& options,
                         eOptionReading reading)
{
    const bool strict = reading == eOptionReading::Strict;
    for (int i = first; i < argc; ++i)
    {
        const sProgramOption* named = nullptr;
        for (const sProgramOption& option : options)
            if (IsCommandWord(argv[i], option.word))
            {
                named = &option;
                break;
            }
        if (!named)
        {
            if (strict)
                return false;
            continue;
        }
        // Set before the value is looked at, so it stays set when the value is missing or refused.
        if (named->flag)
            *named->flag = true;
        if (!named->value)
            continue;
        if (i + 1 >= argc)
            return !strict;
        // Advancing i keeps a value that is spelled like an option from being read as one.
        if (!named->value(argv[++i]))
            return false;
    }
    return true;
}
