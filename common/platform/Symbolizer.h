#pragma once
// Names for code addresses of this process: module, section, function and source line, read with libdw from the
// modules mapped at construction. It allocates: use it only where that is acceptable (see FatalSignal.h).
#include <cstddef>
#include <cstdint>
#include <string>

struct Dwfl;

class cSymbolizer
{
public:
    cSymbolizer();
    ~cSymbolizer();
    cSymbolizer(const cSymbolizer&) = delete;
    cSymbolizer& operator=(const cSymbolizer&) = delete;

    bool IsValid() const { return mDwfl != nullptr; }

    // The path of the module that holds the address (empty when none does), the 1-based number of its section
    // that holds it and the offset within that section (both 0 when no section does). True when a section was
    // found.
    bool FindModuleSection(std::uintptr_t address, char* name, std::size_t length, std::uint32_t& section,
                           std::uintptr_t& offset);
    // Readable name of the function that holds the address, and the address's offset in it; empty when unknown.
    std::string FunctionName(std::uintptr_t address, std::uintptr_t& offset);
    bool SourceLine(std::uintptr_t address, std::string& file, int& line);

private:
    Dwfl* mDwfl = nullptr;
};
