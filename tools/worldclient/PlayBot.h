#pragma once
// One account's way through the running programs as a player takes it: login at the login server and its
// hand-over, the character screen (a character made when the account has none), the entry into the world, a walk,
// a line of area talk, a purchase at a shop, a fight with a monster and the pick-up of what it dropped, and the
// logout. Each step is bounded; a failed one leaves the refusal code that came (0 when no answer came) and says why.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "GameSrv/data/ObjectKey.h"
#include "LoginSrv/LoginCipher.h"
#include "GameSrv/data/InventoryRecord.h"
#include "GameSrv/protocol/ItemPickProtocol.h"
#include "GameSrv/protocol/PlayerExtProtocol.h"
#include "common/Vector.h"
#include "tools/loginclient/LoginClient.h"
#include "tools/worldclient/MonsterWatch.h"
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

// A hunt: where the monsters are, when none is in sight yet, and the skill used on the nearest.
struct sHunt
{
    Vector2D field{};
    std::uint32_t skillIdx = 1;
};

// A quest errand: the NPC that gives and takes the quest and where it stands, the quest, the progress that completes
// it (byte k counts duty k), the hunt that serves its duties and the most fights it takes.
struct sQuestErrand
{
    std::uint32_t npcId = 0;
    Vector2D at{};
    std::uint32_t questIdx = 0;
    std::uint64_t goal = 0;
    sHunt hunt{};
    unsigned mostFights = 12;
};

class cPlayBot
{
public:
    cPlayBot(const sPlayTarget& target, std::string account, std::string password);

    // Login, server choice and hand-over; the login connection is closed once handed over.
    bool LogIn();
    // Member check, character list (one made when there is none), choice and the server move, world entry.
    bool EnterWorld();
    // The channel change in the world (asked for and confirmed) and the server move to that channel's world
    // server, as a player changes channel: the character enters the world there.
    bool ChangeChannel(std::uint32_t channel);
    // The channel the character is in the world on.
    std::uint32_t Channel() const { return mChannel; }
    // The in-world channel list: the open channels with their load levels as the login server reported them;
    // nothing when it was refused or did not come.
    std::optional<std::vector<MsgExtChannelEntry>> Channels();
    // The world connection, for requests and answers of the caller's own (after EnterWorld).
    cWorldClient& Client() { return mBot->Client(); }
    // Walks the offsets from where the character entered, one leg after the other.
    bool Walk(const std::vector<Vector2D>& offsets);
    // Says the line in area talk and waits until it comes back as everybody around hears it.
    bool Talk(const std::u16string& line);
    // Sits down or stands up: the answer's round trip, or nothing when it was refused or did not come.
    std::optional<std::uint32_t> Posture(bool sit);
    // Walks to the shop's NPC, opens its window and buys one item, selling to pay when the purse is short.
    bool Buy(const sShopErrand& errand);
    // Walks toward the nearest monster (toward the field until one is in sight) and uses the skill on it until it
    // dies.
    bool Fight(const sHunt& hunt);
    // Picks up and takes what the last kill dropped for the character; nothing dropped is no failure.
    bool PickUp();
    // Takes the quest at its NPC (or goes on with it when held), fights until its duties are done, hands it in and
    // collects the reward. A quest the NPC will not give now (ended, cooling down, above the level) is reported and
    // skipped.
    bool Quest(const sQuestErrand& errand);
    // What the last purchase, fight or pick-up did, for its step line.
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
    // Member check at the world server the move names and the entry into the world on that channel.
    bool FollowMove(const MsgServerMove& move, std::uint32_t channel);
    // Every frame the character reads passes here: the monsters in sight, the bag, the purse, its own drops, and
    // the answer awaited.
    void Observe(const ReceivedFrame& frame);
    // Sends the request and reads until the answer of that category and protocol comes; none after `limitMs`.
    template <class Record>
    std::optional<ReceivedFrame> Ask(const Record& request, std::uint8_t category, std::uint8_t protocol,
                                     std::uint32_t limitMs = 10'000);
    std::optional<ReceivedFrame> Await(std::uint8_t category, std::uint8_t protocol, std::uint32_t limitMs);
    // Walks to within `gap` of the point, in legs of at most `leg`; false when the server put the character back
    // (until `patientUntil` it tries again after a moment).
    bool WalkTo(const Vector2D& point, float gap, float leg, std::chrono::steady_clock::time_point patientUntil = {});
    // One sale of the item's stack at the NPC; false when there is none left or the sale was refused.
    bool SellOne(std::uint32_t npcId, std::uint32_t itemId, std::uint32_t& sold);
    // Walks to the NPC and opens its window.
    bool TalkTo(std::uint32_t npcId, const Vector2D& at);
    // The nearest monster in sight, 0 when none.
    std::uint32_t NearestMonster() const;
    // One use of the skill on the prey, retried while the last use still binds the character, and the wait for its
    // hits (or the prey's death). False (with the refusal) when it was refused otherwise or the time ran out.
    bool Strike(const sHunt& hunt, std::uint32_t target, std::chrono::steady_clock::time_point end);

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
    std::uint32_t mChannel = 0;
    bool mCreated = false;
    std::uint32_t mMoves = 0;
    std::uint32_t mRefusal = 0;
    // The held quests as the server last told them: quest -> slot and progress.
    std::map<std::uint32_t, std::pair<std::uint32_t, std::uint64_t>> mQuests;
    std::string mError;
    std::string mReport;
    std::vector<ItemWireRecord> mBag;
    long long mPurse = -1; // as the last money notice told it; -1 before any
    std::uint32_t mPurseNotices = 0;
    monster::cMonsterWatch mMonsters;
    std::set<std::uint32_t> mDied;     // the monsters seen dying
    std::vector<MsgItemAppear> mDrops; // ground items that appeared for the character
    ObjectKey mPrey{};                 // the monster fought, type 0 before the first fight
    std::vector<std::string> mHits;    // on the prey: "12", "30!" (critical), "miss"
    std::set<std::uint32_t> mLanded;   // the uses whose blows landed
    std::uint32_t mUses = 0;           // the fight's accepted uses
    std::optional<std::pair<std::uint8_t, std::uint8_t>> mAwaited;
    std::optional<ReceivedFrame> mAnswer;
};

// Defined here: every errand's file asks with records of its own.
template <class Record>
std::optional<ReceivedFrame> cPlayBot::Ask(const Record& request, std::uint8_t category, std::uint8_t protocol,
                                           std::uint32_t limitMs)
{
    if (!mBot->Client().Send(request))
        return std::nullopt;
    return Await(category, protocol, limitMs);
}

