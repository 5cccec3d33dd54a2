#include "common/app/ProgramOptions.h"

#include "common/ServiceCommands.h"

bool ParseProgramOptions(int argc, char** argv, int first, std::initializer_list<sProgramOption> options)
{
    for (int i = first; i < argc; ++i)
    {
        for (const sProgramOption& option : options)
        {
            if (!IsCommandWord(argv[i], option.word))
                continue;
            if (option.flag)
                *option.flag = true;
            if (option.value && i + 1 < argc && !option.value(argv[++i]))
                return false;
            break;
        }
    }
    return true;
}
