#pragma once
// Non-player characters: the NPC list, their placements per map and group, the NPC numbers of each map, and
// the services that each NPC offers.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "GameSrv/data/ScriptError.h"
#include "common/SingleInstance.h"

// Table records live in memory only: they keep their file's column order and widths but are not packed, so
// every field can be read into and referenced where it stands.
struct NpcListRecord
{
    uint32_t mNumber;
    char mFirstText[32];   // column 2 as decimal text
    char mSecondText[32];  // column 4 as decimal text
    uint16_t mType;        // 3: the NPC delivers mail
    uint32_t mValues[4];
};

struct NpcRegenRecord
{
    uint32_t mNpcNumber;
    uint16_t mMapNumber;
    float mX;
    float mY;
    float mDirection;  // radians
};

// Service kinds an NPC may offer.
enum eNpcFuncKind : int32_t
{
    NPC_FUNC_STORE = 0,
    NPC_FUNC_WAREHOUSE = 1,
    NPC_FUNC_DISJOINT = 2,
    NPC_FUNC_GUILD = 3,
    NPC_FUNC_FORTUNETAROT = 4,
    NPC_FUNC_TAROT = 5,
    NPC_FUNC_DEAL = 6,
    NPC_FUNC_THEME = 7,
    NPC_FUNC_SKILLPREVIEW = 9,
    NPC_FUNC_ENHANCERESET = 12,
    NPC_FUNC_EXCHANGE = 13,
    NPC_FUNC_EVENTREWARD = 14,
    NPC_FUNC_GUILDWAREHOUSE = 15,
    NPC_FUNC_WAVE = 17,
};

struct NpcFuncRecord
{
    int32_t mKindCount;  // 0..5
    int32_t mKinds[5];
    int32_t mTheme;
    int32_t mEventReward;
    int32_t mTarot;
    int32_t mTarotList[22];
    int32_t mSpreadList[5];
    int32_t mSpreadCount;
    int32_t mWave;
};

class cTableReader;
class cKeywordReader;

using NpcRegenSet = std::unordered_map<uint32_t, std::unique_ptr<NpcRegenRecord>>;
using NpcNumberSet = std::unordered_set<uint32_t>;

class cNPCScript : public cScriptError, public tSingleInstance<cNPCScript>
{
public:
    cNPCScript();
    virtual ~cNPCScript();
    cNPCScript(const cNPCScript&) = delete;
    cNPCScript& operator=(const cNPCScript&) = delete;

    bool Load();
    // Map 0 (a field server) loads the placements of maps 1 to 22.
    bool LoadRegen(uint32_t mapNumber, uint32_t groupNumber);
    void Release();

    const NpcListRecord* GetNPCList(uint32_t npcNumber) const;
    bool IsHaveNpcFunc(uint32_t npcNumber, int32_t kind) const;
    const NpcFuncRecord* GetNpcFunc(uint32_t npcNumber) const;

    // Placements of a group (key map number x 1,000 + row) and the NPC numbers placed on a map.
    const NpcRegenSet* GetRegenSet(uint32_t groupNumber) const;
    const NpcNumberSet* GetMapNpcSet(uint32_t mapNumber) const;
    size_t GetNpcCount() const { return mNpcList.size(); }
    size_t GetNpcFuncCount() const { return mNpcFunc.size(); }
    const std::unordered_map<uint32_t, std::unique_ptr<NpcFuncRecord>>& GetNpcFuncMap() const { return mNpcFunc; }

private:
    bool LoadNpcList();
    bool LoadNpcFunc();
    bool ReadNpcList(cTableReader& reader);
    bool ReadRegen(cTableReader& reader, uint16_t mapNumber, NpcRegenSet& set);
    bool ReadNpcFunc(cKeywordReader& reader);

    std::unordered_map<uint32_t, std::unique_ptr<NpcListRecord>> mNpcList;
    std::unordered_map<uint32_t, std::unique_ptr<NpcRegenSet>> mRegen;
    std::unordered_map<uint32_t, NpcNumberSet> mMapNpcs;
    std::unordered_map<uint32_t, std::unique_ptr<NpcFuncRecord>> mNpcFunc;
};

#define NPCSCRIPT cNPCScript::GetInstance()
