// The client-request dispatcher: the connection gates, the category's state, game-master and protocol gates,
// then the handler row's state, length and tail, and the handler itself; a refusal becomes the result reply.
#include <cstring>

#include "GameSrv/core/GameProcess.h"
#include "GameSrv/core/requests/CheatCommon.h"
#include "GameSrv/services/Verbose.h"
#include "GameSrv/player/Player.h"
#include "GameSrv/world/ObjectManager.h"

namespace
{
// Makes %d in the log lines print the byte as signed: 200 comes out as -56. Lookups and bound
// checks use the unsigned value.
std::int8_t Signed(std::uint8_t byte)
{
    return static_cast<std::int8_t>(byte);
}

// True when the row declares no tail, or when the tail's count is within its maximum and the payload holds its
// entries after the record.
bool HoldsTail(const HandlerRow& row, const ClientRequest& request)
{
    // The count is read before its own length check, so countOffset + countSize must lie within
    // minLength, which DispatchRequest has already checked.
    const VariableTail& tail = row.tail;
    if (tail.countSize == 0)
        return true;
    // Zeroed first because a one- or two-byte count fills only the low bytes.
    std::uint32_t count = 0;
    std::memcpy(&count, request.payload + tail.countOffset, tail.countSize); // little-endian, as the wire
    // The 64-bit product cannot wrap for a large count. With minLength 8, elementSize 12 and count
    // 3, the payload needs 44 bytes; extra bytes are accepted.
    return count <= tail.maxCount &&
           request.length >= row.minLength + std::uint64_t{count} * tail.elementSize;
}
} // namespace

// False ends the connection; true keeps it, even when the message was dropped without reaching a
// handler.
bool cGameProcess::BatchComplete(std::uint64_t now, PerSocketContext* connection, const char* frame)
{
    clientInfo& client = Sessions().Session(connection);
    // Null without an object manager, without a character index, or when the lookup finds nobody.
    // That is tolerated until the needsPlayer gate below.
    cPlayer* player = OBJECTMANAGER && client.characterIdx ? OBJECTMANAGER->GetPlayer(client.characterIdx) : nullptr;
    const PacketHeader header = ReadPacketHeader(frame);
    const char* payload = frame + header.Hlen();
    const std::uint32_t length = header.tlen - header.Hlen();
    const std::string inetnum = Inetnum(connection->addr);
    // Category and protocol are the first two payload bytes, so this must pass before they are
    // read.
    if (length < sizeof(MsgHead))
    {
        WriteLog("END TASK - SHORT MESSAGE(=%u):INETNUM(=%s).", length, inetnum.c_str());
        return false;
    }
    const auto category = static_cast<std::uint8_t>(payload[0]);
    const auto protocol = static_cast<std::uint8_t>(payload[1]);
    // Recorded before the gates, so these also describe messages that are then dropped.
    mMsgCategory = category;
    mMsgProtocol = protocol;
    mMsgLength = length;
    cVerbose::TraceBatch(mLock, frame, header.tlen);

    // Messages on a connection in one of these states are swallowed ahead of the rule lookup, so
    // even an unknown category does not end it here.
    if ((connection->flags & SOCKET_FLAG_KEY_GONE) || client.request.gameToGame || client.request.returnChannel ||
        client.complete.gameToGame)
        return true;

    const CategoryRule* rule = FindCategoryRule(category);
    if (!rule)
    {
        if (client.complete.member)
            WriteLog("END TASK - UNKNOWN CATEGORY(=%d)::PROTOCOL(=%d):MEMBER_IDX(=%d):INETNUM(=%s).", Signed(category),
                     Signed(protocol), client.memberIdx, inetnum.c_str());
        else
            WriteLog("END TASK - UNKNOWN CATEGORY(=%d)::PROTOCOL(=%d):INETNUM(=%s).", Signed(category),
                     Signed(protocol), inetnum.c_str());
        return false;
    }
    if (rule->consoleOnly)
    {
        if (header.tos != TOS_CONSOLE)
        {
            WriteLog("END TASK - WRONG TYPE OF SERVICE(=%d):INETNUM(=%s).", header.tos, inetnum.c_str());
            return false;
        }
        if (protocol >= rule->bound)
        {
            WriteLog("END TASK - UNKNOWN %s::PROTOCOL(=%d):INETNUM(=%s).", rule->name, Signed(protocol),
                     inetnum.c_str());
            return false;
        }
        // Refused only when both words are nonzero; either one being zero lets the console message
        // through.
        if (Word(client.request) != 0 && Word(client.complete) != 0)
        {
            WriteLog("END TASK - RequestData(=%d)/CompleteData(=%d):INETNUM(=%s).", Word(client.request),
                     Word(client.complete), inetnum.c_str());
            return false;
        }
    }
    else if (!rule->stateGate && !rule->gameMaster)
    {
        if (protocol >= rule->bound)
        {
            WriteLog("END TASK - UNKNOWN %s::PROTOCOL(=%d):INETNUM(=%s).", rule->name, Signed(protocol),
                     inetnum.c_str());
            return false;
        }
    }
    else
    {
        // Every mask bit must be set: mask 6 with complete 2 fails. This comes before the level
        // and bound checks, so a request in the wrong state is dropped and the connection stays.
        if (rule->stateGate && (Word(client.complete) & rule->mask) != rule->mask)
        {
            WriteLog("WRONG %s::PROTOCOL(=%d):MEMBER_IDX(=%d):CHARACTER_IDX(=%d):INETNUM(=%s).", rule->name,
                     Signed(protocol), client.memberIdx, client.characterIdx, inetnum.c_str());
            return true;
        }
        // Only level 1 passes; a higher value is refused too.
        if (rule->gameMaster && client.slevel != 1)
        {
            WriteLog("END TASK - SLEVEL(=%d) %s::PROTOCOL(=%d):MEMBER_IDX(=%d):CHARACTER_IDX(=%d):INETNUM(=%s).",
                     client.slevel, rule->name, Signed(protocol), client.memberIdx, client.characterIdx,
                     inetnum.c_str());
            return false;
        }
        // The bound is exclusive: 10 admits protocols 0 to 9.
        if (protocol >= rule->bound)
        {
            WriteLog("END TASK - UNKNOWN %s::PROTOCOL(=%d):MEMBER_IDX(=%d):CHARACTER_IDX(=%d):INETNUM(=%s).",
                     rule->name, Signed(protocol), client.memberIdx, client.characterIdx, inetnum.c_str());
            return false;
        }
    }
    // Handlers that dereference request.player unchecked, as CheatGoTo does, need needsPlayer set
    // in their category's rule.
    if (rule->needsPlayer && !player)
    {
        WriteLog("PLAYER IS NULL - %s::PROTOCOL(=%d):MEMBER_IDX(=%d):CHARACTER_IDX(=%d):INETNUM(=%s).", rule->name,
                 Signed(protocol), client.memberIdx, client.characterIdx, inetnum.c_str());
        return true;
    }
    if (rule->questList && !client.complete.quest)
        return false;
    // A protocol within the bound but without a row is ignored silently.
    const HandlerRow* row = mHandlers.Find(category, protocol);
    if (!row)
        return true;
    // The payload points into the frame, so a handler must copy whatever it needs after returning.
    return DispatchRequest(*rule, *row, ClientRequest{connection, client, player, payload, length, header.tos, now});
}

bool cGameProcess::DispatchRequest(const CategoryRule& rule, const HandlerRow& row, const ClientRequest& request)
{
    clientInfo& client = request.client;
    // A row can demand more state than its category; missing bits drop the request without a log
    // line or reply.
    if ((Word(client.complete) & row.requiredState) != row.requiredState)
        return true;
    if (rule.exactLength ? request.length != row.minLength : request.length < row.minLength)
    {
        // An exact-length category closes without a line.
        if (!rule.exactLength)
            WriteLog("END TASK - SHORT %s::PROTOCOL(=%d):LENGTH(=%u):MEMBER_IDX(=%d):CHARACTER_IDX(=%d):INETNUM(=%s).",
                     rule.name, Signed(row.protocol), request.length, client.memberIdx, client.characterIdx,
                     Inetnum(request.connection->addr).c_str());
        return false;
    }
    // Must follow the length check, which guarantees the bytes the count is read from.
    if (!HoldsTail(row, request))
        return true;
    // Logged before the handler runs, so refused commands are recorded as well.
    if (row.category == NM_CHEAT)
        LogCheatCommand(request);
    const HandlerOutcome outcome = row.handler(*this, request);
    switch (outcome.GetKind())
    {
    case HandlerOutcome::Kind::Keep:
        return true;
    case HandlerOutcome::Kind::Close:
        return false;
    case HandlerOutcome::Kind::Refuse:
        break;
    }
    // Zero selects the next protocol, so a refused inspect 88 answers on 89. Kick 13 names 15 in
    // its row because 14 is the message to the kicked character.
    const std::uint8_t reply = row.refusalProtocol ? row.refusalProtocol : static_cast<std::uint8_t>(row.protocol + 1);
    Sessions().SendResult(request.connection, row.category, reply, outcome.Code());
    return true;
}
