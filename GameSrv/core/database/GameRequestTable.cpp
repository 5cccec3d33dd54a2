// The declarations of every result file put together and found by code; and the requests whose results come with
// their subsystems, declared here with their scope and their bit until those subsystems apply them.
#include "GameSrv/core/database/GameRequestTable.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "GameSrv/services/ClientInfo.h"
#include "GameSrv/db/SQLCodes.h"
#include "common/db/SQLCatalogue.h"

namespace
{
// The declarations the result files registered as the program started, the waiting ones among them.
std::vector<GameRequest>& Registered()
{
    // A function-local static is built on first call, so it exists whichever result file's
    // constructor runs first; the order between source files is not fixed.
    static std::vector<GameRequest> registered(WaitingRequests().begin(), WaitingRequests().end());
    return registered;
}

std::vector<GameRequest> Gather()
{
    for (const cGameResults* file : ResultFiles())
    {
        // Static storage is zeroed before constructors run, so a file that has not registered yet
        // also counts 0 and a table gathered too early stops here.
        if (file->Count() == 0)
            throw std::logic_error("a result file declares no request");
    }
    std::vector<GameRequest> all = Registered();
    // Sorting by code serves two users: the duplicate test below and the binary search in
    // FindGameRequest.
    std::sort(all.begin(), all.end(), [](const GameRequest& a, const GameRequest& b) { return a.code < b.code; });
    for (std::size_t i = 1; i < all.size(); ++i)
    {
        // Equal codes are neighbours after the sort: 7, 3, 7 becomes 3, 7, 7 and the last pair
        // throws. A waiting code that a result file also declares is caught too, so it must leave
        // WaitingRequests() when its result function arrives.
        if (all[i].code == all[i - 1].code)
            throw std::logic_error(std::string("a request code is declared twice: ") + SQLCodeName(all[i].code));
    }
    return all;
}

const std::vector<GameRequest>& Table()
{
    // Gathered once, on first use; a later registration would not be seen. If Gather throws, the
    // static stays unbuilt and the next call tries again.
    static const std::vector<GameRequest> table = Gather();
    return table;
}

// The code's name, or its number for a code without one.
std::string Named(std::uint32_t code)
{
    const char* name = SQLCodeName(code);
    return name ? std::string(name) : "code " + std::to_string(code);
}

template <class Bits>
bool TakeBit(Bits& bits, std::uint32_t mask)
{
    // Test and clear in one step: word 6 with mask 2 becomes 4 and returns true, and a second call
    // with the same mask returns false.
    const std::uint32_t word = Word(bits);
    if (!(word & mask))
        return false;
    SetWord(bits, word & ~mask);
    return true;
}

} // namespace

cGameResults::cGameResults(std::initializer_list<GameRequest> declarations) : mCount(declarations.size())
{
    Registered().insert(Registered().end(), declarations.begin(), declarations.end());
}

const GameRequest* FindGameRequest(std::uint32_t code)
{
    const std::vector<GameRequest>& table = Table();
    const auto found = std::lower_bound(table.begin(), table.end(), code,
                                        [](const GameRequest& request, std::uint32_t c) { return request.code < c; });
    // lower_bound gives the first code not below the wanted one, so it may be a larger code:
    // looking for 5 among 3 and 7 finds 7, and the answer is null. A returned pointer stays valid
    // because the table is static and const.
    return found != table.end() && found->code == code ? &*found : nullptr;
}

std::span<const GameRequest> AllGameRequests()
{
    return Table();
}

std::string RequestPairingFault(std::initializer_list<std::span<const SQLRequest>> catalogues)
{
    // The first use of the table may throw from Gather; the catch turns that into the returned
    // text.
    try
    {
        std::vector<std::uint32_t> waiting;
        for (const GameRequest& request : WaitingRequests())
            waiting.push_back(request.code);
        const auto isWaiting = [&](std::uint32_t code) {
            return std::find(waiting.begin(), waiting.end(), code) != waiting.end();
        };
        std::vector<std::uint32_t> declared;
        for (std::span<const SQLRequest> catalogue : catalogues)
            for (const SQLRequest& request : catalogue)
            {
                // Waiting codes are in the table too, so a catalogue may already hold one without
                // causing a fault.
                if (!FindGameRequest(request.code))
                    return Named(request.code) + " has a procedure but no result declaration";
                declared.push_back(request.code);
            }
        // The opposite direction: a declared code needs a catalogue entry unless it is waiting.
        for (const GameRequest& request : Table())
            if (!isWaiting(request.code) &&
                std::find(declared.begin(), declared.end(), request.code) == declared.end())
                return Named(request.code) + " has a result declaration but no procedure";
    }
    catch (const std::logic_error& fault)
    {
        return fault.what();
    }
    return {};
}

bool TakeInFlightBit(const GameRequest& request, clientInfo& session)
{
    switch (request.word)
    {
    case eInFlightWord::COMMON_DB: return TakeBit(session.commonDb, request.mask);
    case eInFlightWord::GAME_IN_DB: return TakeBit(session.gameInDb, request.mask);
    // A request without a word has nothing to clear, so its answer passes.
    default: return true;
    }
}

std::span<const GameRequest> WaitingRequests()
{
    // These entries carry no result function. The array is constexpr, so Registered() can read it
    // during program start.
    static constexpr GameRequest waiting[] = {
        // The rooms of the themes and waves.
        ConnectionRequest(SQL_GAME_PROCESS_THEME_USER_SAVE),
        ConnectionRequest(SQL_GAME_PROCESS_THEME_WAVE_REWARD_INSERT),
        ConnectionRequest(SQL_GAME_PROCESS_THEME_PARTYWAVEROOM_SELECT),
        ServerRequest(SQL_GAME_PROCESS_THEME_WAVEUSER_TEST),
        ConnectionRequest(SQL_GAME_PROCESS_THEME_WAVEUSER_INSERT),
        ServerRequest(SQL_GAME_PROCESS_THEME_WAVE_RESULT_INSERT),
        ConnectionRequest(SQL_GAME_PROCESS_THEME_PARTY_WAVESELECT),
        ConnectionRequest(SQL_GAME_PROCESS_WAVE_RESULT_SELECT_TOP3),
        // Items, mail, guilds, points and parties.
        ServerRequest(SQL_GAME_PROCESS_ITEM_USE_GATHERING),
        ServerRequest(SQL_GAME_PROCESS_AUTOPARTYWAVE_INSERT),
        ServerRequest(SQL_GAME_PROCESS_ITEM_DROPLIMIT_UPDATE),
    };
    return waiting;
}
