#pragma once
// The skill timing tables: for each player skill, class and weapon kind, and for each monster attack, the drama file
// that says when the blow lands, whether a projectile flies, and when each hit lands with its share. Everything else
// in a drama file (animations, effects, sounds) is read over.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "GameSrv/skill/DramaState.h"

class cSkillScript;

class cDramaturgyScript
{
public:
    // The player list "./Script/Resource/PlayerDramaFileList.txt" and the files it names, then the dramas the
    // loaded monster skills name; false when the list cannot be read (a player file that does not load only leaves
    // its class and weapon without a drama) or a monster's drama does not load.
    bool Load();
    bool LoadPlayer(const char* listPath);
    // The drama file each monster attack names ("None": none); false at the first that does not load.
    bool LoadMonster(const cSkillScript& skills);
    // One drama file's text: false when it is malformed. No Activity block leaves the state empty.
    static bool ParseDrama(std::string_view text, std::optional<DramaState>& state);

    // The drama of a skill for a class (group x 2 + variant) and weapon kind; weapon kinds above 7 are read 8
    // lower. Null when there is none or the file has no Activity block.
    const DramaState* GetPlayerDramaState(std::uint32_t skillIdx, std::uint16_t weaponKind, std::uint8_t classGroup,
                                          std::uint8_t classVariant) const;

    // The drama of a monster's attack; null when there is none or the file has no Activity block.
    const DramaState* GetMonsterDramaState(std::uint32_t monsterIdx, std::uint32_t attackType) const;

private:
    // Monster index x 100 + attack type -> the file's state.
    std::unordered_map<std::uint32_t, std::optional<DramaState>> mMonster;
    // Skill index -> class index x 7 + weapon kind -> the file's state (none: no Activity block).
    std::unordered_map<std::uint32_t, std::unordered_map<std::uint16_t, std::optional<DramaState>>> mPlayer;
};
