// The mailbox requests through real connections: they reach the mailbox at a summoned mailbox, the changing ones
// are refused away from a mailbox, under the item password and at a wrong NPC, a delete of eleven is refused and a
// delete list that the payload does not hold is ignored.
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
    static std::int64_t Refusal(Speaker& speaker, std::uint8_t protocol)
    {
        return RefusalOf(speaker, NM_CHAT, protocol);
    }
};
} // namespace

TEST_F(ChatMail, EveryRequestPassesItsGatesAtASummonedMailbox)
{
    Speaker& aria = Join(501, 11, u"Aria");
    aria.player->States().SetSummonedService(eSummonedService::Mailbox);
    struct Case
    {
        std::string request;
        std::int64_t answer; // the code answered on the request's protocol plus one; -1: none (it posted)
    };
    const Case cases[] = {
        {Bytes(MsgPostValueReq{{NM_CHAT, NM_CHAT_POST_OPEN_REQ}, 1}), -1},
        {std::string{char(NM_CHAT), char(NM_CHAT_POST_CLOSE_REQ)}, 0},
        {Bytes(MsgPostValueReq{{NM_CHAT, NM_CHAT_POST_READ_REQ}, 9}), -1},
        {Write(), 1}, // an empty purse cannot pay the postage
        {Download(), -1},
        {Delete(2, 2), -1},
    };
    for (const Case& c : cases)
    {
        Say(aria, c.request);
        if (c.answer < 0)
            EXPECT_TRUE(NothingBefore(aria)) << int(c.request[1]);
        else
            EXPECT_EQ(Refusal(aria, static_cast<std::uint8_t>(c.request[1] + 1)), c.answer) << int(c.request[1]);
    }
}

TEST_F(ChatMail, ChangingRequestsAreRefusedAwayFromAMailboxUnderTheItemPasswordAndAtAWrongNpc)
{
    Speaker& aria = Join(501, 11, u"Aria");
    const WindowGateCase cases[] = {
        {Write(), 18, 1, 6, 7, eSummonedService::Mailbox},
        {Download(), 20, 1, 3, 4, eSummonedService::Mailbox},
        {Delete(1, 1), 22, 1, 2, 3, eSummonedService::Mailbox},
    };
    for (const WindowGateCase& c : cases)
        ExpectWindowGate(aria, NM_CHAT, c);
}

TEST_F(ChatMail, ADeleteOfElevenIsRefusedAndOneBeyondThePayloadIsIgnored)
{
    Speaker& aria = Join(501, 11, u"Aria");
    aria.player->States().SetSummonedService(eSummonedService::Mailbox);
    // A list the payload does not hold is ignored before any gate; eleven mails are refused.
    Say(aria, Delete(3, 2));
    EXPECT_TRUE(NothingBefore(aria));
    Say(aria, Delete(11, 12));
    EXPECT_TRUE(NothingBefore(aria));
    Say(aria, Delete(11, 11));
    EXPECT_EQ(Refusal(aria, 22), 1);
}
