#pragma once
// One account's way through the running programs as a player takes it: login at the login server and its
// hand-over, the character screen (a character made when the account has none), the entry into the world, a walk,
// a line of area talk, a purchase at a shop, and the logout. Each step is bounded; a failed one leaves the refusal
// code that came (0 when no answer came) and says why.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LoginSrv/LoginCipher.h"
#include "GameSrv/data/InventoryRecord.h"
#include "common/Vector.h"
#include "tools/loginclient/LoginClient.h"
#include "tools/worldclient/PreGameBot.h"
#include "tools/worldclient/WalkKit.h"

// A new character's class group and job, as the character screen offers them first.
inline constexpr std::uint8_t NEW_CLASS_GROUP = 0;
inline constexpr std::uint16_t NEW_JOB = 1000;
// The login server checks passwords one after the other: a crowd waits its turn.
inline constexpr std::uint32_t LOGIN_TIMEOUT_MS = 30'000;

// Where the programs are and what the client needs to speak to them.
struct sPlayTarget
{
    std::string loginHost = "127.0.0.1";
    std::string source; // the local address every connection is made from; empty: the system's choice
    std::uint16_t loginPort = kLoginPort;
    std::uint32_t server = 1;
    std::uint32_t channel = 1;
    sLoginKeyTable keys{};
    ScrambleTable scramble{};
};

// A shop errand: the NPC and where it stands, the item to buy from its tab, and the item sold (one at a time)
// while the purse cannot pay, as a new character's empty purse cannot.
struct sShopErrand
{
    std::uint32_t npcId = 0;
    Vector2D at{};
    std::uint32_t itemId = 0;
    std::uint32_t tab = 0;
    std::uint32_t sellItemId = 0;
};

class cPlayBot
{
public:
    cPlayBot(const sPlayTarget& target, std::string account, std::string password);

    // Login, server choice and hand-over; the login connection is closed once handed over.
    bool LogIn();
    // Member check, character list (one made when there is none), choice and the server move, world entry.
    bool EnterWorld();
    // Walks the offsets from where the character entered, one leg after the other.
    bool Walk(const std::vector<Vector2D>& offsets);
    // Says the line in area talk and waits until it comes back as everybody around hears it.
    bool Talk(const std::u16string& line);
    // Sits down or stands up: the answer's round trip, or nothing when it was refused or did not come.
    std::optional<std::uint32_t> Posture(bool sit);
    // Walks to the shop's NPC, opens its window and buys one item, selling to pay when the purse is short.
    bool Buy(const sShopErrand& errand);
    // What the last purchase did, for its step line.
    const std::string& Report() const { return mReport; }

    // The keep-alive that the world server wants within every 180 s; false when the connection is gone.
    bool KeepAlive();
    // The logout wait (lock, then the logout question) and the close that ends the session with its save.
    bool LogOut();

    std::uint32_t Refusal() const { return mRefusal; }
    const std::string& Error() const { return mError; }
    bool Created() const { return mCreated; }
    std::int32_t CharacterIdx() const { return mCharacterIdx; }
    // Move requests sent, and the positions the server sent back.
    std::uint32_t Moves() const { return mMoves; }
    std::uint32_t Corrections() const { return mWalker ? mWalker->Corrections() : 0; }
    cWalkKit* Walker() { return mWalker.get(); }

private:
    bool Fail(std::string why, std::uint32_t refusal = 0);
    // Every frame the character reads passes here: the bag, the purse and the answer awaited.
    void Observe(const ReceivedFrame& frame);
    // Sends the request and reads until the answer of that category and protocol comes; none after `limitMs`.
    template <class Record>
    std::optional<ReceivedFrame> Ask(const Record& request, std::uint8_t category, std::uint8_t protocol,
                                     std::uint32_t limitMs = 10'000);
    std::optional<ReceivedFrame> Await(std::uint8_t category, std::uint8_t protocol, std::uint32_t limitMs);
    // Walks to within `gap` of the point, in legs of at most `leg`; false when the server put the character back.
    bool WalkTo(const Vector2D& point, float gap, float leg);
    // One sale of the item's stack at the NPC; false when there is none left or the sale was refused.
    bool SellOne(std::uint32_t npcId, std::uint32_t itemId, std::uint32_t& sold);

    const sPlayTarget& mTarget;
    const std::string mAccount;
    std::string mPassword;
    std::uint32_t mLoginIdx = 0;
    std::uint32_t mMemberIdx = 0;
    std::string mWorldHost;
    std::uint16_t mWorldPort = 0;
    std::unique_ptr<cPreGameBot> mBot;
    std::unique_ptr<cWalkKit> mWalker;
    Vector2D mEntry{};
    std::int32_t mCharacterIdx = 0;
    bool mCreated = false;
    std::uint32_t mMoves = 0;
    std::uint32_t mRefusal = 0;
    std::string mError;
    std::string mReport;
    std::vector<ItemWireRecord> mBag;
    long long mPurse = -1; // as the last money notice told it; -1 before any
    std::uint32_t mPurseNotices = 0;
    std::optional<std::pair<std::uint8_t, std::uint8_t>> mAwaited;
    std::optional<ReceivedFrame> mAnswer;
};
