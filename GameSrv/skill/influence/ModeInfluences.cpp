// The influences a monster's mode puts on it: auras and kept buffs, set as switches of the mode.
#include <memory>
#include <vector>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/skill/influence/InfluenceFields.h"
#include "GameSrv/skill/influence/InfluenceList.h"
#include "GameSrv/skill/influence/InfluenceObject.h"
#include "GameSrv/skill/influence/SkillInfluences.h"
#include "GameSrv/world/BaseObject.h"

namespace
{
// A mode kind of 1 makes the influence a source of copies on those around.
constexpr std::uint32_t COPY_SOURCE = 2, COPY_NONE = 3;
} // namespace

std::uint32_t cSkillInfluences::AddModeInfluence(const ObjectKey& casterKey, const ObjectKey& bearerKey,
                                                 std::uint32_t influenceIdx, std::uint8_t modeKind,
                                                 std::uint32_t modeIdx, std::uint8_t announce)
{
    const sInfluenceInfo* script = mWorld.Script(influenceIdx);
    if (script == nullptr)
    {
        cGameProcess::WriteLog("cSkillManager::AddInfluence pNewScript[%d]==NULL", influenceIdx);
        return 0;
    }
    cBaseObject* caster = mWorld.Find(casterKey);
    if (caster == nullptr)
    {
        cGameProcess::WriteLog("cSkillManager::AddInfSwitch pAttacker[%d,%d]==NULL", casterKey.type, casterKey.id);
        return 0;
    }
    cBaseObject* bearer = mWorld.Find(bearerKey);
    if (caster->GetStateDie() || bearer == nullptr)
        return 0;
    if (cInfluenceList* list = bearer->GetInfluenceList())
    {
        // First the same overlap from the same caster, then the same replacement group: each ends, unless a paid
        // one or a higher level holds.
        const std::uint32_t overlap = InfluenceOverlapId(*script);
        const std::uint32_t group = InfluenceReplaceGroup(*script);
        for (const bool sameOverlap : {true, false})
        {
            // An erase changes the list: each pass walks a copy.
            const std::vector<std::uint32_t> indexes = list->Indexes();
            for (const std::uint32_t unique : indexes)
            {
                cInfluenceObject* have = mMap.Find(unique);
                const sInfluenceInfo* had = have != nullptr ? mWorld.Script(have->GetInfluenceIdx()) : nullptr;
                if (had == nullptr)
                {
                    cGameProcess::WriteLog(have == nullptr ? "cSkillManager::AddInfluence pHaveInfluenceObject==NULL"
                                                           : "cSkillManager::AddInfluence pHaveInfluenceScript==NULL");
                    continue;
                }
                if (sameOverlap && (overlap == 0 || InfluenceOverlapId(*had) != overlap ||
                                    !(have->GetAttacker() == casterKey)))
                    continue;
                if (!sameOverlap && (group == 0 || InfluenceReplaceGroup(*had) != group))
                    continue;
                if ((sameOverlap && had->mKind == eINFKIND_PAID) ||
                    (!sameOverlap && InfluenceLevel(*script) < InfluenceLevel(*had)))
                    return 0;
                EraseSkillInfluence(bearerKey, unique);
            }
        }
    }

    auto influence = std::make_unique<cInfluenceObject>();
    cInfluenceObject::Setup setup;
    setup.attacker = casterKey;
    setup.target = bearerKey;
    setup.uniqueIdx = mMap.AllocUniqueIdx();
    setup.influenceIdx = influenceIdx;
    setup.mode = eINFMODE_SWITCH;
    setup.parentIdx = modeIdx;
    setup.auraCopyType = modeKind == 1 ? COPY_SOURCE : COPY_NONE;
    if (!influence->Init(*script, setup, *bearer, caster, mWorld.Snapshot(*caster, 0, InfluenceDotType(*script)), mNow))
    {
        cGameProcess::WriteLog("cSkillManager::AddInfluence pNewInfluenceObject->Init err");
        mMap.FreeUniqueIdx(setup.uniqueIdx);
        return 0;
    }
    cInfluenceObject& added = *influence;
    if (!mMap.Insert(std::move(influence)))
    {
        cGameProcess::WriteLog("cSkillManager::AddInfluence mInfluenceMap duplicate");
        return 0;
    }
    if (!bearer->AddSkillInfluence(&added))
    {
        cGameProcess::WriteLog("cSkillManager::AddInfluence pTarget[%d,%d]->AddSkillInfluence[%d,%d] == false",
                               bearerKey.type, bearerKey.id, setup.uniqueIdx, influenceIdx);
        mMap.Erase(setup.uniqueIdx);
        return 0;
    }
    if (announce == 1)
        Announce(added, *script, *bearer, nullptr);
    bool recalculate = false;
    for (const InfluenceStatusEntry& e : InfluenceEntries(*script))
        if (!ApplyInfluenceEffect(caster, bearer, setup.uniqueIdx, influenceIdx, e.kind, e.value, &recalculate, 0))
            break;
    if (recalculate)
        bearer->CalcStatus();
    return setup.uniqueIdx;
}
