// Fuzz target: the field cutter of the text tables, with the separators the tables use, on any bytes. Every field
// takes at least one byte, so more fields than bytes means a stuck scan.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/Tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    for (const char* separators : {" \t\r\n", "\t\r\n,", ""})
    {
        cTokenizer tokenizer(text, static_cast<std::uint32_t>(size), separators, "fuzz");
        std::string field;
        std::size_t fields = 0;
        while (!tokenizer.AtEnd() && tokenizer.GetToken(field))
        {
            if (++fields > size || field.size() > cTokenizer::kMaxField || tokenizer.GetTokenLine() > size + 1)
                std::abort();
        }
    }
    return 0;
}
