#pragma once
// A character's titles: those it owns (loaded at the selection, one more with each gain), the one it wears, told to
// those in sight, and the influence that the worn title grants while it is worn.
#include <cstddef>
#include <cstdint>
#include <set>

#include "GameSrv/protocol/PlayerProtocol.h"

class cPlayer;
class cSQLPort;

class cPlayerTitles
{
public:
    explicit cPlayerTitles(cPlayer& player) : mPlayer(&player) {}
    // A new character: owns nothing, no title influence kept.
    void Reset();

    // The load at the selection starts from an empty set.
    void ClearTitles() { mOwned.clear(); }
    // A loaded or gained title: owned when the title table knows it and it is not 0; true when it was new.
    bool CbTitleSelect(std::uint32_t title);
    // NM_PLAYER 95 to the character: a title was gained.
    void CbTitleInsert(std::uint32_t title);
    bool HasTitle(std::uint32_t title) const { return mOwned.count(title) != 0; }
    // NM_PLAYER 94 of the owned titles; the bytes to send.
    std::size_t BuildTitleList(MsgPlayerTitleList& out) const;
    // The gain of a title: 0x20B3 is posted, and its result makes the title owned and tells the character. False
    // when the title is unknown, already owned or the post failed.
    bool GainTitle(std::uint32_t title, cSQLPort& posts);

    // The entry into the world: the worn title's influence is granted unless it is kept already; false when the
    // worn title is unknown.
    bool InitTitle();
    // Wearing a title (0 takes it off); false when refused: not owned, unknown, or its influence not granted.
    bool ChangeTitle(std::uint32_t title);
    // The unique index of the influence the worn title grants; 0 none.
    std::uint32_t GetTitleInfluence() const { return mInfluence; }

private:
    // The influence (1 or more) added to the character as a switch of no skill; its unique index, 0 when refused.
    std::uint32_t Grant(std::int32_t influenceIdx);
    // The title's influence granted anew (title 0, an unknown title or one without an influence grants nothing).
    void GrantOf(std::uint32_t title);
    void EndInfluence();

    cPlayer* mPlayer;
    std::set<std::uint32_t> mOwned;
    std::uint32_t mInfluence = 0;
};
