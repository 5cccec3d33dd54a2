#pragma once
// The event mails a character has in flight, each kind counted on its own: none holds the character's item
// requests, and none's answer is taken for another's (several level-up mails may be in flight at once). The counts
// belong to the connection that posted them: a new login starts from none. Game thread only.
#include <cstdint>
#include <unordered_map>

class cPlayer;
struct sEventLevelUpPostRecord;

class cEventPostsInFlight
{
public:
    static cEventPostsInFlight& Instance();

    // A prize mail goes for this connection; false while one is in flight.
    bool StartPrize(std::uint32_t characterIdx, std::uint64_t socket);
    void StartLevelUp(std::uint32_t characterIdx, std::uint64_t socket);
    // An answer of that kind for this connection: false when none was in flight (the answer is dropped).
    bool EndPrize(std::uint32_t characterIdx, std::uint64_t socket);
    bool EndLevelUp(std::uint32_t characterIdx, std::uint64_t socket);

private:
    struct InFlight
    {
        std::uint64_t socket = 0;
        bool prize = false;
        std::uint32_t levelUp = 0;
    };
    // The character's counts for this connection (those of an earlier login are forgotten).
    InFlight& Of(std::uint32_t characterIdx, std::uint64_t socket);
    void ForgetIdle(std::uint32_t characterIdx);

    std::unordered_map<std::uint32_t, InFlight> mByCharacter;
};

// Posts the level-up mails of a level (the record's character, name, level, job and entries filled), each entry
// answered by its own result; false when it did not go.
bool PostLevelUpMail(cPlayer& player, const sEventLevelUpPostRecord& record);
