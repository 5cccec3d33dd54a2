#pragma once
// Players in the world whose database results a test hands to the dispatcher as the pools would: the posts of the
// request path by code, and a result for a player's connection.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "GameSrv/core/tests/ChatTalkFixture.h"
#include "GameSrv/data/ItemRows.h"
#include "GameSrv/player/Player.h"

class PlayerResultTest : public ChatTalkTest
{
protected:
    template <class Record>
    static Record RecordOf(const PostedRequest& post)
    {
        Record record{};
        std::memcpy(&record, post.record.data(), std::min(sizeof(record), post.record.size()));
        return record;
    }
    // A result for the speaker's connection: `record`, then `rows` behind it.
    template <class Record>
    void Answer(Speaker& speaker, std::uint32_t code, const Record& record, std::uint32_t requestResult = 0,
                const std::string& rows = {})
    {
        HandResult(speaker.connection, code, &record, sizeof(record), requestResult, rows);
    }
    // A character in the world whose inventory has loaded, its bag at its first size, holding one unit of the define
    // at the bag slot as the stored row `idx`; the record.
    TB_INVENTORY* Holding(Speaker& speaker, const ItemDefineRow& define, std::uint16_t slot, std::int32_t idx)
    {
        cCSLock lock(mGame->Lock());
        GetClientInfo(speaker.connection).complete.inventory = 1;
        PlayerProgress progress{};
        progress.backEnd = inventory::BAG_END_FIRST;
        speaker.player->Character().SetProgress(progress);
        std::int32_t placed = 0;
        TB_INVENTORY* record = speaker.player->Inventory().Put(define, slot, 1, placed);
        EXPECT_NE(record, nullptr);
        if (record != nullptr)
            record->idx = idx;
        return record;
    }
    // The u32 result of the speaker's next message of this category and protocol; -99 when none came.
    static std::int64_t ResultOf(Speaker& speaker, std::uint8_t category, std::uint8_t protocol)
    {
        const auto frame = speaker.client->ReadMessage(category, protocol);
        if (!frame || frame->payload.size() < sizeof(MsgResult))
            return -99;
        return static_cast<std::int32_t>(As<MsgResult>(*frame).result);
    }
};
