// What influences a monster refuses: the status codes its current mode is immune to (a record of code 0 covers the
// usual crowd-control codes), the codes of each influence kind and the dispel groups it has become immune to.
#include <algorithm>
#include <array>

#include "GameSrv/data/ModeAgent.h"
#include "GameSrv/world/InfluencePort.h"
#include "GameSrv/world/influence/SkillInfluences.h"
#include "GameSrv/world/monster/Monster.h"

namespace
{
// What an immunity record of code 0 covers.
constexpr std::array<std::uint32_t, 6> GENERAL_IMMUNITY = {551, 552, 554, 555, 568, 569};
} // namespace

bool cMonster::IsModeImmune(std::uint32_t code) const
{
    if (mModes.mpCurrentMode == nullptr)
        return false;
    for (const auto& record : mModes.mpCurrentMode->mImmunities)
    {
        if (record->mImmunity == code)
            return true;
        if (record->mImmunity == 0 &&
            std::find(GENERAL_IMMUNITY.begin(), GENERAL_IMMUNITY.end(), code) != GENERAL_IMMUNITY.end())
            return true;
    }
    return false;
}

bool cMonster::IsImmuneByKind(std::uint8_t kind, std::uint16_t code) const
{
    if (code == 0)
        return false;
    if (IsModeImmune(code))
        return true;
    if (kind == 1)
        return mImmunitySet1.count(code) != 0;
    if (kind == 2)
        return mImmunitySet2.count(code) != 0;
    return false;
}

bool cMonster::HasImmuneEntry(std::uint32_t group) const
{
    return group != 0 && mImmuneGroupSet.count(group) != 0;
}

void cMonster::AddImmune(std::uint8_t kind, std::uint16_t code)
{
    if (cInfluencePort* skills = INFLUENCEPORT)
        skills->Influences().DispelInfluenceByStatus(GetObjectKey(), kind, code);
    if (kind == 1)
        mImmunitySet1.insert(code);
    else if (kind == 2)
        mImmunitySet2.insert(code);
}

void cMonster::AddImmuneEntry(std::uint32_t group)
{
    if (cInfluencePort* skills = INFLUENCEPORT)
        skills->Influences().DispelInfluenceByGroup(GetObjectKey(), group);
    mImmuneGroupSet.insert(group);
}

void cMonster::ClearImmuneMaps()
{
    mImmuneGroupSet.clear();
    mImmunitySet1.clear();
    mImmunitySet2.clear();
}

void cMonster::SetEscapeAction(std::uint32_t code)
{
    if (mModes.mpCurrentMode == nullptr)
        return;
    for (const auto& record : mModes.mpCurrentMode->mImmunities)
        if (record->mImmunity == 0 || record->mImmunity == code)
            return;
    EnterEscape();
}
