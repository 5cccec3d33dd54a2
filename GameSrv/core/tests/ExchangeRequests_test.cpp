// The exchange's ask, answer and cancellations through real connections and the per-connection pass: the ask's
// refusals, the refusal option on either side, the answer's outcomes, and every way an open exchange ends on both
// sides (a cancel, distance, death, a stop, the asked character leaving).
#include <functional>
#include <optional>

#include "GameSrv/core/tests/ChatTalkFixture.h"
#include "GameSrv/player/ItemExchange.h"
#include "GameSrv/protocol/ExchangeProtocol.h"

namespace
{
// Plays traders over their own connections and checks each step twice: by the result code a client
// reads back, and by the exchange state held on the player objects. Ask and Send put requests on a
// connection, Code reads the reply, and Open chains them into a completed ask and accept for tests
// that need a running exchange. Where a test changes a player directly, it does so under the game
// lock. The table tests reuse the same characters from row to row, so a row has to end with both
// sides closed before the next can start.
constexpr std::uint32_t ARIA = 11, BRIN = 12, CAEL = 13, DANA = 14;

class ExchangeRequests : public ChatTalkTest
{
protected:
    // Joins under 500 plus the character index, so ARIA (11) joins with 511. Distance is set
    // through x alone: 6000 and 6100 are close enough to trade, 9000 is not.
    Speaker& Trader(std::uint32_t characterIdx, const char16_t* name, float x = 6000.0f)
    {
        Speaker& speaker = Join(500 + characterIdx, characterIdx, name, x);
        cCSLock lock(mGame->Lock());
        GetClientInfo(speaker.connection).complete.inventory = 1;
        return speaker;
    }
    template <class Record>
    void Send(Speaker& speaker, const Record& record)
    {
        Say(speaker, Bytes(record));
    }
    // Gives nullopt when no such message is read, so a comparison with an expected code fails
    // instead of reading a missing frame.
    static std::optional<std::uint32_t> Code(Speaker& speaker, std::uint8_t protocol)
    {
        const auto frame = speaker.client->ReadMessage(NM_ITEM, protocol);
        if (!frame)
            return std::nullopt;
        const std::uint32_t code = As<MsgResult>(*frame).result; // copied out of the packed record
        return code;
    }
    void Ask(Speaker& asker, std::uint32_t other, std::uint8_t type = eOBJECTTYPE_PLAYER)
    {
        Send(asker, MsgExchangeAskReq{{NM_ITEM, NM_ITEM_EXCHANGE_ASK_REQ}, type, other});
    }
    // The ASSERTs here return from this helper only, so callers wrap it in ASSERT_NO_FATAL_FAILURE
    // to stop as well. The ask is answered on the asker's connection before the asked side's
    // notice is read; both use the same protocol number and differ by who receives them.
    void Open(Speaker& asker, Speaker& asked)
    {
        Ask(asker, asked.player->GetObjectId());
        ASSERT_EQ(Code(asker, NM_ITEM_EXCHANGE_ASK), 0u);
        const auto frame = asked.client->ReadMessage(NM_ITEM, NM_ITEM_EXCHANGE_ASK);
        ASSERT_TRUE(frame);
        const auto asking = As<MsgExchangeAsked>(*frame);
        // EXPECT_EQ takes its arguments by reference, which a packed field cannot safely give,
        // hence the copies.
        const std::uint32_t code = asking.code, askerId = asking.askerId;
        EXPECT_EQ(code, EXCHANGE_ASKED_CODE);
        EXPECT_EQ(askerId, asker.player->GetObjectId());
        Send(asked, MsgExchangeAnswerReq{{NM_ITEM, NM_ITEM_EXCHANGE_ANSWER_REQ}, 0});
        ASSERT_EQ(Code(asked, NM_ITEM_EXCHANGE_ANSWER_RESULT), 0u);
        ASSERT_EQ(Code(asker, NM_ITEM_EXCHANGE_ANSWERED), 0u);
        ASSERT_EQ(asker.player->Exchange().State(), EXCHANGE_OPEN);
        ASSERT_EQ(asked.player->Exchange().State(), EXCHANGE_OPEN);
    }
    // The partner key is compared too, so a side whose state was reset but which still points at
    // the other fails.
    static void ExpectClosed(std::initializer_list<Speaker*> sides)
    {
        for (Speaker* side : sides)
        {
            EXPECT_EQ(side->player->Exchange().State(), EXCHANGE_NONE);
            EXPECT_EQ(side->player->Exchange().Partner(), ObjectKey{});
        }
    }
};
} // namespace

TEST_F(ExchangeRequests, AskRefusalsThenAnAskThatWaitsForTheAnswer)
{
    Speaker& aria = Trader(ARIA, u"Aria");
    Speaker& brin = Trader(BRIN, u"Brin", 6100.0f);
    Speaker& cael = Trader(CAEL, u"Cael", 9000.0f);
    struct Case
    {
        const char* name;
        std::uint32_t other;
        std::uint8_t type;
        std::uint32_t expected;
    } const cases[] = {
        {"not a player", BRIN, 3, 1}, {"nobody", 99, eOBJECTTYPE_PLAYER, 1}, {"oneself", ARIA, eOBJECTTYPE_PLAYER, 1},
        {"too far", CAEL, eOBJECTTYPE_PLAYER, 3}, {"asked", BRIN, eOBJECTTYPE_PLAYER, 0},
        {"already asking", BRIN, eOBJECTTYPE_PLAYER, 2},
    };
    // The order of the rows matters: the first four are refused and leave nothing pending, the
    // fifth starts an ask, and the sixth gets 2 because that ask still waits. Cael stands 3000
    // away from Aria, Brin only 100.
    for (const Case& c : cases)
    {
        Ask(aria, c.other, c.type);
        EXPECT_EQ(Code(aria, NM_ITEM_EXCHANGE_ASK), c.expected) << c.name;
    }
    // Both sides enter the asked state before any answer; the asked one is also marked as busy
    // with an exchange request.
    EXPECT_EQ(aria.player->Exchange().State(), EXCHANGE_ASKED);
    EXPECT_EQ(brin.player->Exchange().State(), EXCHANGE_ASKED);
    EXPECT_EQ(brin.player->States().GetRequestRejection(), static_cast<std::uint32_t>(eREJECTION_EXCHANGE));
    // The asked character answers one request at a time.
    {
        cCSLock lock(mGame->Lock());
        // Brings Cael within 50 of Brin, so the 7 below comes from Brin being busy and not from
        // the distance, which would give 3.
        cael.player->SetPosition(6050.0f, 6000.0f);
    }
    Ask(cael, BRIN);
    EXPECT_EQ(Code(cael, NM_ITEM_EXCHANGE_ASK), 7u);
    // Nothing was asked of the asker.
    Send(aria, MsgExchangeAnswerReq{{NM_ITEM, NM_ITEM_EXCHANGE_ANSWER_REQ}, 0});
    // Aria is in the asked state as well, but as the one who asked, so her accept is turned down
    // with 4.
    EXPECT_EQ(Code(aria, NM_ITEM_EXCHANGE_ANSWER_RESULT), 4u);
}

TEST_F(ExchangeRequests, TheRefusalOptionRefusesTheAskAndTheAcceptOnEitherSide)
{
    Speaker& aria = Trader(ARIA, u"Aria");
    Speaker& brin = Trader(BRIN, u"Brin", 6100.0f);
    struct Case
    {
        const char* name;
        Speaker* refuser;
        bool sinceTheAsk; // the option was set after the ask passed
        std::uint32_t askCode;
        std::uint32_t answerCode; // the accept's reply and what the asker is told
    } const cases[] = {
        {"the asker refuses", &aria, false, 4, 0},
        {"the asked refuses", &brin, false, 5, 0},
        {"the answering side refuses since", &brin, true, 0, 7},
        {"the asker refuses since", &aria, true, 0, 8},
    };
    // Writes the options of both sides on each call, which clears what the previous row set;
    // nullptr matches neither side and so clears both.
    const auto refuse = [&](Speaker* refuser) {
        cCSLock lock(mGame->Lock());
        for (Speaker* side : {&aria, &brin})
            side->player->Looks().LoadClientOptions(side == refuser ? OPTION_REFUSE_EXCHANGE : 0);
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // For the rows where the option comes later, both start without it so that the ask passes;
        // it is then set between the ask and the accept.
        refuse(c.sinceTheAsk ? nullptr : c.refuser);
        Ask(aria, BRIN);
        EXPECT_EQ(Code(aria, NM_ITEM_EXCHANGE_ASK), c.askCode);
        if (c.askCode == 0)
        {
            // The notice is read here as a plain result: its code sits where MsgResult keeps its
            // own.
            ASSERT_EQ(Code(brin, NM_ITEM_EXCHANGE_ASK), EXCHANGE_ASKED_CODE);
            refuse(c.refuser);
            Send(brin, MsgExchangeAnswerReq{{NM_ITEM, NM_ITEM_EXCHANGE_ANSWER_REQ}, 0});
            // Both sides are sent the same code, which tells whose option stopped the accept: 7
            // for the answering side, 8 for the asker.
            EXPECT_EQ(Code(brin, NM_ITEM_EXCHANGE_ANSWER_RESULT), c.answerCode);
            EXPECT_EQ(Code(aria, NM_ITEM_EXCHANGE_ANSWERED), c.answerCode);
        }
        ExpectClosed({&aria, &brin});
        // A rejection mark left on Brin would keep her busy when the next row asks her.
        EXPECT_EQ(brin.player->States().GetRequestRejection(), static_cast<std::uint32_t>(eREJECTION_NONE));
    }
    // Without the option the same two open an exchange.
    refuse(nullptr);
    ASSERT_NO_FATAL_FAILURE(Open(aria, brin));
}

TEST_F(ExchangeRequests, ARefusalOrNoAnswerEndsBothSides)
{
    Speaker& aria = Trader(ARIA, u"Aria");
    Speaker& brin = Trader(BRIN, u"Brin", 6100.0f);
    struct Case
    {
        std::uint8_t answer;
        // The reply goes to Brin, who answered, and told to Aria, who asked. Answer 1 gives them
        // different codes, 1 and 2; answer 2 gives both 10.
        std::uint32_t reply, told;
    } const cases[] = {{1, 1, 2}, {2, 10, 10}};
    for (const Case& c : cases)
    {
        Ask(aria, BRIN);
        ASSERT_EQ(Code(aria, NM_ITEM_EXCHANGE_ASK), 0u);
        Send(brin, MsgExchangeAnswerReq{{NM_ITEM, NM_ITEM_EXCHANGE_ANSWER_REQ}, c.answer});
        EXPECT_EQ(Code(brin, NM_ITEM_EXCHANGE_ANSWER_RESULT), c.reply) << int(c.answer);
        EXPECT_EQ(Code(aria, NM_ITEM_EXCHANGE_ANSWERED), c.told) << int(c.answer);
        ExpectClosed({&aria, &brin});
        EXPECT_EQ(brin.player->States().GetRequestRejection(), static_cast<std::uint32_t>(eREJECTION_NONE));
    }
}

TEST_F(ExchangeRequests, EveryCancellationEndsBothSidesAndTellsThePartner)
{
    Speaker& aria = Trader(ARIA, u"Aria");
    Speaker& brin = Trader(BRIN, u"Brin", 6100.0f);
    struct Case
    {
        const char* name;
        // Each of these acts on the first character, so Aria is the side that ends the exchange
        // and Brin the partner who gets the notice.
        std::function<void(Speaker& aria, Speaker& brin)> end;
        std::optional<std::uint32_t> ariaTold; // the code of aria's NM_ITEM 42, when she is told
    };
    const std::uint32_t now = static_cast<std::uint32_t>(TickMs());
    const Case cases[] = {
        {"a cancel", [&](Speaker& a, Speaker&) { Send(a, MsgHead{NM_ITEM, NM_ITEM_EXCHANGE_CANCEL_REQ}); }, 0u},
        {"the partner walks out of reach",
         [&](Speaker& a, Speaker&) {
             cCSLock lock(mGame->Lock());
             a.player->SetPosition(9000.0f, 6000.0f);
             // The distance is checked in the player's update, so it is called by hand while she
             // stands 3000 away. She is moved back under the same hold of the lock, in reach for
             // the next row's ask.
             a.player->Update(16, now);
             a.player->SetPosition(6000.0f, 6000.0f);
         },
         0u},
        {"death",
         [&](Speaker& a, Speaker&) {
             cCSLock lock(mGame->Lock());
             ASSERT_TRUE(a.player->States().ChangeState(eOBJECT_STATE_DIE));
         },
         std::nullopt},
        {"a stop",
         [&](Speaker& a, Speaker&) {
             cCSLock lock(mGame->Lock());
             ASSERT_TRUE(a.player->States().ChangeState(eOBJECT_STATE_STOP));
         },
         0u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            cCSLock lock(mGame->Lock());
            // The death and stop rows leave Aria in those states; without this reset the next row
            // would ask with a dead or stopped character.
            aria.player->States().ChangeState(eOBJECT_STATE_IDLE, 1);
            aria.player->States().SetStopState(0);
        }
        ASSERT_NO_FATAL_FAILURE(Open(aria, brin));
        c.end(aria, brin);
        EXPECT_EQ(Code(brin, NM_ITEM_EXCHANGE_CANCEL_RESULT), EXCHANGE_PARTNER_NOTICE);
        // Without a value, as in the death row, Aria's connection is not read.
        if (c.ariaTold)
        {
            EXPECT_EQ(Code(aria, NM_ITEM_EXCHANGE_CANCEL_RESULT), *c.ariaTold);
        }
        ExpectClosed({&aria, &brin});
    }
    // With nothing open a cancel is refused.
    Send(brin, MsgHead{NM_ITEM, NM_ITEM_EXCHANGE_CANCEL_REQ});
    EXPECT_EQ(Code(brin, NM_ITEM_EXCHANGE_CANCEL_RESULT), 1u);

    // The asked character leaves before answering: the asker is told with 4.
    Speaker& dana = Trader(DANA, u"Dana", 6050.0f);
    Ask(dana, BRIN);
    ASSERT_EQ(Code(dana, NM_ITEM_EXCHANGE_ASK), 0u);
    {
        cCSLock lock(mGame->Lock());
        // Called directly in place of a real departure, while Dana's ask is still unanswered.
        brin.player->CancelRequest();
    }
    // The exchange never opened, so Dana hears of it as an answer to her ask and not as a cancel
    // result.
    EXPECT_EQ(Code(dana, NM_ITEM_EXCHANGE_ANSWERED), 4u);
    ExpectClosed({&dana, &brin});
}
