#pragma once
// The client side of the character screen, scripted: the member check with the login server's hand-over, the
// character list, creation, the game start with its server move, and the entry into the world. Each step sends
// the request and waits (bounded) for its reply, from the records the server itself uses.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "GameSrv/protocol/InfluenceProtocol.h"
#include "GameSrv/protocol/MakeSkillProtocol.h"
#include "GameSrv/protocol/PlayerProtocol.h"
#include "GameSrv/protocol/UserProtocol.h"
#include "tools/worldclient/WorldClient.h"

// What the server tells a character on its way into the world, kept as its frames pass.
struct sEntryRecords
{
    std::optional<MsgPlayerInfo> character; // its own record (map and position) as the selection sent it
    std::optional<MsgPlayerDetail> detail;  // the detail record (NM_PLAYER 6)
    std::vector<InfluenceListEntry> influences; // its influences without a guard (NM_SKILL 1)
    std::optional<MsgMoneyNotice> money;          // the purse (NM_PLAYER 68), the last one passed
    std::optional<MsgMoneyNotice> warehouseMoney; // the warehouse money (NM_PLAYER 69), the last one passed
    std::optional<std::vector<std::uint32_t>> titles; // the owned titles (NM_PLAYER 94), the last list passed
    std::optional<MsgPlayerLabel> fortune;            // the stored fortune (NM_PLAYER 107), if one came
    // The recipes of make-skill slot 1 and 2 with their cool times left (NM_MAKESKILL 0 and 1), the last lists passed.
    std::optional<std::vector<RecipeListEntry>> recipes[2];

    // Keeps the frame's record when it is one of them.
    void Keep(const ReceivedFrame& frame);
    // The move speed in units a second, once the detail record came.
    std::optional<float> MoveSpeed() const
    {
        if (!detail)
            return std::nullopt;
        return static_cast<float>(detail->exr.moveSpeed);
    }
};

// The recipes of an NM_MAKESKILL 0 or 1 frame, or nothing when it is short.
std::optional<std::vector<RecipeListEntry>> ParseRecipeList(const ReceivedFrame& frame);
// The titles of an NM_PLAYER 94 frame, or nothing when it is short.
std::optional<std::vector<std::uint32_t>> ParseTitleList(const ReceivedFrame& frame);
// The character list of an NM_USER 6 frame, or nothing when it is refused or short.
std::optional<std::vector<MsgCharacterListEntry>> ParseCharacterList(const ReceivedFrame& frame);
// The creation request of a character.
MsgCharacterInsertReq CharacterInsertRequest(const std::u16string& name, std::uint8_t classGroup, std::uint16_t job);

class cPreGameBot
{
public:
    cPreGameBot(const ScrambleTable& table, std::uint32_t loginIdx, std::uint32_t memberIdx,
                std::uint32_t timeoutMs = 10'000);

    // Connects to the world server and passes the member check; false on any failure (see LastError).
    bool Enter(const std::string& host, std::uint16_t port, const std::string& from = {});
    // The character list, or nothing.
    std::optional<std::vector<MsgCharacterListEntry>> List();
    // The creation's result code, or nothing when no answer came.
    std::optional<std::int32_t> Create(const std::u16string& name, std::uint8_t classGroup, std::uint16_t job);
    // Chooses the character on the channel (a new character may take the tutorial first): the server move's address
    // and port, or nothing.
    std::optional<MsgServerMove> Choose(std::uint32_t channel, std::uint32_t characterIdx, bool tutorial = false);
    // Asks to enter the world until the world entry's answer comes (the character's loads may still be under way),
    // again after each `retry` without it; its result, or nothing.
    std::optional<MsgGameIn> GameIn(std::uint32_t attempts = 50,
                                    std::chrono::milliseconds retry = std::chrono::seconds(5));

    // Reads until another character's entry into the world comes into sight (NM_PLAYER 5 naming it); false when
    // none came in time.
    bool SeesEntering(std::uint32_t characterIdx);

    // The chosen character's own record (its map and position) as the selection sent it; nothing before.
    const std::optional<MsgPlayerInfo>& Character() const { return mEntry.character; }
    // The detail record (NM_PLAYER 6) received on the way into the world, if any.
    const std::optional<MsgPlayerDetail>& Detail() const { return mEntry.detail; }
    // The character's own influences without a guard (NM_SKILL 1) as the selection listed them; none before.
    const std::vector<InfluenceListEntry>& Influences() const { return mEntry.influences; }
    // The owned titles (NM_PLAYER 94) if the list came on the way into the world.
    const std::optional<std::vector<std::uint32_t>>& Titles() const { return mEntry.titles; }
    // The stored fortune (NM_PLAYER 107) if it came on the way into the world.
    const std::optional<MsgPlayerLabel>& Fortune() const { return mEntry.fortune; }
    // The recipe list of make-skill slot 0 or 1 if it came on the way into the world.
    const std::optional<std::vector<RecipeListEntry>>& Recipes(std::size_t slot) const { return mEntry.recipes[slot]; }
    // The purse and the warehouse money as the world entry told them (NM_PLAYER 68 and 69); nothing before.
    const std::optional<MsgMoneyNotice>& Money() const { return mEntry.money; }
    const std::optional<MsgMoneyNotice>& WarehouseMoney() const { return mEntry.warehouseMoney; }
    // The character's move speed in units a second, as the world entry's detail record gave it; nothing before.
    std::optional<float> MoveSpeed() const { return mEntry.MoveSpeed(); }

    cWorldClient& Client() { return mClient; }
    // The indexes the login server handed over, which a server move's next connection presents again.
    std::uint32_t LoginIdx() const { return mLoginIdx; }
    std::uint32_t MemberIdx() const { return mMemberIdx; }
    const std::string& LastError() const { return mError.empty() ? mClient.LastError() : mError; }

private:
    std::optional<std::int32_t> ReadResult(std::uint8_t protocol);
    // ReadMessage that keeps the character's own record when it passes; with `until`, nothing once that passes.
    std::optional<ReceivedFrame> ReadMessage(std::uint8_t category, std::uint8_t protocol,
                                             std::optional<std::chrono::steady_clock::time_point> until = {});

    cWorldClient mClient;
    std::uint32_t mLoginIdx;
    std::uint32_t mMemberIdx;
    sEntryRecords mEntry;
    std::string mError;
};
