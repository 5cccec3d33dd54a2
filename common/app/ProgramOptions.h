#pragma once
// The console options of a program ("-VERBOSE", "-UDP", "-DEF NAME" ...), declared once as a table and read by
// one parser: a word sets its flag or hands the next word to its value step; words compare without case. The
// service programs ignore words that name no option; a strict reading refuses them and a value option without its
// value.
#include <functional>
#include <vector>

struct sProgramOption
{
    const char* word;
    bool* flag = nullptr;
    // Takes the word after the option when there is one; false refuses it and ends the parsing.
    std::function<bool(const char*)> value = {};
};

enum class eOptionReading
{
    Lenient, // unknown words are ignored, a value option at the end keeps its default
    Strict,  // both refuse the command line
};

// The options in argv[first] .. argv[argc - 1]; false when a value step refused its value (or, read strictly, a
// word named no option or a value was missing).
bool ParseProgramOptions(int argc, char** argv, int first, const std::vector<sProgramOption>& options,
                         eOptionReading reading = eOptionReading::Lenient);
