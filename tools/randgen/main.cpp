// randgen FOLDER [SEED]: writes "rand_million." and "rand_hundred." into FOLDER.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/randgen/RandGen.h"

// The exit status tells a script what happened: 2 for a wrong argument count, 1 when a table
// cannot be written, 0 when both are.
int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3)
    {
        std::fprintf(stderr, "usage: %s FOLDER [SEED]\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    // Base 0 lets the seed be decimal, hex or octal: "16", "0x10" and "020" all give 16.
    std::uint64_t seed = argc == 3 ? std::strtoull(argv[2], nullptr, 0) : RAND_DEFAULT_SEED;
    std::string million = folder + "/rand_million.";
    std::string hundred = folder + "/rand_hundred.";
    // The || stops at the first failed write, so the second table is then never made. It takes
    // seed + 1 so the two tables do not start from the same seed.
    if (!WriteTable(million, MakeFractions(RAND_MILLION_COUNT, seed)) ||
        !WriteTable(hundred, MakeHundredths(seed + 1)))
    {
        std::fprintf(stderr, "randgen: cannot write the tables into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
