#pragma once
// The sends to the game clients that the world's, the players', the skills' and the social features' code uses: to
// a member, a connection handle, a list of handles, the players around an object. The session host implements
// them; each returns false when nothing was sent.
#include <cstdint>
#include <span>

#include "GameSrv/services/MsgRoot.h"

class cBaseObject;
struct PerSocketContext;

class cSessionSends
{
public:
    // A message built in place: GetMsgRoot hands out its payload (null when no frame could be had), SendPacket sends
    // its first `length` bytes.
    virtual char* GetMsgRoot(MsgRoot& msg, PerSocketContext* connection, std::uint8_t category,
                             std::uint8_t protocol) = 0;
    virtual char* GetMsgRoot(MsgRoot& msg, std::uint32_t memberIdx, std::uint8_t category, std::uint8_t protocol) = 0;
    virtual bool SendPacket(MsgRoot& msg, std::uint32_t length) = 0;
    virtual bool SendResult(PerSocketContext* connection, std::uint8_t category, std::uint8_t protocol,
                            std::uint32_t result) = 0;
    virtual bool SendResult(std::uint32_t memberIdx, std::uint8_t category, std::uint8_t protocol,
                            std::uint32_t result) = 0;
    virtual bool SendData(std::uint32_t memberIdx, const void* payload, std::uint32_t length) = 0;
    virtual bool SendDataByHandle(SOCKET handle, const void* payload, std::uint32_t length) = 0;
    virtual void SendDataToEach(std::span<const SOCKET> handles, const void* payload, std::uint32_t length) = 0;
    // To the players who see the object: with it, without it, or on its whole map (`other` left out).
    virtual bool QuickSend(cBaseObject* object, const void* payload, std::uint32_t length) = 0;
    virtual bool QuickSendExcept(cBaseObject* object, const void* payload, std::uint32_t length) = 0;
    virtual bool QuickSendMap(cBaseObject* object, const void* payload, std::uint32_t length) = 0;
    virtual bool QuickSendExceptMap(cBaseObject* object, cBaseObject* other, const void* payload,
                                    std::uint32_t length) = 0;

protected:
    ~cSessionSends() = default;
};
