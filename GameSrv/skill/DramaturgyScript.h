#pragma once
// The skill timing tables: for each player skill, class and weapon kind the drama file that says when the blow
// lands, whether a projectile flies, and when each hit lands with its share. Everything else in a drama file
// (animations, effects, sounds) is read over.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "GameSrv/skill/DramaState.h"

class cDramaturgyScript
{
public:
    // The player list "./Script/Resource/PlayerDramaFileList.txt" and the files it names; false when the list
    // cannot be read (a file that does not load only leaves its class and weapon without a drama).
    bool Load();
    bool LoadPlayer(const char* listPath);
    // One drama file's text: false when it is malformed. No Activity block leaves the state empty.
    static bool ParseDrama(std::string_view text, std::optional<DramaState>& state);

    // The drama of a skill for a class (group x 2 + variant) and weapon kind; weapon kinds above 7 are read 8
    // lower. Null when there is none or the file has no Activity block.
    const DramaState* GetPlayerDramaState(std::uint32_t skillIdx, std::uint16_t weaponKind, std::uint8_t classGroup,
                                          std::uint8_t classVariant) const;

private:
    // Skill index -> class index x 7 + weapon kind -> the file's state (none: no Activity block).
    std::unordered_map<std::uint32_t, std::unordered_map<std::uint16_t, std::optional<DramaState>>> mPlayer;
};
