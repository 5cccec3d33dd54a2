/*
 * Looks up code addresses through one libdwfl session that describes this process. The constructor
 * reports the modules mapped at that time; code loaded later is unknown to the session. Each
 * lookup first finds the module that holds the address, then asks it for a section, symbol or
 * line, and returns empty or false when a step finds nothing.
 */
#include "common/platform/Symbolizer.h"

#include <cxxabi.h>
#include <elfutils/libdwfl.h>
#include <libelf.h>
#include <unistd.h>

#include <cstdlib>

#include "common/platform/SignalSafeText.h"

namespace
{
// A null path makes libdwfl use its default search for separate debug files. CALLBACKS keeps this
// variable's address, so it must outlive every session.
char* gDebugInfoPath = nullptr;

const Dwfl_Callbacks CALLBACKS = {
    dwfl_linux_proc_find_elf,
    dwfl_standard_find_debuginfo,
    nullptr,
    &gDebugInfoPath,
};
} // namespace

cSymbolizer::cSymbolizer()
{
    mDwfl = dwfl_begin(&CALLBACKS);
    if (mDwfl == nullptr)
        return;
    // If reporting fails the session is dropped, and a null mDwfl makes each lookup return early.
    if (dwfl_linux_proc_report(mDwfl, getpid()) != 0 || dwfl_report_end(mDwfl, nullptr, nullptr) != 0)
    {
        dwfl_end(mDwfl);
        mDwfl = nullptr;
    }
}

cSymbolizer::~cSymbolizer()
{
    if (mDwfl != nullptr)
        dwfl_end(mDwfl);
}

bool cSymbolizer::FindModuleSection(std::uintptr_t address, char* name, std::size_t length, std::uint32_t& section,
                                    std::uintptr_t& offset)
{
    section = 0;
    offset = 0;
    if (length > 0)
        name[0] = '\0';
    if (mDwfl == nullptr)
        return false;
    Dwfl_Module* module = dwfl_addrmodule(mDwfl, address);
    if (module == nullptr)
        return false;
    const char* path = dwfl_module_info(module, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (path == nullptr)
        return false;
    // The name is filled before the section search, so it stays usable when that fails; a path
    // longer than the buffer is cut.
    cSignalSafeText(name, length).Text(path);

    Dwarf_Addr within = address;
    Dwarf_Addr bias = 0;
    // Rewrites within from an address into an offset in the section found.
    Elf_Scn* found = dwfl_module_address_section(module, &within, &bias);
    if (found == nullptr)
        return false;
    section = static_cast<std::uint32_t>(elf_ndxscn(found));
    offset = static_cast<std::uintptr_t>(within);
    return true;
}

std::string cSymbolizer::FunctionName(std::uintptr_t address, std::uintptr_t& offset)
{
    offset = 0;
    if (mDwfl == nullptr)
        return {};
    Dwfl_Module* module = dwfl_addrmodule(mDwfl, address);
    if (module == nullptr)
        return {};
    GElf_Off within = 0;
    GElf_Sym symbol{};
    const char* name = dwfl_module_addrinfo(module, address, &within, &symbol, nullptr, nullptr, nullptr);
    if (name == nullptr)
        return {};
    offset = static_cast<std::uintptr_t>(within);
    int status = 0;
    // Gives null for names that are not mangled, such as main, and the raw name is used then;
    // _Z3foov becomes "foo()". The result is allocated with malloc, hence the free, which accepts
    // null.
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string out = readable != nullptr ? readable : name;
    std::free(readable);
    return out;
}

bool cSymbolizer::SourceLine(std::uintptr_t address, std::string& file, int& line)
{
    if (mDwfl == nullptr)
        return false;
    Dwfl_Module* module = dwfl_addrmodule(mDwfl, address);
    Dwfl_Line* found = module != nullptr ? dwfl_module_getsrc(module, address) : nullptr;
    if (found == nullptr)
        return false;
    const char* source = dwfl_lineinfo(found, nullptr, &line, nullptr, nullptr, nullptr);
    if (source == nullptr)
        return false;
    file = source;
    return true;
}
