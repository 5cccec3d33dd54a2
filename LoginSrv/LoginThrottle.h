#pragma once
// Limits failed logins over time, beyond the per-connection count: per client address, per address and account
// pair, and per account with a much higher ceiling. A client that reconnects runs into its own limits; someone
// who fails on purpose from one address cannot lock another user out of the account, and only a spread attack
// on one account (from many addresses) reaches the account's ceiling. Time is passed in (TickMs).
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

    // False while the address, the pair or the account has reached its limit within the window.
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
