// A kill's money and experience: shared by damage among the attackers, paid to those alone and gathered on
// the parties, which divide theirs among the members near the monster.
#include <algorithm>
#include <map>

#include "GameSrv/services/WorldServices.h"
#include "GameSrv/services/pools/TakeDamagePool.h"
#include "GameSrv/data/DropScript.h"
#include "GameSrv/data/MonsterScript.h"
#include "GameSrv/data/StageScript.h"
#include "GameSrv/player/PlayerSkillExperience.h"
#include "GameSrv/skill/Drop.h"
#include "GameSrv/skill/DropShares.h"
#include "GameSrv/skill/DropWorld.h"
#include "GameSrv/skill/PartyShare.h"
#include "GameSrv/world/GuildPort.h"
#include "GameSrv/world/Party.h"
#include "GameSrv/world/PartyPort.h"
#include "GameSrv/world/monster/Monster.h"
#include "common/NumberParse.h"

namespace
{
// A member's money from a kill fills his guild's finance by the guild level's rate.
void FillGuildFinance(const cPlayer& player, std::uint32_t money)
{
    // Guild index 0 means the player has no guild.
    if (player.Character().GetGuildIdx() != 0)
        if (cGuildPort* guilds = GUILDPORT)
            guilds->UpdateGuildFinance(player.Character().GetGuildIdx(), money);
}
} // namespace

// Pays in two stages. Lone attackers are paid as their shares are read, while party members'
// shares are summed per party and divided only after the loop, when each party's sums are
// complete.
void cDrop::DropValue(cMonster& monster, const cMonsterScript& script)
{
    const auto monsterIdx = static_cast<std::uint32_t>(monster.GetClassIdx());
    // Drawn in its own statement, which fixes the order of the two draws; C++ leaves the order of
    // a call's arguments open.
    const std::uint32_t percentRoll = MillionDraw() % 100 + 1;
    const std::optional<std::uint32_t> money =
        RollMonsterMoney(mDropScript->GetMonsterMoney(static_cast<std::int32_t>(monsterIdx)), percentRoll,
                         MillionDraw());
    if (money)
        mCounters.CountMoney(monsterIdx);

    std::vector<DamageEntry> damages;
    for (PerNode* node = monster.Targets().GetTakeDamageMap().head; node != nullptr; node = node->next)
    {
        const auto* record = static_cast<const TakeDamageRecord*>(node);
        // Damage from attackers that are not found stays out of the total, so the others split the
        // full payout: with 600 dealt by a found player and 400 by a missing one, the first gets
        // all of it. The payout loop also relies on this check when it uses the player pointer
        // untested.
        if (FindDropPlayer(record->key))
            damages.push_back({record->key, record->damage});
    }
    std::map<std::uint32_t, PartyDropSums> partySums;
    cPartyPort* parties = PARTYPORT;
    for (const DamageShare& share :
         ShareByDamage(damages, money.value_or(0), script.mValue4, script.mValue5, MapExpBonus(monster.GetMapIndex())))
    {
        cPlayer* player = FindDropPlayer(share.attacker);
        cParty* party = parties && player->GetPartyIdx() != 0 ? parties->FindParty(player->GetPartyIdx()) : nullptr;
        if (party)
            partySums[party->GetIndex()].Add(monster.GetMaxHP(), share.damage, share.money, share.exp, share.sxp);
        else
            PayAlone(*player, monster, script, share);
    }
    // Sums exist only if the party port was there to find a party, so parties is not null inside
    // this loop.
    for (const auto& [index, sums] : partySums)
        if (cParty* party = parties->FindParty(index))
            DivideDropValue(*party, sums, monster, script);
}

void cDrop::PayAlone(cPlayer& player, cMonster& monster, const cMonsterScript& script, const DamageShare& share)
{
    // A dead, distant or too weak attacker simply loses his share; it is not passed on to the
    // others.
    if (player.GetStateDie() || !EarnsSoloShare(share.damage, monster.GetMaxHP()) || !IsInDropRange(&player, &monster))
        return;
    // Both by the level the kill found him at: the experience may raise it before the SXP is paid.
    const auto exp =
        static_cast<std::uint32_t>(FloatToInt(DropExpIncrease(share.exp, player.GetLevel(), script.mLevel)));
    const auto sxp =
        static_cast<std::uint32_t>(FloatToInt(DropExpIncrease(share.sxp, player.GetLevel(), script.mLevel)));
    player.Experience().AddExp(exp, true, false, true, 0);
    AddSxp(player, sxp, true);
    // A share below 1 is skipped before the bonus is applied, so a bonus cannot lift it to a
    // payment.
    if (share.money >= 1.0f)
    {
        const std::uint32_t paid = MoneyWithBonus(share.money, PlayerMoneyBonus(player));
        player.AddMoney(monster.GetObjectKey(), paid, true);
        FillGuildFinance(player, paid);
    }
}

float cDrop::MapExpBonus(std::uint16_t map) const
{
    // Map bonuses count on field servers alone. A factor of 20 returns 0.2, which ShareByDamage
    // turns into 1.2 times the experience; a map without data adds nothing.
    if (ServerKind() != SERVER_KIND_FIELD)
        return 0.0f;
    const cStageScript* stages = STAGESCRIPT;
    const MapDataRecord* data = stages ? stages->GetMapData(map, 0) : nullptr;
    // The map table's last column: the percentage the kills of the map add to experience and skill experience.
    return data ? data->mMoneyDropFactor * 0.01f : 0.0f;
}

// Works in two passes: the first collects the members who count for the division, the second pays
// those of them who are alive and near. Level and guild figures have to be complete before anyone
// is paid.
void cDrop::DivideDropValue(cParty& party, const PartyDropSums& sums, cMonster& monster,
                            const cMonsterScript& script)
{
    std::vector<cPlayer*> qualified;
    std::vector<PartyShareMember> members;
    std::map<std::uint32_t, std::uint32_t> guildCounts;
    std::uint8_t highest = 0;
    for (std::uint32_t slot = 0, n = party.GetMemberCount(); slot < n && qualified.size() < DROP_PARTY_SLOTS; ++slot)
    {
        cPlayer* member = FindDropPlayer(party.GetSlot(slot));
        // Being near the monster or having damaged it is enough to count. A member who hit it and
        // then left is therefore kept here but marked unpaid below.
        if (!member ||
            (!IsInDropRange(member, &monster) && monster.Targets().GetTakeDamage(member->GetObjectId()) == 0))
            continue;
        qualified.push_back(member);
        // Grows in step with qualified, so one index names the same member in both lists and in
        // the shares read below.
        members.push_back({member->GetLevel(), !member->GetStateDie() && IsInDropRange(member, &monster),
                           PlayerMoneyBonus(*member)});
        // Unpaid members raise the highest level and the guild counts too. A distant level 90
        // attacker beside a level 50 member makes 90 the level used to adjust the whole party's
        // experience.
        highest = std::max(highest, member->GetLevel());
        if (member->Character().GetGuildIdx() != 0)
            ++guildCounts[member->Character().GetGuildIdx()];
    }
    const PartyExpConstants constants{mDropScript->GetPartyExp(101), mDropScript->GetPartyExp(102),
                                      mDropScript->GetPartyExp(103), mDropScript->GetPartyExp(104)};
    // The sum is rounded both before and after the level adjustment, so changing either step can
    // shift the amount that gets divided.
    const std::uint32_t exp = RoundDropSum(DropExpIncrease(static_cast<float>(RoundDropSum(sums.exp)), highest,
                                                           script.mLevel));
    const std::uint32_t sxp = RoundDropSum(DropExpIncrease(static_cast<float>(RoundDropSum(sums.sxp)), highest,
                                                           script.mLevel));
    const std::vector<PartyShare> shares = DividePartyDrop(party.GetType(), constants, sums.maxHp, sums.damage,
                                                           RoundDropSum(sums.money), exp, sxp, members);
    for (std::size_t i = 0; i < shares.size(); ++i)
    {
        // The unpaid member's place in shares is skipped, not removed, to keep the indexes
        // aligned.
        if (!members[i].paid)
            continue;
        cPlayer* member = qualified[i];
        const std::uint32_t guild = member->Character().GetGuildIdx();
        // The last argument counts the qualified members of the same guild, himself included:
        // three from one guild each pass 3, and a member without a guild passes 0.
        member->Experience().AddPartyExp(shares[i].expTotal, true, false, shares[i].expBase, shares[i].expExtra,
                            guild != 0 ? guildCounts[guild] : 0);
        AddPartySxp(*member, shares[i].sxpTotal, true, shares[i].sxpBase, shares[i].sxpExtra);
        if (shares[i].money != 0)
        {
            member->AddMoney(monster.GetObjectKey(), shares[i].money, true);
            FillGuildFinance(*member, shares[i].money);
        }
    }
}
