// The mailbox requests through real connections: they reach the mailbox at a summoned mailbox, the changing ones
// are refused away from a mailbox, under the item password and at a wrong NPC, and a delete list that the count
// or the payload does not hold is ignored.
#include "GameSrv/core/tests/ChatTalkFixture.h"
#include "GameSrv/player/Player.h"

namespace
{
class ChatMail : public ChatTalkTest
{
protected:
    static std::string Delete(std::uint8_t count, std::size_t mails)
    {
        const MsgPostDeleteReq head{{NM_CHAT, NM_CHAT_POST_DELETE_REQ}, 1, 0, count};
        return Bytes(head) + std::string(mails * sizeof(std::uint32_t), '\x01');
    }
    static std::string Write()
    {
        MsgPostWriteReq mail{};
        mail.head = {NM_CHAT, NM_CHAT_POST_WRITE_REQ};
        mail.name[0] = u'B';
        return Bytes(mail);
    }
    static std::string Download()
    {
        return Bytes(MsgPostDownloadReq{{NM_CHAT, NM_CHAT_POST_DOWNLOAD_REQ}, 5, 0, {}, 0});
    }
    // The refusal code answered on `protocol`, or -1 when none came.
    static std::int64_t Refusal(Speaker& speaker, std::uint8_t protocol)
    {
        const auto frame = speaker.client->ReadMessage(NM_CHAT, protocol);
        if (!frame || frame->payload.size() != sizeof(MsgResult))
            return -1;
        return RecordAt<MsgResult>(*frame)->result;
    }
};
} // namespace

TEST_F(ChatMail, EveryRequestPassesItsGatesAtASummonedMailboxWithoutARefusal)
{
    Speaker& aria = Join(501, 11, u"Aria");
    aria.player->SetStopState(eSTOP_SUMMON_PAPER);
    const std::string requests[] = {
        Bytes(MsgPostValueReq{{NM_CHAT, NM_CHAT_POST_OPEN_REQ}, 1}),
        std::string{char(NM_CHAT), char(NM_CHAT_POST_CLOSE_REQ)},
        Bytes(MsgPostValueReq{{NM_CHAT, NM_CHAT_POST_READ_REQ}, 9}),
        Write(),
        Download(),
        Delete(2, 2),
    };
    // The mailbox answers nothing yet: no refusal comes.
    for (const std::string& request : requests)
    {
        Say(aria, request);
        EXPECT_TRUE(NothingBefore(aria)) << int(request[1]);
    }
}

TEST_F(ChatMail, ChangingRequestsAreRefusedAwayFromAMailboxUnderTheItemPasswordAndAtAWrongNpc)
{
    Speaker& aria = Join(501, 11, u"Aria");
    struct Case
    {
        std::string request;
        std::uint8_t answer;
        std::uint32_t away, locked, wrongNpc;
    };
    const Case cases[] = {
        {Write(), 18, 1, 6, 7},
        {Download(), 20, 1, 3, 4},
        {Delete(1, 1), 22, 1, 2, 3},
    };
    for (const Case& c : cases)
    {
        aria.player->SetStopState(eSTOP_NONE);
        Say(aria, c.request);
        EXPECT_EQ(Refusal(aria, c.answer), c.away);

        PlayerProgress progress = aria.player->GetProgress();
        progress.optionBits = 1; // the item password on, not unlocked
        aria.player->SetProgress(progress);
        aria.player->SetStopState(eSTOP_SUMMON_PAPER);
        Say(aria, c.request);
        EXPECT_EQ(Refusal(aria, c.answer), c.locked);
        progress.optionBits = 0;
        aria.player->SetProgress(progress);

        // NPC 0 is no mail NPC.
        aria.player->SetStopState(eSTOP_NPC_TALK);
        Say(aria, c.request);
        EXPECT_EQ(Refusal(aria, c.answer), c.wrongNpc);
    }
}

TEST_F(ChatMail, ADeleteListBeyondTenOrBeyondThePayloadIsIgnored)
{
    Speaker& aria = Join(501, 11, u"Aria");
    aria.player->SetStopState(eSTOP_NONE);
    // Refused away from a mailbox once its list is whole; ignored before any gate when it is not.
    for (const std::string& request : {Delete(11, 11), Delete(3, 2)})
    {
        Say(aria, request);
        EXPECT_TRUE(NothingBefore(aria));
    }
    Say(aria, Delete(10, 10));
    EXPECT_EQ(Refusal(aria, 22), 1);
}
