#pragma once
// Limits failed logins per client address and per account over time, beyond the per-connection count: a client
// that reconnects, or many clients aiming at one account, run into the same limit. Time is passed in (TickMs).
#include <cstdint>
#include <string>
#include <unordered_map>

class cLoginThrottle
{
public:
    static constexpr std::uint64_t WINDOW_MS = 300'000;
    static constexpr std::uint32_t ADDRESS_LIMIT = 20;
    static constexpr std::uint32_t ACCOUNT_LIMIT = 10;
    static constexpr std::size_t MAX_ENTRIES = 100'000;

    // False while the address or the account has reached its limit within the window.
    bool Allowed(std::uint32_t address, const std::string& account, std::uint64_t now);
    // Counts one failure; true when this failure reached a limit (the caller logs the repetition).
    bool Failure(std::uint32_t address, const std::string& account, std::uint64_t now);
    // A successful login clears the account's count (the address keeps its own).
    void Success(const std::string& account);

private:
    struct sWindow
    {
        std::uint64_t start = 0;
        std::uint32_t count = 0;
    };
    static std::string AccountKey(const std::string& account);
    void Prune(std::uint64_t now);
    static sWindow& Touch(std::unordered_map<std::string, sWindow>& map, const std::string& key, std::uint64_t now);

    std::unordered_map<std::string, sWindow> mAddresses;
    std::unordered_map<std::string, sWindow> mAccounts;
};
