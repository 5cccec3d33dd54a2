#pragma once
// A game process with players in the world for the talk tests: each is a real client connection whose session is
// in the world, registered by its member index, in the object manager and (when placed) on the grid.
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "GameSrv/protocol/ChatProtocol.h"
#include "GameSrv/core/tests/CapturePool.h"
#include "GameSrv/core/tests/GameServerFixture.h"
#include "GameSrv/db/GameRecords.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/player/PlayerWorldPort.h"
#include "GameSrv/world/GridManager.h"
#include "GameSrv/world/ObjectManager.h"
#include "common/Clock.h"

class ChatTalkTest : public GameServerTest
{
protected:
    struct Speaker
    {
        std::unique_ptr<cWorldClient> client;
        PerSocketContext* connection;
        cPlayer* player;
    };

    void SetUp() override
    {
        GameServerTest::SetUp();
        ASSERT_TRUE(mMemberPool.Startup("NYRA_NONE", "nobody", "none", 0, SQL_REQUEST_BUFFER));
        ASSERT_TRUE(mGamePool.Startup("NYRA_NONE", "nobody", "none", 0, SQL_REQUEST_BUFFER));
        Start(mChannel);
        cCSLock lock(mGame->Lock());
        mGame->SetSQLPools(&mMemberPool, &mGamePool);
        mObjects = std::make_unique<cObjectManager>();
        ASSERT_TRUE(mObjects->Init(0));
    }
    void TearDown() override
    {
        {
            cCSLock lock(mGame->Lock());
            for (Speaker& speaker : mSpeakers)
                GRIDMANAGER->RemovePlayer(speaker.player);
            mObjects.reset();
            mGame->SetSQLPools(nullptr, nullptr);
        }
        GameServerTest::TearDown();
    }

    // A player in the world on map 1 at (x, y); `onGrid` false leaves him registered but off the grid.
    Speaker& Join(std::uint32_t memberIdx, std::uint32_t characterIdx, const char16_t* name, float x = 6000.0f,
                  float y = 6000.0f, bool onGrid = true)
    {
        Speaker speaker{Connect(), Newest(), nullptr};
        cCSLock lock(mGame->Lock());
        EXPECT_TRUE(mGame->SocketContextPool().RegisterKey(speaker.connection, memberIdx));
        clientInfo& client = GetClientInfo(speaker.connection);
        client.complete.member = client.complete.character = client.complete.gameIn = 1;
        client.memberIdx = memberIdx;
        client.characterIdx = characterIdx;
        speaker.player = mObjects->AddPlayer(memberIdx, characterIdx, name, 0, 0, "127.0.0.1");
        EXPECT_NE(speaker.player, nullptr);
        speaker.player->SetConnectionHandle(speaker.connection->socket);
        speaker.player->InitGameIn();
        speaker.player->SetPosition(x, y);
        if (onGrid)
            EXPECT_TRUE(GRIDMANAGER->AddPlayer(speaker.player));
        else
            mOffGrid.push_back(speaker.player);
        mSpeakers.push_back(std::move(speaker));
        return mSpeakers.back();
    }

    // Sends the request and runs one pass once it is buffered.
    void Say(Speaker& speaker, const std::string& payload)
    {
        ASSERT_TRUE(speaker.client->Send(payload.data(), payload.size()));
        ASSERT_TRUE(WaitBuffered(speaker.connection, static_cast<std::uint32_t>(8 + payload.size())));
        mGame->SocketManager(TickMs());
    }

    // The refusal code answered on (category, protocol), or -1 when none came.
    static std::int64_t RefusalOf(Speaker& speaker, std::uint8_t category, std::uint8_t protocol)
    {
        const auto frame = speaker.client->ReadMessage(category, protocol);
        if (!frame || frame->payload.size() != sizeof(MsgResult))
            return -1;
        return RecordAt<MsgResult>(*frame)->result;
    }

    // A request that changes something through an NPC's window, and what it is answered on `answer`: away from any
    // window, at a summoned window under the item password, and at the talk of an NPC that does not serve it (0).
    struct WindowGateCase
    {
        std::string request;
        std::uint8_t answer;
        std::uint32_t away, locked, wrongNpc;
        // The service a summoning item opens for the request: another summoned service is no window for it.
        eSummonedService own;
    };
    void ExpectWindowGate(Speaker& speaker, std::uint8_t category, const WindowGateCase& c)
    {
        speaker.player->States().SetStopState(eSTOP_NONE);
        Say(speaker, c.request);
        EXPECT_EQ(RefusalOf(speaker, category, c.answer), c.away);
        speaker.player->States().SetSummonedService(c.own == eSummonedService::Mailbox ? eSummonedService::Warehouse
                                                                              : eSummonedService::Mailbox);
        Say(speaker, c.request);
        EXPECT_EQ(RefusalOf(speaker, category, c.answer), c.away);

        PlayerProgress progress = speaker.player->Character().GetProgress();
        progress.optionBits = 1; // the item password on, not unlocked
        speaker.player->Character().SetProgress(progress);
        speaker.player->States().SetStopState(eSTOP_SUMMON_PAPER);
        Say(speaker, c.request);
        EXPECT_EQ(RefusalOf(speaker, category, c.answer), c.locked);
        progress.optionBits = 0;
        speaker.player->Character().SetProgress(progress);

        speaker.player->States().SetStopState(eSTOP_NPC_TALK);
        Say(speaker, c.request);
        EXPECT_EQ(RefusalOf(speaker, category, c.answer), c.wrongNpc);
    }

    // True when no talk, notice or game-master message comes before this acknowledgement (the grid's sight
    // messages are passed over).
    bool NothingBefore(Speaker& speaker, std::uint8_t protocol = 99)
    {
        {
            cCSLock lock(mGame->Lock());
            mGame->Sessions().SendAck(speaker.connection, NM_CHAT, protocol);
        }
        for (;;)
        {
            const auto next = speaker.client->Read();
            if (!next.has_value() || next->payload.size() < 2)
                return false;
            const auto category = static_cast<std::uint8_t>(next->payload[0]);
            if (category == NM_CHAT || category == NM_NOTICE || category == NM_CHEAT)
                return next->payload == std::vector<char>{char(NM_CHAT), char(protocol)};
        }
    }

public:
    template <class Record>
    static std::string Bytes(const Record& record)
    {
        return std::string(reinterpret_cast<const char*>(&record), sizeof(record));
    }
    // A UTF-16 text of `units` units, `fill` repeated.
    static std::string Text(std::size_t units, char16_t fill = u'a')
    {
        std::u16string text(units, fill);
        return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    }
    template <std::size_t N>
    static void Name(char16_t (&field)[N], const char16_t* name)
    {
        std::memset(field, 0, sizeof(field));
        for (std::size_t i = 0; name[i] != 0 && i < N; ++i)
            field[i] = name[i];
    }
    // The received payload as a record (zero beyond what came).
    template <class Record>
    static Record As(const std::vector<char>& payload)
    {
        Record record{};
        std::memcpy(&record, payload.data(), std::min(payload.size(), sizeof(record)));
        return record;
    }
    template <class Record>
    static Record As(const ReceivedFrame& frame)
    {
        return As<Record>(frame.payload);
    }

protected:
    // The game database's requests of a code, as posted.
    std::vector<PerIoContext*> Posted(std::uint32_t code)
    {
        std::vector<PerIoContext*> posts;
        for (const cCapturePool::Post& post : mGamePool.mPosts)
            if (post.context->iParam == code)
                posts.push_back(post.context);
        return posts;
    }

    cCapturePool mMemberPool{"cSQLAccount"};
    cCapturePool mGamePool{"cSQLGame"};
    cPlayerWorldPort mPlayers;
    std::unique_ptr<cObjectManager> mObjects;
    std::deque<Speaker> mSpeakers;
    std::vector<cPlayer*> mOffGrid;
    std::uint32_t mChannel = 1; // the channel the game process serves (its kind of server)
};
