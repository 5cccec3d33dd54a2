/*
 * Reads drama texts into DramaState values and keeps them in two maps for lookup. Load fills the
 * player map first, then the monster map from the skill script, which therefore has to be loaded
 * before. Both loaders go through ReadFile and ParseDrama, which hands each block to ReadBlock.
 * Lexer and parser share one reading position: a keyword comes from the lexer and its arguments
 * straight after it from the parser. The getters rebuild the keys the loaders stored and turn a
 * missing entry and an empty state alike into null.
 */
#include "GameSrv/skill/DramaturgyScript.h"

#include <string>

#include "GameSrv/data/DramaturgyLexer.h"
#include "GameSrv/data/SkillScript.h"
#include "common/MemFileToRead.h"
#include "common/NumberParse.h"
#include "common/Parser.h"

namespace
{
constexpr std::uint32_t CLASS_COUNT = 6;
constexpr std::uint16_t WEAPON_KINDS = 7;
constexpr const char* RESOURCE = "./Script/Resource/";

bool ReadFile(const std::string& path, std::string& text)
{
    cMemFileToRead file;
    if (!file.Open(path.c_str()))
        return false;
    // Copied by size, so the content outlives the local file object.
    text.assign(file.GetBuffer(), file.GetSize());
    return true;
}

// The arguments of each line a block may hold: i integer, r real, s string.
const char* Arguments(std::int32_t keyword, bool header)
{
    // The header block and the other blocks accept different keywords. One that is not listed
    // gives null, which makes ReadBlock fail and the whole text count as malformed.
    if (header)
    {
        switch (keyword)
        {
        case DRAMA_TYPE: return "i";
        case DRAMA_EFFECT: return "irrrrs";
        case DRAMA_SOUND: return "is";
        case DRAMA_TRAILTEX: return "is";
        default: return nullptr;
        }
    }
    switch (keyword)
    {
    case DRAMA_ANIMATION: return "i";
    case DRAMA_ACTION: return "rriiisrrr";
    case DRAMA_ACTIONEX: return "irriiisrrr";
    case DRAMA_SOUNDPLAY: return "rii";
    case DRAMA_CHANNELING: return "rriiisrrr";
    case DRAMA_ACTIVE: return "i";
    case DRAMA_BULLET: return "iirisrrrs";
    case DRAMA_CRASH: return "iisrrr";
    case DRAMA_DAMAGE: return "ir";
    case DRAMA_TRAIL: return "iiissrr";
    default: return nullptr;
    }
}

// The hits stay in ascending time; a hit at a time already listed goes after the first one of that time.
void InsertHit(DramaState& state, const DramaDamage& hit)
{
    auto at = state.hits.begin();
    // An empty list or a hit earlier than the front keeps the insertion point at the beginning.
    // With hits at 100 and 300, a hit at 200 passes 100, stops at 300 and goes between them.
    if (!state.hits.empty() && state.hits.front().time <= hit.time)
    {
        at = state.hits.begin() + 1;
        while (at != state.hits.end() && at->time < hit.time)
            ++at;
    }
    state.hits.insert(at, hit);
}

// One "{ ... }" block; its timing lines go to the state when there is one.
bool ReadBlock(cDramaturgyLexer& lexer, cParser& parser, bool header, DramaState* state)
{
    LexerToken token;
    if (lexer.GetToken(token) == TOKEN_END || token.text != "{")
        return false;
    for (;;)
    {
        const std::int32_t keyword = lexer.GetToken(token);
        // The end of the text closes a block just as "}" does.
        if (keyword == TOKEN_END || token.text == "}")
            return true;
        const char* arguments = Arguments(keyword, header);
        if (!arguments)
            return false;
        // Only the first four integers and four reals are kept. Further arguments, such as the
        // fifth real of DRAMA_ACTIONEX, are still read so that the next token is a keyword again.
        int integers[4] = {};
        float reals[4] = {};
        int integerCount = 0;
        int realCount = 0;
        for (const char* kind = arguments; *kind; ++kind)
        {
            if (*kind == 'i')
            {
                const int value = parser.ReadInt();
                if (integerCount < 4)
                    integers[integerCount++] = value;
            }
            else if (*kind == 'r')
            {
                const float value = parser.ReadFloat();
                if (realCount < 4)
                    reals[realCount++] = value;
            }
            else
                parser.ReadString();
        }
        if (!state)
            continue;
        // DRAMA_ACTIVE and DRAMA_BULLET write the same activeTime, so the later line in the text
        // wins. A damage rate is divided by 100: 40 in the text becomes a share of 0.4.
        if (keyword == DRAMA_ACTIVE)
            state->activeTime = static_cast<std::uint32_t>(integers[0]);
        else if (keyword == DRAMA_BULLET)
        {
            state->bullet = 1;
            state->activeTime = static_cast<std::uint32_t>(integers[0]);
            state->bulletSpeed = reals[0];
        }
        else if (keyword == DRAMA_DAMAGE)
            InsertHit(*state, {static_cast<std::uint32_t>(integers[0]), reals[0] / 100.0f});
    }
}
} // namespace

bool cDramaturgyScript::ParseDrama(std::string_view text, std::optional<DramaState>& state)
{
    // The state may be left partly filled when false is returned; both loaders discard it then.
    state.reset();
    cDramaturgyLexer lexer(text.data(), static_cast<std::uint32_t>(text.size()));
    cParser parser(lexer, "drama");
    LexerToken token;
    for (;;)
    {
        const std::int32_t keyword = lexer.GetToken(token);
        bool read = false;
        switch (keyword)
        {
        case TOKEN_END: return true;
        case DRAMA_HEADER: read = ReadBlock(lexer, parser, true, nullptr); break;
        case DRAMA_CASTING:
        // Before an Activity block there is no state, so timing lines here are read and dropped;
        // after one they add to it.
        case DRAMA_APPLY: read = ReadBlock(lexer, parser, false, state ? &*state : nullptr); break;
        case DRAMA_ACTIVITY:
            // Each Activity block starts a fresh state and discards what an earlier one gathered.
            state.emplace();
            read = ReadBlock(lexer, parser, false, &*state);
            break;
        default: return false;
        }
        if (!read)
            return false;
    }
}

bool cDramaturgyScript::Load()
{
    if (!LoadPlayer("./Script/Resource/PlayerDramaFileList.txt"))
        return false;
    const cSkillScript* skills = SKILLSCRIPT;
    // Without a skill script the monster map is left as it is and loading still succeeds.
    return skills == nullptr || LoadMonster(*skills);
}

bool cDramaturgyScript::LoadMonster(const cSkillScript& skills)
{
    mMonster.clear();
    for (const auto& [key, skill] : skills.GetSkillMap())
    {
        if (skill.mName == "None")
            continue;
        std::string text;
        std::optional<DramaState> state;
        // One bad file ends the load; entries stored before it stay in the map.
        if (!ReadFile(RESOURCE + skill.mName, text) || !ParseDrama(text, state))
            return false;
        mMonster[key] = std::move(state);
    }
    return true;
}

const DramaState* cDramaturgyScript::GetMonsterDramaState(std::uint32_t monsterIdx, std::uint32_t attackType) const
{
    // Monster 205 with attack type 3 is looked up as 20503, so the skill map's keys must be built
    // the same way.
    const auto found = mMonster.find(monsterIdx * 100 + attackType);
    return found != mMonster.end() && found->second ? &*found->second : nullptr;
}

bool cDramaturgyScript::LoadPlayer(const char* listPath)
{
    mPlayer.clear();
    std::string list;
    if (!ReadFile(listPath, list))
        return false;
    cLexer lexer(list.data(), static_cast<std::uint32_t>(list.size()));
    cParser parser(lexer, listPath);
    LexerToken token;
    for (;;)
    {
        const std::int32_t type = lexer.Scan(token);
        if (type == TOKEN_END)
            return true;
        if (type != TOKEN_INTEGER)
            return false;
        const auto skillIdx = static_cast<std::uint32_t>(StrToLong(token.text.c_str(), nullptr, 10));
        const auto weaponKind = static_cast<std::uint16_t>(parser.ReadInt());
        auto& dramas = mPlayer[skillIdx];
        for (std::uint32_t classIdx = 0; classIdx < CLASS_COUNT; ++classIdx)
        {
            // The name is read before it is judged, since all six names of a row must be consumed
            // for the next row to start at its skill index.
            const std::string name = parser.ReadString();
            std::string text;
            std::optional<DramaState> state;
            if (name == "None" || !ReadFile(RESOURCE + name, text) || !ParseDrama(text, state))
                continue;
            // Class index 3 with weapon kind 2 gives key 23; a later row with the same skill and
            // weapon kind replaces the entry.
            dramas[static_cast<std::uint16_t>(classIdx * WEAPON_KINDS + weaponKind)] = std::move(state);
        }
    }
}

const DramaState* cDramaturgyScript::GetPlayerDramaState(std::uint32_t skillIdx, std::uint16_t weaponKind,
                                                         std::uint8_t classGroup, std::uint8_t classVariant) const
{
    const auto skill = mPlayer.find(skillIdx);
    if (skill == mPlayer.end())
        return nullptr;
    // Weapon kind 9 is read as 1; with group 2 and variant 1 the class index is 5 and the key 5 x
    // 7 + 1 = 36.
    if (weaponKind > WEAPON_KINDS)
        weaponKind = static_cast<std::uint16_t>(weaponKind - 8);
    const auto key = static_cast<std::uint16_t>((classGroup * 2 + classVariant) * WEAPON_KINDS + weaponKind);
    const auto found = skill->second.find(key);
    // The pointer leads into the map and holds only until the player list is loaded again.
    return found != skill->second.end() && found->second ? &*found->second : nullptr;
}
