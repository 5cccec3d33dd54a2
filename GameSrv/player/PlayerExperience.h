#pragma once
// Experience, levels, the job and the skill and force points of the character (PlayerExperience.cpp,
// PlayerSkillPoints.cpp).
#include <cstdint>

#include "GameSrv/player/PlayerTypes.h"
#include "GameSrv/protocol/PlayerProtocol.h"

class cPlayer;
struct LevelRecord;

class cPlayerExperience
{
public:
    cPlayerExperience(cPlayer& player, PlayerCharacterRecord& character, PlayerProgress& progress)
        : mPlayer(player), mCharacter(character), mProgress(progress)
    {
    }

    // A solo gain: a kill (amount, true, false, true, 0), an item paying back the stored experience (stored,
    // false, true, false, 0), a quest reward with its job change, an influence or a death match. A gain that would
    // pass the table's last record is dropped whole.
    void AddExp(std::uint32_t amount, bool withBonus, bool itemReply, bool guildShare, std::uint32_t jobChange);
    // A party kill's share: the total is own share + party bonus.
    void AddPartyExp(std::uint32_t total, bool withBonus, bool itemReply, std::uint32_t ownShare,
                     std::uint32_t partyBonus, std::uint32_t guildValue);
    // Raises the level with its rises, save, refill and notices; false, nothing changed, past the level cap.
    bool LevelUp(std::uint8_t levels, std::uint32_t newExp, bool byCommand, std::uint32_t jobChange);
    // The loss at a revival, between the percentages of the level's requirement: the experience removed.
    std::uint32_t ExpDown(float minPercent, float maxPercent);
    // The job as loaded, and a job change with the skills it grants (learned at step 0).
    void SetJob(std::uint32_t job) { mCharacter.job = job; }
    void SetJob(std::uint32_t job, const std::uint32_t* skills, std::uint8_t count);
    // Posts the level-up mail of the level reached (and the job change); nothing for a level without one.
    void EventPostLevelUp(bool levelUp, std::uint32_t jobChange);
    std::uint32_t GetExp() const { return mProgress.exp; }
    std::uint32_t GetStoredExp() const { return mProgress.storedExp; }
    // The percent and flat amount added to bonus-eligible experience.
    void SetExpBonus(float percent, float amount)
    {
        mExpBonusPercent = percent;
        mExpBonusAmount = amount;
    }

    // Skill points granted: false, nothing changed, when either counter would pass 65,535.
    bool SkillPointPlus(std::uint16_t points);
    // Skill points paid for a learned step (false, nothing taken, when fewer are left) and given back when its
    // save failed.
    bool SkillPointMinus(std::uint16_t points);
    void AddSkillPoint(std::uint16_t points);
    void SendSkillPoint();
    // Force points added (held at 4,294,967,294), with NM_PLAYER 91 when notified; the new total.
    std::uint32_t AddForcePoint(std::uint32_t points, bool notify);
    bool SaveForcePoint();

private:
    // The table record of a level, or none.
    static const LevelRecord* ExpRecord(std::uint32_t level);
    // The raw gain counted towards the early save, the levels the gain makes, then the reply.
    void GainExp(std::uint32_t raw, std::uint32_t gained, bool postMail, std::uint32_t jobChange, bool& dropped);

    cPlayer& mPlayer;
    PlayerCharacterRecord& mCharacter;
    PlayerProgress& mProgress;
    float mExpBonusPercent = 0.0f;
    float mExpBonusAmount = 0.0f;
};
