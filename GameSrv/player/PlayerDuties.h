#pragma once
// The frame update's periodic duties (PlayerUpdate.cpp, PlayerItemTimers.cpp, PlayerConsignWorld.cpp,
// PlayerMail.cpp): the consignment and mail checks, the played hour and its item event, item bills and the
// internet-cafe minutes. Each compares its due time with the game time.
#include <cstdint>

class cPlayer;
struct ConsignCheck;

class cPlayerDuties
{
public:
    static constexpr std::uint32_t CAFE_PREMIUM = 1;
    static constexpr std::uint32_t CAFE_SESSION = 2;

    explicit cPlayerDuties(cPlayer& player) : mPlayer(player) {}

    // Internet-cafe minutes and the milliseconds played in the current hour, carried by every save.
    void SetPlayCounters(std::uint32_t cafeMinutes, std::uint32_t playedMs);
    std::uint32_t GetPlayedMs() const { return mPlayedMs; }
    std::uint32_t GetCafeMinutes() const { return mCafeMinutes; }
    // The internet-cafe kind as the billing link reports it: 0 none, 1 the first premium list, 2 the second (a
    // billed cafe session: its minutes count). A started session gives 2, a start refused for a cafe code "PC"
    // gives 1; the session's end with result 1 or -3 falls back from 2 to 1; a lost link ends it.
    void StartCafePremium(bool cafeSession) { mCafeKind = cafeSession ? CAFE_SESSION : CAFE_PREMIUM; }
    void EndCafePremium(std::int32_t billingResult);
    void ClearCafePremium() { mCafeKind = 0; }
    std::uint32_t GetCafeKind() const { return mCafeKind; }
    // The cafe gift given before the character entered the world is told at the entry, to a billed cafe session.
    void SetPcItemNotice() { mPcItemNotice = true; }
    // Whether the notice is due (pending and kind 2); taking it clears it.
    bool TakePcItemNotice();
    // The expiry check's next run, as the agent's answers set it.
    void SetItemAgentCheck(const ConsignCheck& check);
    bool IsItemAgentCheckOn() const { return mAgentCheckOn; }
    std::uint32_t GetNextItemAgentCheck() const { return mNextAgentCheck; }
    // The world entry: the checks fall due a while after the object was made (or after now, when that passed)
    // and the cafe minute starts afresh.
    void EnterWorld(std::uint32_t now);
    // The frame update's duties: the checks when due, the timed items' bills, the cafe minutes.
    void UpdateChecks(std::uint32_t elapsed, std::uint32_t now);
    void ProcessItemBills();
    void UpdateCafeHour(std::uint32_t elapsed);

private:
    bool PostItemAgentCheck();
    bool PostMailCheck();
    bool PostItemTimeEvent();

    cPlayer& mPlayer;
    std::uint32_t mNextAgentCheck = 0;
    bool mAgentCheckOn = true;
    std::uint32_t mNextMailCheck = 0;
    std::uint32_t mPlayedMs = 0;
    std::uint32_t mCafeMinutes = 0;
    std::uint32_t mCafeMs = 0;
    std::uint32_t mCafeKind = 0;
    bool mPcItemNotice = false;
};
