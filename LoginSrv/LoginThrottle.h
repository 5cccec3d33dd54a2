#pragma once
// Limits failed logins over time, beyond the per-connection count: per client address, per address and account
// pair, and per account with a much higher ceiling. A client that reconnects runs into its own limits. The
// account's ceiling, reached by a spread attack from many addresses, rests only the addresses that failed for
// that account: one further guess each at most, while an address without failures for it still logs in, so
// nobody can lock another user out of an account. Time is passed in (TickMs).
#include <cstdint>
#include <string>
#include <unordered_map>

class cLoginThrottle
{
public:
    static constexpr std::uint64_t WINDOW_MS = 300'000;
    static constexpr std::uint32_t ADDRESS_LIMIT = 20;
    static constexpr std::uint32_t PAIR_LIMIT = 10;
    static constexpr std::uint32_t ACCOUNT_LIMIT = 200;
    static constexpr std::size_t MAX_ENTRIES = 100'000;

    // False while the address or the pair has reached its limit within the window, or the account has and the pair
    // has failed within it.
    bool Allowed(std::uint32_t address, const std::string& account, std::uint64_t now);
    // Counts one failure; true when this failure reached a limit (the caller logs the repetition).
    bool Failure(std::uint32_t address, const std::string& account, std::uint64_t now);
    // A successful login clears the pair's count (the address and the account keep theirs).
    void Success(std::uint32_t address, const std::string& account);

private:
    struct sWindow
    {
        std::uint64_t start = 0;
        std::uint32_t count = 0;
    };
    using Windows = std::unordered_map<std::string, sWindow>;

    static std::string AccountKey(const std::string& account);
    static std::string PairKey(std::uint32_t address, const std::string& account);
    void Prune(std::uint64_t now);
    static sWindow& Touch(Windows& map, const std::string& key, std::uint64_t now);

    Windows mAddresses;
    Windows mPairs;
    Windows mAccounts;
};
