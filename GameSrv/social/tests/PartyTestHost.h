/*
 * Answers the cPartyHost calls from plain in-memory state, so party code can run without a server
 * and a test can look at what came out. A test fills the characters, the pairs in sight and the
 * clock by hand; Describe, FindByName and InSight read that state, while the outgoing calls append
 * copies to public containers. Results, About, Got and LastPost then decode the recorded bytes. No
 * method here clears a recorder, so entries pile up over a test unless the test empties them
 * itself.
 */
#pragma once
// A stand-in server for the party manager: characters "connected here" by index, what was sent to each, the
// mirrored bodies and the database posts, on an injected clock.
#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "GameSrv/social/PartyManager.h"
#include "common/net/ServerMessages.h"

inline constexpr std::uint32_t CHANNEL_1 = ChannelId(1, 1);
inline constexpr std::uint32_t CHANNEL_2 = ChannelId(1, 2);

class FakeHost : public cPartyHost
{
public:
    struct Character
    {
        std::u16string name;
        PartyCandidate candidate{true, false, false, 1};
        float x = 0.0f;
    };

    std::uint64_t Now() override { return now; }
    std::uint32_t ServerKind() override { return kind; }
    // Either output may be null and is then skipped. For an index that is not in here it returns
    // false and leaves both outputs as they were.
    bool Describe(std::uint32_t idx, PartyUserInfo* record, PartyCandidate* candidate) override
    {
        const auto found = here.find(idx);
        if (found == here.end())
            return false;
        if (record != nullptr)
        {
            *record = {};
            record->characterIdx = idx;
            // Two bytes per char16_t unit and no terminator: what follows the name is what the
            // reset record holds, so a test's names must be shorter than the field.
            std::memcpy(record->name, found->second.name.data(), found->second.name.size() * 2);
            record->level = 10;
            record->map = found->second.candidate.map;
            // Taken from the host's own id, so a test that assigns id moves all its characters to
            // another channel at once.
            record->channelNo = ChannelOfId(id);
        }
        if (candidate != nullptr)
            *candidate = found->second.candidate;
        return true;
    }
    // Scans in index order, so of two characters with the same name the lower index wins. 0 means
    // not found, which is why a test character should not use index 0.
    std::uint32_t FindByName(const std::u16string& name) override
    {
        for (const auto& [idx, character] : here)
            if (character.name == name)
                return idx;
        return 0;
    }
    // An unknown index is created here with an empty name and the default candidate, and Describe
    // finds it from then on.
    void SetBusy(std::uint32_t idx, bool busy) override { here[idx].candidate.busy = busy; }
    // Sight is mutual: the pair is sorted before the lookup, so InSight(7, 3) and InSight(3, 7)
    // both look for {3, 7}. A pair stored as {7, 3} would never match.
    bool InSight(std::uint32_t a, std::uint32_t b) override
    {
        return inSight.contains({std::min(a, b), std::max(a, b)});
    }
    // Only the head, naming the member it describes: the server fills the rest.
    void SendVitals(std::uint32_t to, std::uint32_t about) override
    {
        const MsgPartyVitalsHead head{{NM_PARTY, NM_PARTY_VITALS}, about, 0, 0, 0, 0, 0, 0.0f, 0.0f, 0};
        Send(to, &head, sizeof(head));
    }
    // The bytes are copied because the payload may be a local of the caller, as the head in
    // SendVitals is.
    void Send(std::uint32_t idx, const void* payload, std::size_t length) override
    {
        const auto* bytes = static_cast<const char*>(payload);
        sent[idx].emplace_back(bytes, bytes + length);
    }
    void Mirror(const void* body, std::size_t length) override
    {
        const auto* bytes = static_cast<const char*>(body);
        mirrored.emplace_back(bytes, bytes + length);
    }
    // Drops the first argument and reports success, so a refused post cannot be played through
    // this host.
    bool PostPartyInsert(std::uint8_t, const PartyUserInfo& leader, const PartyUserInfo& member) override
    {
        inserts.emplace_back(leader, member);
        return true;
    }

    // Keeps only the latest party index per character, not the sequence of calls.
    void ShowPartyIndex(std::uint32_t idx, std::uint32_t partyIdx) override { shown[idx] = partyIdx; }
    bool PostMatch(std::uint32_t idx, const sPartyMatchInsertRecord& record) override { return Posted(idx, record); }
    bool PostMatch(std::uint32_t idx, const sPartyMatchLeaderRecord& record) override { return Posted(idx, record); }
    bool PostMatch(std::uint32_t idx, const sPartyMatchPartyRecord& record) override { return Posted(idx, record); }
    bool PostMatch(std::uint32_t idx, const sPartyMatchInfoRecord& record) override { return Posted(idx, record); }
    bool PostMatch(std::uint32_t idx, const sPartyMatchSelectRecord& record) override { return Posted(idx, record); }
    bool PostMatch(std::uint32_t idx, const sPartyMatchSearchRecord& record) override { return Posted(idx, record); }
    bool PostMatchDelete(std::uint32_t idx, bool automatic) override
    {
        deletes.emplace_back(idx, automatic);
        return true;
    }
    // Shared end of the PostMatch overloads: the record is flattened to bytes, and its size is the
    // only trace of its type that stays.
    template <class Record>
    bool Posted(std::uint32_t idx, const Record& record)
    {
        const auto* bytes = reinterpret_cast<const char*>(&record);
        posts.push_back({idx, sizeof(Record), std::vector<char>(bytes, bytes + sizeof(Record))});
        return true;
    }
    // The last board post of that record type.
    template <class Record>
    std::optional<Record> LastPost() const
    {
        // Searches from the newest post backwards, for any character. Types are told apart by size
        // alone, so the answer is meaningful only for a record whose size no other posted type
        // shares.
        for (auto post = posts.rbegin(); post != posts.rend(); ++post)
            if (post->size == sizeof(Record))
            {
                Record record;
                std::memcpy(&record, post->bytes.data(), sizeof(record));
                return record;
            }
        return std::nullopt;
    }

    // Adding an index again only renames the character; its candidate and position stay.
    void Add(std::uint32_t idx, const char16_t* name) { here[idx].name = name; }
    // The codes of the replies of one protocol a character got, in order.
    std::vector<std::uint32_t> Results(std::uint32_t idx, std::uint8_t protocol) const
    {
        std::vector<std::uint32_t> codes;
        // A character that was sent nothing has no entry and gives an empty list. find is used
        // because operator[] would insert and cannot be called in a const method.
        if (const auto found = sent.find(idx); found != sent.end())
            for (const auto& message : found->second)
                if (message.size() == sizeof(MsgResult) && std::uint8_t(message[1]) == protocol)
                {
                    MsgResult result{};
                    std::memcpy(&result, message.data(), sizeof(result));
                    const std::uint32_t code = result.result;
                    codes.push_back(code);
                }
        return codes;
    }
    // The character indexes at the start of the bodies of one protocol a character got, in order.
    std::vector<std::uint32_t> About(std::uint32_t idx, std::uint8_t protocol) const
    {
        std::vector<std::uint32_t> about;
        if (const auto found = sent.find(idx); found != sent.end())
            for (const auto& message : found->second)
                if (message.size() >= 6 && std::uint8_t(message[0]) == NM_PARTY && std::uint8_t(message[1]) == protocol)
                {
                    std::uint32_t characterIdx = 0;
                    // Offset 2 skips the category and protocol bytes; with the four bytes of the
                    // index that makes the minimum of 6 checked above.
                    std::memcpy(&characterIdx, message.data() + 2, sizeof(characterIdx));
                    about.push_back(characterIdx);
                }
        return about;
    }
    // Reads the first two bytes without a length check, so it expects messages of at least two
    // bytes for that character.
    bool Got(std::uint32_t idx, std::uint8_t protocol) const
    {
        if (const auto found = sent.find(idx); found != sent.end())
            for (const auto& message : found->second)
                if (std::uint8_t(message[0]) == NM_PARTY && std::uint8_t(message[1]) == protocol)
                    return true;
        return false;
    }

    std::uint64_t now = 1000;
    std::uint32_t kind = 0;
    std::uint32_t id = CHANNEL_1;
    std::map<std::uint32_t, Character> here;
    std::map<std::uint32_t, std::vector<std::vector<char>>> sent;
    std::vector<std::vector<char>> mirrored;
    std::vector<std::pair<PartyUserInfo, PartyUserInfo>> inserts;
    struct Post
    {
        std::uint32_t idx;
        // Equal to bytes.size(); LastPost compares it with sizeof(Record).
        std::size_t size;
        std::vector<char> bytes;
    };
    std::vector<Post> posts;
    std::vector<std::pair<std::uint32_t, bool>> deletes;
    std::map<std::uint32_t, std::uint32_t> shown;
    std::set<std::pair<std::uint32_t, std::uint32_t>> inSight; // pairs (lower, higher index)
};

