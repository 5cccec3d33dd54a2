/*
 * Turns a request code into its name by a linear search of a table built from the one code list.
 */
#include "GameSrv/db/SQLCodes.h"

namespace
{
struct CodeName
{
    std::uint32_t code;
    const char* name;
};

#define SQL_CODE_NAME(name, value) {value, #name},
constexpr CodeName kNames[] = {NYRA_SQL_CODES(SQL_CODE_NAME)};
#undef SQL_CODE_NAME
} // namespace

const char* SQLCodeName(std::uint32_t code)
{
    for (const CodeName& entry : kNames)
    {
        if (entry.code == code)
            return entry.name;
    }
    return nullptr;
}
