#pragma once
// Small doubles for the world tests: placed objects of any type with a connection key (also their connection
// handle, so that a recorder sees one number for each player) and a hide flag, whose sight messages are recorded
// instead of sent, and a recorder of the messages the world code sends.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "GameSrv/world/BaseObject.h"
#include "GameSrv/world/WorldSend.h"

struct SightEvent
{
    std::uint32_t objectId;
    std::uint32_t viewerId;
    bool appear;
    bool enteringWorld;
};

inline std::vector<SightEvent> gSightEvents;

class cTestObject : public cBaseObject
{
public:
    cTestObject(std::uint8_t type, std::uint32_t id, std::uint16_t map, float x, float y, std::uint32_t key = 0)
        : cBaseObject(type), mKey(key)
    {
        SetObjectId(id);
        SetMapIndex(map);
        SetPosition(x, y);
    }
    void MoveTo(float x, float y) { SetPosition(x, y); }
    void SetMap(std::uint16_t map) { SetMapIndex(map); }
    void SetHide(bool hide) { mHide = hide; }

    std::uint32_t GetConnectionKey() const override { return mKey; }
    SOCKET GetConnectionHandle() const override { return mKey; }
    bool IsGMHide() const override { return mHide; }
    void SendAppearTo(const cBaseObject& viewer, bool enteringWorld) override
    {
        gSightEvents.push_back({GetObjectId(), viewer.GetObjectId(), true, enteringWorld});
    }
    void SendDisappearTo(const cBaseObject& viewer) override
    {
        gSightEvents.push_back({GetObjectId(), viewer.GetObjectId(), false, false});
    }

private:
    std::uint32_t mKey;
    bool mHide = false;
};

struct SentMessage
{
    std::uint64_t key;
    std::vector<std::uint8_t> payload;
};

// Records every message sent while it lives.
class cSendRecorder
{
public:
    cSendRecorder()
    {
        SetWorldSendSink([this](std::uint64_t key, const std::uint8_t* payload, std::size_t length) {
            sent.push_back({key, std::vector<std::uint8_t>(payload, payload + length)});
        });
    }
    ~cSendRecorder() { SetWorldSendSink({}); }

    std::vector<SentMessage> sent;
};

// The catalogue record at `offset` of a sent payload, copied out; zero beyond what was sent.
template <class Record>
Record SentRecord(const std::vector<std::uint8_t>& payload, std::size_t offset = 0)
{
    Record record{};
    if (offset < payload.size())
        std::memcpy(static_cast<void*>(&record), payload.data() + offset,
                    std::min(payload.size() - offset, sizeof(Record)));
    return record;
}
