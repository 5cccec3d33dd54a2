// The reading at a tarot NPC of the tutorial map (Tarot.h): the NPC's tarot record names its cards and the
// offerings it takes.
#include <algorithm>

#include "GameSrv/data/NPCScript.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/Tarot.h"
#include "GameSrv/world/Npc.h"
#include "GameSrv/world/ObjectManager.h"

// Looked up afresh for each request, so an NPC that has gone, or one whose record has no tarot,
// yields null and the request is refused.
const NpcFuncRecord* cTarot::NpcTarot() const
{
    const cObjectManager* objects = OBJECTMANAGER;
    const cNPCScript* script = NPCSCRIPT;
    if (!mPlayer.MapChange().IsTutorialMap() || !IsSeated(eSTOP_NPC_TALK) || !objects || !script)
        return nullptr;
    cNpc* npc = objects->GetNpc(mPlayer.GetNpcIdx());
    const NpcFuncRecord* record = npc ? script->GetNpcFunc(static_cast<std::uint32_t>(npc->GetClassIdx())) : nullptr;
    return record && record->mTarot != 0 ? record : nullptr;
}

// Changes nothing and doesn't look at the NPC's record; NpcShuffle and NpcOffer do that through
// NpcTarot.
eTarotResult cTarot::NpcOpen() const
{
    return mPlayer.MapChange().IsTutorialMap() && !mPlayer.States().IsRequestRejection() &&
                   IsSeated(eSTOP_NPC_TALK)
               ? eTarotResult::Done
               : eTarotResult::Refused;
}

eTarotResult cTarot::NpcClose()
{
    // ChangeState comes last in the chain, so the player leaves the window only after the other
    // checks have passed.
    if (!mPlayer.MapChange().IsTutorialMap() || !IsSeated(eSTOP_NPC_TALK) ||
        !mPlayer.States().ChangeState(eOBJECT_STATE_IDLE, 0))
        return eTarotResult::Refused;
    TarotReadings().Forget(mPlayer.GetCharacterIdx());
    return eTarotResult::Done;
}

eTarotResult cTarot::NpcShuffle()
{
    const NpcFuncRecord* tarot = NpcTarot();
    if (!tarot)
        return eTarotResult::Refused;
    cTarotReadings& readings = TarotReadings();
    TarotReading reading;
    // The list is copied whole, so it must not have more entries than the 22 places in
    // reading.cards.
    std::transform(std::begin(tarot->mTarotList), std::end(tarot->mTarotList), reading.cards.begin(),
                   [](std::int32_t card) { return static_cast<std::uint32_t>(card); });
    cTarotDeck::Shuffle(reading.cards, readings.Random());
    // No item is used up here, unlike in SelfDeck; shuffling again simply replaces the reading,
    // with any choice and fortune in it.
    readings.Of(mPlayer.GetCharacterIdx()) = reading;
    const MsgTarotCards shown = cTarotDeck::Shown(NM_TAROT_NPC_CARDS, reading.cards);
    mPlayer.SendSelf(&shown, sizeof(shown));
    return eTarotResult::Done;
}

eTarotResult cTarot::NpcOffer(std::uint32_t offeringId, cSQLPort& posts)
{
    const NpcFuncRecord* tarot = NpcTarot();
    const cItemManager* items = ITEMMANAGER;
    // The count is clamped before it sizes the span: 9 in the table reads five entries and -1
    // reads none. Without a tarot record the span is empty, so the search below fails and the
    // offer is refused.
    const auto listed = tarot ? std::span(tarot->mSpreadList, static_cast<std::size_t>(std::clamp(
                                                                   tarot->mSpreadCount, 0, 5)))
                              : std::span<const std::int32_t>();
    if (!items || std::find(listed.begin(), listed.end(), static_cast<std::int32_t>(offeringId)) == listed.end())
        return eTarotResult::Refused;
    const ItemDefineRow* define = items->FindItemDefine(offeringId);
    const ItemTarotRow* row = define ? items->GetItemTarot(define->mIdx) : nullptr;
    if (!row)
        return eTarotResult::Refused;
    TarotReading& reading = TarotReadings().Of(mPlayer.GetCharacterIdx());
    // PostSpread accepts only an offering listed in the reading. The NPC's offerings come from its
    // record and not from the inventory, so the chosen one is entered here as the sole entry, with
    // its tarot row's mValue8 as spread value.
    reading.offerings = {{offeringId, row->mValue8}};
    return PostSpread<SQL_GAME_PROCESS_ITEM_SPREAD_VALUE2>(reading, offeringId, posts);
}

eTarotResult cTarot::NpcFinish(cSQLPort& posts)
{
    // IsChangeState only asks. As in SelfFinish, the change waits for the post, so a refused post
    // leaves the player in the window with the reading kept.
    if (!mPlayer.MapChange().IsTutorialMap() || !IsSeated(eSTOP_NPC_TALK) ||
        !mPlayer.States().IsChangeState(eOBJECT_STATE_IDLE, 0))
        return eTarotResult::Refused;
    cTarotReadings& readings = TarotReadings();
    if (PostResult<SQL_GAME_PROCESS_ITEM_TAROT_RESULT2>(readings.Of(mPlayer.GetCharacterIdx()), posts) !=
        eTarotResult::Done)
        return eTarotResult::Refused;
    mPlayer.States().ChangeState(eOBJECT_STATE_IDLE, 0);
    readings.Forget(mPlayer.GetCharacterIdx());
    // Tells the client that the window is closed; the influences follow separately, when the
    // database's answer reaches Grant. Forgetting the reading first does no harm, because Grant
    // works from the answered record alone.
    const MsgResult ended{{NM_TAROT, NM_TAROT_NPC_CLOSE_RESULT}, 0};
    mPlayer.SendSelf(&ended, sizeof(ended));
    return eTarotResult::Done;
}
