// Talk through real connections and the per-connection pass: the relays' layouts and lengths, the text bounds, the
// chat block, linked items, whispers here and the answers of other channels, game-master notices.
#include "GameSrv/core/tests/WideText.h"
#include "GameSrv/core/tests/ChatTalkFixture.h"
#include "GameSrv/core/link/WorldLink.h"
#include "GameSrv/data/ItemManager.h"
#include "GameSrv/db/PlayerRecords.h"
#include "GameSrv/player/ItemTimers.h"
#include "tools/worldclient/TalkKit.h"

namespace
{
// The bot's requests with a raw text (of any byte length).
std::string AreaTalk(const std::string& text, std::uint16_t slot = NO_LINKED_SLOT, std::uint32_t itemIdx = 0,
                     std::uint8_t protocol = NM_CHAT_AREA_REQ)
{
    // The helper writes the fixed part with an empty text and the raw bytes follow it, so a test
    // can send an odd byte count or more units than allowed. The value 7 is what the relay is
    // later expected to carry back.
    return chat::AreaTalk(u"", 7, slot, itemIdx, protocol) + text;
}

std::string Whisper(const char16_t* target, const std::string& text)
{
    // Only the target name goes through the UTF-16 helper; the text is appended as bytes, as in
    // AreaTalk above.
    return chat::Whisper(target, u"") + text;
}

class ChatRequests : public ChatTalkTest
{
protected:
    // The whisper target look-ups posted.
    std::size_t LookUps()
    {
        // Filters the posts recorded by the game database's capture pool by request code. Nothing
        // here clears them, so the count runs from the start of the test.
        return Posted(0x20EC).size();
    }
};
} // namespace

// The relay is a fixed part of 89 bytes followed by the text: 89 + 3 units of 2 bytes = 95. The
// speaker receives the same frame as the neighbour.
TEST_F(ChatRequests, AreaTalkOfThreeCharactersIs95BytesToEverybodyAroundTheSpeakerIncluded)
{
    Speaker& aria = Join(501, 11, u"Aria");
    // Brin stands 100 units from the default position of Aria, near enough to hear area talk; the
    // tests that need a distant hearer use 30000 instead.
    Speaker& brin = Join(502, 12, u"Brin", 6100.0f, 6000.0f);
    aria.player->Experience().SetJob(4);
    Say(aria, AreaTalk(Text(3)));
    for (Speaker* hearer : {&aria, &brin})
    {
        const auto frame = hearer->client->ReadMessage(NM_CHAT, NM_CHAT_AREA);
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->payload.size(), 95u);
        const auto relay = As<MsgChatArea>(*frame);
        EXPECT_EQ(relay.characterIdx, 11u);
        EXPECT_EQ(relay.value, 7u);
        EXPECT_EQ(relay.job, 4);
        // The text starts right at byte 89 and the 6 bytes left are exactly the three units, so
        // the relay carries no terminator.
        EXPECT_EQ(std::string(frame->payload.begin() + 89, frame->payload.end()), Text(3));
        // Decodes the same frame with the test client's own reader, which ties the raw layout
        // checked above to what the client shows.
        const auto line = chat::Read(*frame);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->name, u"Aria");
        EXPECT_EQ(line->text, u"aaa");
    }
}

// The longest text is 127 units. One of 128 is dropped without a refusal, so the speaker sees
// nothing at all.
TEST_F(ChatRequests, TextBoundsOfEveryTalkRequest)
{
    Speaker& aria = Join(501, 11, u"Aria");
    struct Case
    {
        std::string request;
        std::uint8_t relay;
        std::uint32_t length; // 0: ignored
    };
    // The item request without an item: no linked slot and item index 0. The text is appended to
    // it in the table below.
    const MsgChatItemReq mapItem{{NM_CHAT, NM_CHAT_MAP_ITEM_REQ}, NO_LINKED_SLOT, 0};
    // 127 units are 254 bytes and the extra byte makes 255. The odd byte is no whole unit, so the
    // relay is expected with 254 bytes of text and not refused.
    const std::string odd255 = Text(127) + "b";
    // Expected lengths are the relay's fixed part plus the text bytes: 89 for area and team talk,
    // 42 for map talk, 81 for map talk with an item. Two units of map talk thus give 42 + 4 = 46.
    const Case cases[] = {
        {AreaTalk(odd255), NM_CHAT_AREA, 89 + 254},
        {AreaTalk(Text(128)), NM_CHAT_AREA, 0},
        {AreaTalk(Text(127), NO_LINKED_SLOT, 0, NM_CHAT_PVP_REQ), NM_CHAT_PVP, 89 + 254},
        {AreaTalk(Text(128), NO_LINKED_SLOT, 0, NM_CHAT_PVP_REQ), NM_CHAT_PVP, 0},
        {std::string{char(NM_CHAT), char(NM_CHAT_MAP_REQ)} + Text(2), NM_CHAT_MAP, 42 + 4},
        {std::string{char(NM_CHAT), char(NM_CHAT_MAP_REQ)} + Text(128), NM_CHAT_MAP, 0},
        {Bytes(mapItem) + Text(5), NM_CHAT_MAP_ITEM, 81 + 10},
        {Bytes(mapItem) + Text(128), NM_CHAT_MAP_ITEM, 0},
    };
    for (const Case& test : cases)
    {
        Say(aria, test.request);
        if (test.length == 0)
        {
            // NothingBefore sends an acknowledgement on the same connection and reads up to it, so
            // silence is proved by order and not by waiting for a timeout.
            EXPECT_TRUE(NothingBefore(aria)) << int(test.relay);
            continue;
        }
        // The speaker is among the hearers of these relays, so one connection is enough to check
        // them all.
        const auto frame = aria.client->ReadMessage(NM_CHAT, test.relay);
        ASSERT_TRUE(frame) << int(test.relay);
        EXPECT_EQ(frame->payload.size(), test.length) << int(test.relay);
    }
}

TEST_F(ChatRequests, MapTalkReachesTheFarPlayerOfTheMapAreaTalkDoesNot)
{
    Speaker& aria = Join(501, 11, u"Aria");
    Speaker& far = Join(502, 12, u"Brin", 30000.0f, 30000.0f);
    Say(aria, AreaTalk(Text(2)));
    // This must come before the map talk: any chat message queued ahead of the acknowledgement
    // would make the check fail.
    EXPECT_TRUE(NothingBefore(far));
    Say(aria, chat::MapTalk(u"hi"));
    const auto frame = far.client->ReadMessage(NM_CHAT, NM_CHAT_MAP);
    ASSERT_TRUE(frame);
    EXPECT_EQ(As<MsgChatMap>(*frame).characterIdx, 11u);
}

// A block stops area, map, world talk and whispers, each answered with the block's end time, while
// team talk still passes.
TEST_F(ChatRequests, BlockedTalkIsRefusedWithTheBlocksEndAndReachesNobodyTeamTalkStillGoes)
{
    Speaker& aria = Join(501, 11, u"Aria");
    Speaker& brin = Join(502, 12, u"Brin", 6100.0f, 6000.0f);
    std::int64_t end = 0;
    {
        // The game's lock is held while the test touches the player directly. The end is read back
        // from the player rather than computed, so the comparison does not depend on which second
        // the clock showed.
        cCSLock lock(mGame->Lock());
        ASSERT_TRUE(aria.player->Talk().SetCharacterBlock(1, 3600, std::time(nullptr)));
        end = aria.player->Talk().GetBlockEnd();
    }
    // Aria carries no item 1, yet the answer expected below is result 1 and not the 2 given for a
    // missing talk item. The block is therefore decided before the item is looked for.
    const MsgChatWorldReq world{{NM_CHAT, NM_CHAT_WORLD_REQ}, 1, 0, NO_LINKED_SLOT, 0};
    // World talk is refused on its own protocol; the other three share one. Both replies have the
    // same layout, so the loop reads them alike.
    const std::pair<std::string, std::uint8_t> refused[] = {
        {AreaTalk(Text(3)), NM_CHAT_BLOCKED},
        {std::string{char(NM_CHAT), char(NM_CHAT_MAP_REQ)} + Text(3), NM_CHAT_BLOCKED},
        {Whisper(u"Brin", Text(3)), NM_CHAT_BLOCKED},
        {Bytes(world) + Text(3), NM_CHAT_WORLD_BLOCKED},
    };
    for (const auto& [request, reply] : refused)
    {
        Say(aria, request);
        const auto frame = aria.client->ReadMessage(NM_CHAT, reply);
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->payload.size(), sizeof(MsgChatBlocked));
        const auto answer = As<MsgChatBlocked>(*frame);
        EXPECT_EQ(answer.head.protocol, reply);
        EXPECT_EQ(answer.result, 1u);
        EXPECT_EQ(answer.blockEnd, end);
        // Brin is within hearing and is also the whisper's target, so his silence shows that the
        // refused text was not relayed.
        EXPECT_TRUE(NothingBefore(brin));
    }
    Say(aria, AreaTalk(Text(3), NO_LINKED_SLOT, 0, NM_CHAT_PVP_REQ));
    const auto team = brin.client->ReadMessage(NM_CHAT, NM_CHAT_PVP);
    ASSERT_TRUE(team);
    EXPECT_EQ(As<MsgChatArea>(*team).job, 0);
}

// A linked slot from the bag yields its record. Otherwise the relay carries just the item index
// the client sent, or zeros when that is 0 too.
TEST_F(ChatRequests, LinkedItemComesFromBagSlotsOnlyAnyOtherSlotIsNoItem)
{
    Speaker& aria = Join(501, 11, u"Aria");
    {
        cCSLock lock(mGame->Lock());
        // Slots on both sides of the bag's bounds are filled, so an empty result for 133 or 600
        // comes from the slot's range and not from an empty slot. The index 1000 + slot shows
        // which record was linked: slot 40 gives 1040.
        for (std::uint32_t slot : {5u, 40u, 132u, 133u, 600u})
        {
            TB_INVENTORY& record = *aria.player->Inventory().Slot(slot);
            record.idx = static_cast<std::int32_t>(1000 + slot);
            record.itemId = 3000;
            record.slot = static_cast<std::int16_t>(slot);
            record.count = 1;
        }
        // Slot 600 exists but 608 is past the end, where the inventory answers null.
        EXPECT_EQ(aria.player->Inventory().Slot(608), nullptr);
    }
    struct Case
    {
        std::uint16_t slot;
        std::uint32_t itemIdx;
        std::int32_t idx;    // of the linked record
        std::int32_t itemId; // of the linked record
    };
    // Slot 132 is the last that links, and its record wins over the sent index 9. Slot 5 is filled
    // but not linkable, so index 77 is used with a record index of 0. Slot 41 lies in the bag but
    // is empty and gives zeros.
    const Case cases[] = {{40, 0, 1040, 3000},       {132, 9, 1132, 3000}, {5, 77, 0, 77}, {133, 0, 0, 0},
                          {600, 0, 0, 0},            {NO_LINKED_SLOT, 55, 0, 55},          {41, 0, 0, 0}};
    for (const Case& test : cases)
    {
        Say(aria, AreaTalk(Text(1), test.slot, test.itemIdx));
        const auto frame = aria.client->ReadMessage(NM_CHAT, NM_CHAT_AREA);
        ASSERT_TRUE(frame);
        const auto relay = As<MsgChatArea>(*frame);
        EXPECT_EQ(relay.item.idx, test.idx) << test.slot;
        EXPECT_EQ(relay.item.itemId, test.itemId) << test.slot;
    }
}

// The recipient stands far away, since a whisper does not depend on distance. He gets the sender's
// name, and the sender gets an answer with the recipient's name and job.
TEST_F(ChatRequests, WhisperHereIsDeliveredOrRefusedByTheRecipientsOption)
{
    Speaker& aria = Join(501, 11, u"Aria");
    Speaker& brin = Join(502, 12, u"Brin", 30000.0f, 30000.0f);
    brin.player->Experience().SetJob(9);
    Say(aria, Whisper(u"Brin", Text(4)));
    const auto told = brin.client->ReadMessage(NM_CHAT, NM_CHAT_WHISPER);
    ASSERT_TRUE(told);
    EXPECT_EQ(told->payload.size(), 81u + 8);
    EXPECT_EQ(WideText(As<MsgChatItem>(*told).name), u"Aria");
    const auto answer = aria.client->ReadMessage(NM_CHAT, NM_CHAT_WHISPER_RESULT);
    ASSERT_TRUE(answer);
    // A delivered whisper is answered with the text repeated after the fixed part: 85 + 4 units of
    // 2 bytes = 93.
    EXPECT_EQ(answer->payload.size(), 85u + 8);
    EXPECT_EQ(As<MsgWhisperResult>(*answer).result, WHISPER_DELIVERED);
    EXPECT_EQ(As<MsgWhisperResult>(*answer).job, 9);
    EXPECT_EQ(WideText(As<MsgWhisperResult>(*answer).name), u"Brin");

    {
        cCSLock lock(mGame->Lock());
        brin.player->Looks().SetClientOptions(OPTION_REFUSE_WHISPER);
    }
    Say(aria, Whisper(u"Brin", Text(4)));
    const auto refused = aria.client->ReadMessage(NM_CHAT, NM_CHAT_WHISPER_RESULT);
    ASSERT_TRUE(refused);
    // A refusal is the fixed 85 bytes alone, without the text.
    EXPECT_EQ(refused->payload.size(), 85u);
    EXPECT_EQ(As<MsgWhisperResult>(*refused).result, WHISPER_REFUSED);
    // The first whisper was already read from this connection, so anything found here would be the
    // refused one.
    EXPECT_TRUE(NothingBefore(brin));
}

TEST_F(ChatRequests, WhispersThatAreIgnored)
{
    Speaker& aria = Join(501, 11, u"Aria");
    // In order: no target, the speaker's own name in another letter case, no text, and a text one
    // unit too long.
    const std::string ignored[] = {Whisper(u"", Text(3)), Whisper(u"aria", Text(3)), Whisper(u"Brin", ""),
                                   Whisper(u"Brin", Text(128))};
    for (const std::string& request : ignored)
    {
        Say(aria, request);
        EXPECT_TRUE(NothingBefore(aria));
    }
    // Brin is not connected in this test, so a valid whisper to him would post a look-up. None
    // posted means the name and text bounds are checked before the database is asked.
    EXPECT_EQ(LookUps(), 0u);
}

TEST_F(ChatRequests, WhisperToNobodyHereAsksTheDatabaseAndAnswersTwoWhenNobodyIsLoggedIn)
{
    Speaker& aria = Join(501, 11, u"Aria");
    Say(aria, Whisper(u"Nobody", Text(3)));
    Say(aria, Whisper(u"Nobody", Text(3))); // the look-up is in flight: not asked again
    EXPECT_EQ(LookUps(), 1u);
    // The database answers: nobody of that name is logged in.
    PerIoContext& lookUp = *Posted(0x20EC).at(0);
    // The look-up carries the target, the text and the linked slot itself, so the answer can be
    // handled from this record without asking the client again.
    sCharacterLoginRecord record;
    std::memcpy(&record, lookUp.buffer, sizeof(record));
    EXPECT_EQ(WideText(record.name), u"Nobody");
    EXPECT_EQ(WideText(record.whisper), u"aaa");
    EXPECT_EQ(record.linkedSlot, NO_LINKED_SLOT);
    {
        cCSLock lock(mGame->Lock());
        // The posted request is handed back as it was, with no login filled in, which the game
        // reads as nobody found. The lock is held because this call bypasses the normal pass.
        mGame->ConnectionResult(aria.connection, lookUp);
    }
    const auto answer = aria.client->ReadMessage(NM_CHAT, NM_CHAT_WHISPER_RESULT);
    ASSERT_TRUE(answer);
    EXPECT_EQ(As<MsgWhisperResult>(*answer).result, WHISPER_ABSENT);
    EXPECT_EQ(answer->payload.size(), 85u);
}

TEST_F(ChatRequests, WhisperToAPlayerOffTheGridAnswersTwo)
{
    Speaker& aria = Join(501, 11, u"Aria");
    // With the last argument false, Brin is registered in the object manager but not on the grid.
    Join(502, 12, u"Brin", 6000.0f, 6000.0f, false);
    Say(aria, Whisper(u"Brin", Text(3)));
    const auto answer = aria.client->ReadMessage(NM_CHAT, NM_CHAT_WHISPER_RESULT);
    ASSERT_TRUE(answer);
    EXPECT_EQ(As<MsgWhisperResult>(*answer).result, WHISPER_ABSENT);
    // He is found by name in this process, so the whisper is answered at once as absent and the
    // database is not asked.
    EXPECT_EQ(LookUps(), 0u);
}

TEST_F(ChatRequests, AnswerOfAnotherChannelReachesTheWhisperer)
{
    Speaker& aria = Join(501, 11, u"Aria");
    MsgWhisperRelayResult refused{};
    refused.head = {NM_CHAT, NM_CHAT_WHISPER_RELAY_RESULT};
    refused.result = WHISPER_REFUSED;
    // The relayed result finds its way back by the whisperer's character index; Aria joined with
    // 11.
    refused.senderIdx = 11;
    {
        cCSLock lock(mGame->Lock());
        // The message is given straight to the link's handler as if another channel had sent it. A
        // refusal has no text, so its length ends where the text field begins.
        mGame->Link().Whisper(ChannelId(1, 2), reinterpret_cast<const char*>(&refused),
                              offsetof(MsgWhisperRelayResult, text));
    }
    const auto answer = aria.client->ReadMessage(NM_CHAT, NM_CHAT_WHISPER_RESULT);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->payload.size(), 85u);
    EXPECT_EQ(As<MsgWhisperResult>(*answer).result, WHISPER_REFUSED);

    MsgWhisperRelayResult delivered{};
    delivered.head = {NM_CHAT, NM_CHAT_WHISPER_RELAY_RESULT};
    delivered.senderIdx = 11;
    delivered.targetJob = 3;
    Name(delivered.targetName, u"Cato");
    // Three units, 6 bytes, without a terminator; the length passed below counts exactly these.
    std::memcpy(delivered.text, u"hey", 6);
    {
        cCSLock lock(mGame->Lock());
        mGame->Link().Whisper(ChannelId(1, 2), reinterpret_cast<const char*>(&delivered),
                   offsetof(MsgWhisperRelayResult, text) + 6);
    }
    const auto told = aria.client->ReadMessage(NM_CHAT, NM_CHAT_WHISPER_RESULT);
    ASSERT_TRUE(told);
    // The relayed text is passed on to the whisperer: 85 + 6 = 91 bytes.
    EXPECT_EQ(told->payload.size(), 85u + 6);
    EXPECT_EQ(WideText(As<MsgWhisperResult>(*told).name), u"Cato");
}

TEST_F(ChatRequests, EventPrizeMailIsAGameMastersToolAndRefusedToOneself)
{
    Speaker& aria = Join(501, 11, u"Aria");
    MsgEventPrizePostReq mail{};
    mail.head = {NM_CHAT, NM_CHAT_EVENT_PRIZE_POST_REQ};
    Name(mail.recipient, u"Aria");
    mail.value = 321;
    Say(aria, Bytes(mail));
    // Without a game master's level the request is dropped silently; a refusal is sent only once
    // the level is there, as the second attempt shows.
    EXPECT_TRUE(NothingBefore(aria));
    {
        cCSLock lock(mGame->Lock());
        GetClientInfo(aria.connection).slevel = 1;
    }
    Say(aria, Bytes(mail));
    const auto refused = aria.client->ReadMessage(NM_CHAT, NM_CHAT_EVENT_PRIZE_POST_RESULT);
    ASSERT_TRUE(refused);
    EXPECT_EQ(As<MsgEventPrizePostResult>(*refused).result, 1u);
    // The refusal repeats the value of the request.
    EXPECT_EQ(As<MsgEventPrizePostResult>(*refused).value, 321);
}

TEST_F(ChatRequests, WorldTalkNeedsATalkItem)
{
    Speaker& aria = Join(501, 11, u"Aria");
    // No inventory record has the index 4711, so there is no item to pay for the talk.
    const MsgChatWorldReq world{{NM_CHAT, NM_CHAT_WORLD_REQ}, 4711, 0, NO_LINKED_SLOT, 0};
    Say(aria, Bytes(world) + Text(3));
    const auto refused = aria.client->ReadMessage(NM_CHAT, NM_CHAT_WORLD_BLOCKED);
    ASSERT_TRUE(refused);
    // The same protocol also carries the answer to blocked talk, with result 1; 2 stands for a
    // talk item that is missing or, as the next test shows, still cooling.
    EXPECT_EQ(As<MsgResult>(*refused).result, 2u);
}

TEST_F(ChatRequests, ATalkItemCoolsDownAfterEachWorldTalk)
{
    // Define 1: a talk item cooling 60 s.
    cItemManager items;
    ItemDefineRow talkItem{};
    talkItem.mIdx = 1;
    talkItem.mItemId = 20004;
    talkItem.mType = TALK_ITEM_TYPE;
    talkItem.mSubType = TALK_ITEM_SUBTYPE;
    // Links the item to the ability row below, whose 60'000 milliseconds are the cooling time.
    talkItem.mAbilityIdx = 1;
    talkItem.mStackLimit = 1;
    ItemAbilityRow ability{};
    ability.mIdx = 1;
    ability.mValue22 = 60'000;
    ASSERT_TRUE(items.AllocItemDefine(1) && items.InsertItemDefine(talkItem));
    ASSERT_TRUE(items.AllocItemAbility(1) && items.InsertItemAbility(ability));
    Speaker& aria = Join(501, 11, u"Aria");
    {
        cCSLock lock(mGame->Lock());
        PlayerProgress progress{};
        progress.backEnd = inventory::BAG_END_FIRST;
        progress.warehouseEnd = inventory::WAREHOUSE_END_FIRST;
        aria.player->Character().SetProgress(progress);
        std::int32_t placed = 0;
        TB_INVENTORY* record = aria.player->Inventory().Put(talkItem, 33, 1, placed);
        ASSERT_NE(record, nullptr);
        // World talk names its item by this record index, not by slot or item id, so it must match
        // the request below.
        record->idx = 4711;
    }
    const MsgChatWorldReq world{{NM_CHAT, NM_CHAT_WORLD_REQ}, 4711, 0, NO_LINKED_SLOT, 0};
    Say(aria, Bytes(world) + Text(3));
    {
        cCSLock lock(mGame->Lock());
        // Say has already run the pass, so the timer can be read at once under the lock.
        EXPECT_TRUE(aria.player->ItemTimers().IsCoolTime(1, std::time(nullptr))) << "the first talk used the item";
    }
    Say(aria, Bytes(world) + Text(3));
    const auto refused = aria.client->ReadMessage(NM_CHAT, NM_CHAT_WORLD_BLOCKED);
    ASSERT_TRUE(refused);
    // The item is still in the request, but its cooling refuses it with the same code as an item
    // the player does not have.
    EXPECT_EQ(As<MsgResult>(*refused).result, 2u);
    // This lock is released when the test body ends, before TearDown takes it for itself.
    cCSLock lock(mGame->Lock());
    aria.player->ItemTimers().Reset();
}

// An overlong notice is cut and still sent, unlike player talk, which is dropped when it exceeds
// 127 units.
TEST_F(ChatRequests, GameMasterNoticesToTheServerAndTheMapCutTo127Units)
{
    Speaker& master = Join(501, 11, u"Master");
    Speaker& brin = Join(502, 12, u"Brin", 30000.0f, 30000.0f);
    {
        cCSLock lock(mGame->Lock());
        GetClientInfo(master.connection).slevel = 1;
    }
    Say(master, std::string{char(NM_NOTICE), char(NM_NOTICE_SERVER_TEXT_REQ)} + Text(200));
    const auto notice = brin.client->ReadMessage(NM_NOTICE, NM_NOTICE_SERVER_TEXT);
    ASSERT_TRUE(notice);
    // 200 units were sent; 127 remain, which makes 254 bytes after the two header bytes.
    EXPECT_EQ(notice->payload.size(), 2u + 254);
    // A notice without any text is not relayed.
    Say(master, std::string{char(NM_NOTICE), char(NM_NOTICE_ALL_TEXT_REQ)});
    EXPECT_TRUE(NothingBefore(brin));
    const MsgNoticeValue value{{NM_NOTICE, NM_NOTICE_SERVER_VALUE_REQ}, 4242};
    Say(master, Bytes(value));
    // The value notice also reaches Brin at his distance, so it does not depend on sight.
    const auto told = brin.client->ReadMessage(NM_NOTICE, NM_NOTICE_SERVER_VALUE);
    ASSERT_TRUE(told);
    EXPECT_EQ(As<MsgNoticeValue>(*told).value, 4242);
}
