/*
 * Counts failed logins in three tables: by address, by address with account, and by account.
 * Allowed only reads the counts, Failure raises them and Success drops one pair. A window is
 * fixed, not sliding: it starts with its first failure and expires as a whole. Nothing here takes
 * a lock, so callers must keep calls from overlapping.
 */
#include "LoginSrv/LoginThrottle.h"

#include <algorithm>
#include <cctype>

namespace
{
std::string AddressKey(std::uint32_t address) { return std::to_string(address); }
} // namespace

std::string cLoginThrottle::AccountKey(const std::string& account)
{
    std::string key = account;
    // "Anna" and "ANNA" share one count. The unsigned char parameter matters, as tolower is
    // undefined for negative values.
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return key;
}

std::string cLoginThrottle::PairKey(std::uint32_t address, const std::string& account)
{
    return AddressKey(address) + "/" + AccountKey(account);
}

cLoginThrottle::sWindow& cLoginThrottle::Touch(Windows& map, const std::string& key, std::uint64_t now)
{
    sWindow& window = map[key];
    // A count of 0 marks an entry just created. A window begun at 1,000 still counts at 300,999
    // and starts afresh at 301,000.
    if (window.count == 0 || now - window.start >= WINDOW_MS)
        window = sWindow{now, 0};
    return window;
}

bool cLoginThrottle::Allowed(std::uint32_t address, const std::string& account, std::uint64_t now)
{
    auto within = [now](const Windows& map, const std::string& key, std::uint32_t limit) {
        // Uses find rather than the index operator, so a mere check adds no entry.
        const auto it = map.find(key);
        return it == map.end() || now - it->second.start >= WINDOW_MS || it->second.count < limit;
    };
    if (!within(mAddresses, AddressKey(address), ADDRESS_LIMIT))
        return false;
    if (account.empty())
        return true;
    const std::string pair = PairKey(address, account);
    // A limit of 1 holds only for a pair without a live failure.
    return within(mPairs, pair, PAIR_LIMIT) &&
           (within(mAccounts, AccountKey(account), ACCOUNT_LIMIT) || within(mPairs, pair, 1));
}

bool cLoginThrottle::Failure(std::uint32_t address, const std::string& account, std::uint64_t now)
{
    if (mAddresses.size() + mPairs.size() + mAccounts.size() >= MAX_ENTRIES)
        Prune(now);
    const std::uint32_t byAddress = ++Touch(mAddresses, AddressKey(address), now).count;
    // Equality reports the limit once per window: the 20th failure returns true, the 21st does
    // not.
    if (account.empty())
        return byAddress == ADDRESS_LIMIT;
    const std::uint32_t byPair = ++Touch(mPairs, PairKey(address, account), now).count;
    const std::uint32_t byAccount = ++Touch(mAccounts, AccountKey(account), now).count;
    return byAddress == ADDRESS_LIMIT || byPair == PAIR_LIMIT || byAccount == ACCOUNT_LIMIT;
}

void cLoginThrottle::Success(std::uint32_t address, const std::string& account)
{
    mPairs.erase(PairKey(address, account));
}

void cLoginThrottle::Prune(std::uint64_t now)
{
    for (auto* map : {&mAddresses, &mPairs, &mAccounts})
        std::erase_if(*map, [now](const auto& entry) { return now - entry.second.start >= WINDOW_MS; });
    // Still full of live windows: forget the pairs first, then the accounts (addresses carry the widest limit).
    if (mAddresses.size() + mPairs.size() + mAccounts.size() >= MAX_ENTRIES)
        mPairs.clear();
    if (mAddresses.size() + mAccounts.size() >= MAX_ENTRIES)
        mAccounts.clear();
}
