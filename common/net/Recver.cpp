/*
 * Puts the datagrams of each origin back in order and hands their payloads on, one number after
 * the other. Receive completions and QueueDatagram fill a queue; the backend thread swaps it out
 * in each pass, and Process checks each datagram, answers resend requests and decides whether its
 * origin restarted. Take then stores it in the origin's ring, and Deliver empties the ring from
 * deliverSeq up to the first gap. Gaps are asked for through the sender and given up as lost when
 * newer numbers outrun the ring. A datagram's context has one owner throughout: whoever holds it
 * must store it, pass it on or release it.
 */
#include "common/net/Recver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <tuple>

#include "common/Clock.h"
#include "common/net/LinkSeq.h"
#include "common/net/NetAddress.h"
#include "common/net/Sender.h"

namespace
{
constexpr auto kFaultPause = std::chrono::milliseconds(100);
}

cRecver::cRecver(cSender& sender) : mSender(sender) {}

cRecver::~cRecver()
{
    Shutdown(~0u);
}

bool cRecver::Initialize(const char* address, std::uint16_t port, std::uint32_t threadsPerProcessor,
                         std::uint32_t ioBufferSize)
{
    // ProcessPass uses the pool without a null test, so it has to exist before the base class is
    // initialized.
    mPacketPool = std::make_unique<PacketPool>();
    // Networks configured beforehand take precedence; otherwise they come from the receive
    // address, if it resolves, and the sender's address.
    if (mPeerNetworks.Empty())
    {
        sockaddr_in own{};
        if (ResolveIpv4(address, own))
            mPeerNetworks.AddNetworksOf(own);
        mPeerNetworks.AddNetworksOf(mSender.GetSendAddress());
    }
    if (!IocpUdpRecv::Initialize(address, port, threadsPerProcessor, ioBufferSize))
        return false;
    // Attached last, so the sender gets no pointer to a receiver that failed to initialize.
    mSender.AttachReceiver(this);
    return true;
}

void cRecver::Shutdown(std::uint32_t waitMs)
{
    // The sender lets go of this receiver before the base class and the pool are shut down.
    // Destroying the pool deletes the origin records without following their ring pointers, which
    // by then lead nowhere.
    mSender.AttachReceiver(nullptr);
    IocpUdpRecv::Shutdown(waitMs);
    // The held datagrams went with the context pool.
    mPacketPool.reset();
    mOriginCount = 0;
}

bool cRecver::RecvComplete(std::uintptr_t key, PerIoContext* context, std::uint32_t bytes)
{
    // From here on offset is the datagram's length, which Process reads. A failed Enqueue is
    // logged but does not keep the next receive from being posted.
    context->offset = bytes;
    if (!Enqueue(context))
        Log("Warning - cRecver::RecvComplete Method - Overflow I/O Context Buffer.");
    if (!RecvPost(key, mIoContextPool->AllocIoContext(INVALID_SOCKET, IO_REQUEST_RECV)))
    {
        Log("Error - cRecver::RecvPost Method - Return value is false.");
        return false;
    }
    return true;
}

// Feeds in a datagram that did not come through a receive completion; from the queue on it is
// treated like the others. Data longer than one context buffer is refused before the copy.
bool cRecver::QueueDatagram(const char* data, std::uint32_t length, const sockaddr_in& source)
{
    if (!mRunning || length > mIoContextPool->GetBufferSize())
        return false;
    PerIoContext* context = mIoContextPool->AllocIoContext(INVALID_SOCKET, IO_REQUEST_RECV, source);
    std::memcpy(context->buffer, data, length);
    context->offset = length;
    return Enqueue(context);
}

void cRecver::BackendThread()
{
    try
    {
        while (!mStop)
        {
            const auto started = std::chrono::steady_clock::now();
            ProcessPass(TickMs());
            // The period counts from the start of a pass: with 10 ms, a pass of 4 ms is followed
            // by a sleep of 6 ms, and one of 12 ms by the next pass at once. It is read anew each
            // time, so a change takes effect with the next pass.
            const auto period = std::chrono::milliseconds(mPassPeriodMs.load());
            const auto elapsed = std::chrono::steady_clock::now() - started;
            if (elapsed < period)
                std::this_thread::sleep_for(period - elapsed);
        }
    }
    catch (...)
    {
        ThrowOn("while ( true ) { ... }", "In while ( true ) { ... }. Throwing 'cRecver::BackendThread' exception.");
    }
}

void cRecver::ProcessPass(std::uint64_t now)
{
    {
        // The lock covers the swap alone; the front half is then worked through without it, so a
        // slow BatchComplete does not hold it.
        cCSLock lock(mLock);
        mQueue.Swap();
    }
    for (std::uint32_t i = 0; i < mQueue.FrontCount(); ++i)
    {
        try
        {
            Process(mQueue.FrontAt(i), now);
        }
        catch (...)
        {
            // Rethrows, so the rest of this pass is abandoned and BackendThread's own handler runs
            // next.
            ThrowOn("BatchComplete", "In BatchComplete Method. Throwing 'cRecver::BackendThread' exception.");
        }
    }
    mQueue.ClearFront();

    PacketBuffer* origin = mPacketPool->GetActiveHead();
    while (origin)
    {
        // Read before Forget, which unlinks the record and may delete it.
        PacketBuffer* next = origin->next;
        if (origin->expire < now)
            Forget(origin);
        // An origin that sends nothing newer would not be asked again until its heartbeat: ask for a gap that
        // delivery has just reached, and again for one that stays open.
        else if (origin->deliverSeq < origin->Seq)
            AskForGap(origin, OriginAddress(origin->originKey), now);
        origin = next;
    }
    ReportHeldBackLoss(now);
    if (const cLineRateLimit::sHeldBack held = mOriginLines.TakeHeldBack(now); held.lines)
        Log("Link: " + std::to_string(held.lines) + " more origins forgotten for new ones, not written one by one");
    std::uint32_t active = 0, free = 0, total = 0;
    mPacketPool->GetPacketCount(active, free, total);
    mOriginCount = active;
    PassEnded(now);
}

void cRecver::PassEnded(std::uint64_t /*now*/) {}

void cRecver::Process(PerIoContext* datagram, std::uint64_t now)
{
    mTrace.Received(datagram->addr, datagram->buffer, datagram->offset);
    UdpPacketHeader header;
    if (!ReadWholeDatagram(datagram->buffer, datagram->offset, header))
    {
        Release(datagram);
        return;
    }
    // Handled ahead of the checks and the origin lookup: here seq is the number asked for, and a
    // request alone creates no origin record.
    if (header.tos == kTosResend)
    {
        // Answered only to the request's actual source, never to an address named inside it.
        mTrace.Resent(header.seq, mSender.ReSendPost(datagram->addr, ntohs(header.originPort), header.seq));
        Release(datagram);
        return;
    }
    if (header.Ver() != 2 || header.Hlen() != kUdpHlen || header.seq == 0)
    {
        Release(datagram);
        return;
    }
    const std::uint64_t key = OriginKey(datagram->addr);
    PacketBuffer* origin = mPacketPool->FindPacket(key);
    if (!origin)
    {
        std::uint32_t active = 0, free = 0, total = 0;
        mPacketPool->GetPacketCount(active, free, total);
        // Room is made before the new record is taken, so the cap holds even when new origins keep
        // coming.
        if (active >= mMaxOrigins)
            GiveBackOrigin(now);
        if (!(origin = mPacketPool->AllocPacket(key)))
        {
            Release(datagram);
            return;
        }
    }
    else
    {
        // Set from the second datagram on. GiveBackOrigin gives up origins without it first, so a
        // flood of one-time sources displaces its own kind before the lasting peers.
        origin->established = true;
    }

    // With Seq at 0 there is no run to compare with, and Take starts one at this datagram's
    // number.
    if (origin->Seq != 0)
    {
        // The number is placed relative to deliverSeq, so comparisons survive its wrapping. With
        // deliverSeq at position 1000, positions 1000 to 1255 lie within the ring's reach.
        const std::uint64_t position = PositionOf(header.seq, origin->deliverSeq);
        const bool behind = position < origin->deliverSeq;
        // Inside the ring's reach ahead of delivery: the run goes on, and a held 1 was a stray copy.
        if (!behind && position - origin->deliverSeq < kUdpRingSlots)
        {
            DropProbe(origin);
        }
        else if (header.seq == 1)
        {
            // A 1 out of the ring's reach: either the origin restarted or this is a stray copy. Its next datagram
            // tells.
            DropProbe(origin);
            // The record now owns the datagram, which is why this path returns without releasing
            // it. The expiry moves on so that the origin outlives the wait for its next datagram.
            origin->restartProbe = datagram;
            origin->expire = now + kOriginExpireMs;
            return;
        }
        else if ((origin->restartProbe && header.seq <= kUdpRingSlots) ||
                 (behind && origin->deliverSeq - position > kUdpRingSlots))
        {
            // Numbers from the new run follow its 1, or lie further back than any resend could: a restart.
            ResetOrigin(origin, true);
            // The held 1 goes in before the current datagram, so the new run starts at 1. If the
            // current one is number 3, the 1 is delivered and number 2 is then asked for. The
            // pointer is cleared first because Take becomes the owner.
            if (PerIoContext* probe = origin->restartProbe)
            {
                origin->restartProbe = nullptr;
                Take(origin, probe, ReadUdpPacketHeader(probe->buffer).seq, now);
            }
        }
        else
        {
            DropProbe(origin);
        }
    }
    Take(origin, datagram, header.seq, now);
}

void cRecver::DropProbe(PacketBuffer* origin)
{
    if (origin->restartProbe)
        Release(origin->restartProbe);
    origin->restartProbe = nullptr;
}

// Takes over the datagram: it ends up in the ring or is released. The origin is brought up to date
// first, since raising Seq may move deliverSeq and with it the range of slots in use.
void cRecver::Take(PacketBuffer* origin, PerIoContext* datagram, std::uint32_t seq, std::uint64_t now)
{
    if (origin->Seq == 0)
    {
        mTrace.Newer(0, seq);
        // Whatever number comes first starts the run; nothing before it is asked for or reported
        // lost.
        origin->Seq = origin->deliverSeq = FirstPosition(seq);
    }
    const std::uint64_t position = PositionOf(seq, origin->deliverSeq);
    if (origin->Seq < position)
    {
        mTrace.Newer(SeqAt(origin->Seq), seq);
        origin->Seq = position;
        // The ring holds 256 numbers from deliverSeq on: what lies further back is delivered when held, else lost.
        while (origin->Seq - origin->deliverSeq >= kUdpRingSlots)
        {
            // With deliverSeq at 1000 and Seq now 1300, the distance of 300 is too far. If 1010 is
            // the lowest held, 1000 to 1009 are lost and delivery goes on from 1010; if none is
            // held, 1000 to 1299 are lost. Each round moves deliverSeq forward, so the loop ends.
            SkipToHeld(origin, now);
            Deliver(origin);
        }
        // If the two are equal, this datagram is itself the next one and there is no gap.
        if (origin->deliverSeq != origin->Seq && !Holds(origin, origin->deliverSeq))
            AskForGap(origin, datagram->addr, now);
    }
    else if (origin->deliverSeq <= position && position < origin->Seq)
    {
        mTrace.Recovery(seq);
    }
    std::uint32_t busy = 0, free = 0, total = 0;
    // Contexts are counted only for a datagram that must wait. The one due next keeps busy at 0
    // and is accepted even under pressure, because it is delivered at once and may free those
    // waiting behind it.
    if (position > origin->deliverSeq)
        mIoContextPool->GetIoContextCount(busy, free, total);
    if (origin->deliverSeq <= position && busy <= kMaxHeldDatagrams)
    {
        const std::uint32_t slot = position & 0xFF;
        // A second copy of a waiting datagram replaces the first, whose context would otherwise be
        // lost.
        if (origin->ring[slot])
            Release(origin->ring[slot]);
        origin->ring[slot] = datagram;
        origin->topSlot = std::max(origin->topSlot, slot);
        origin->expire = now + kOriginExpireMs;
    }
    else
    {
        // Reached by numbers already passed and by waiting ones over the limit. The latter have
        // already raised Seq, so their place stays a gap and is asked for later.
        Release(datagram);
    }
    Deliver(origin);
}

bool cRecver::Holds(const PacketBuffer* origin, std::uint64_t position) const
{
    // Positions 256 apart share a slot, as 1044 and 1300 share slot 20, so the stored number has
    // to match as well.
    const PerIoContext* held = origin->ring[position & 0xFF];
    return held && ReadUdpPacketHeader(held->buffer).seq == SeqAt(position);
}

void cRecver::SkipToHeld(PacketBuffer* origin, std::uint64_t now)
{
    const std::uint64_t next = FirstHeld(origin);
    if (next == origin->deliverSeq)
        return;
    // Skipping from 1000 to a held 1010 reports 1000 to 1009; deliverSeq moves after the report
    // because it is the gap's first number.
    ReportLoss(origin->deliverSeq, next - 1, now);
    origin->deliverSeq = next;
}

std::uint64_t cRecver::FirstHeld(const PacketBuffer* origin) const
{
    // The fallback when nothing older is held: Seq is the datagram Take is working on, which is
    // not in the ring yet.
    std::uint64_t first = origin->Seq;
    // The whole ring is searched because slot order is not position order once positions pass a
    // multiple of 256.
    for (const PerIoContext* held : origin->ring)
    {
        if (!held)
            continue;
        const std::uint64_t position = PositionOf(ReadUdpPacketHeader(held->buffer).seq, origin->deliverSeq);
        if (position >= origin->deliverSeq && position < first)
            first = position;
    }
    return first;
}

void cRecver::ReportLoss(std::uint64_t first, std::uint64_t last, std::uint64_t now)
{
    mTrace.Loss(SeqAt(first), SeqAt(last), last - first + 1);
    // One line per gap, so that the log counts every datagram lost; a peer that makes gaps at will gets a few
    // lines and a count.
    if (!mLossLines.Allow(now, last - first + 1))
        return;
    char line[48];
    if (first == last)
        std::snprintf(line, sizeof(line), "Packets: Loss = %08x", SeqAt(first));
    else
        std::snprintf(line, sizeof(line), "Packets: Loss = %08x - %08x", SeqAt(first), SeqAt(last));
    Log(line);
}

void cRecver::ReportHeldBackLoss(std::uint64_t now)
{
    const cLineRateLimit::sHeldBack held = mLossLines.TakeHeldBack(now);
    if (held.lines == 0)
        return;
    char line[128];
    std::snprintf(line, sizeof(line), "Packets: Loss - %llu more gaps, %llu datagrams in all, not written one by one",
                  static_cast<unsigned long long>(held.lines), static_cast<unsigned long long>(held.weight));
    Log(line);
}

void cRecver::Deliver(PacketBuffer* origin)
{
    while (origin->deliverSeq <= origin->Seq && Holds(origin, origin->deliverSeq))
    {
        const std::uint32_t slot = origin->deliverSeq & 0xFF;
        PerIoContext* datagram = origin->ring[slot];
        // The slot is emptied and deliverSeq advanced before the payload is handed on, so a
        // throwing BatchComplete does not get the same datagram again.
        origin->ring[slot] = nullptr;
        const UdpPacketHeader header = ReadUdpPacketHeader(datagram->buffer);
        ++origin->deliverSeq;
        // Other types use up their number in the order but go no further.
        if (IsMessage(header.tos))
        {
            mDeliveredFrom = OriginAddress(origin->originKey);
            try
            {
                BatchComplete(datagram->buffer + kUdpHlen, header.tlen - kUdpHlen, header.tos);
            }
            catch (...)
            {
                Release(datagram);
                throw;
            }
        }
        Release(datagram);
    }
}

// Asks for the first missing number alone. When it arrives, deliverSeq moves to the next gap,
// which differs from resendSeq and is therefore asked for without waiting.
void cRecver::AskForGap(PacketBuffer* origin, const sockaddr_in& source, std::uint64_t now)
{
    // One request per number and retry time: every answer costs the origin a paced send.
    if (origin->resendSeq == origin->deliverSeq && origin->resendDue > now)
        return;
    mSender.RequestResend(source, SeqAt(origin->deliverSeq));
    mTrace.Lost(SeqAt(origin->deliverSeq));
    origin->resendSeq = origin->deliverSeq;
    origin->resendDue = now + kResendRetryMs;
}

void cRecver::ResetOrigin(PacketBuffer* origin, bool keepProbe)
{
    // topSlot spares the sweep the slots that this run never used.
    for (std::uint32_t slot = 0; slot <= origin->topSlot && slot < kUdpRingSlots; ++slot)
    {
        if (origin->ring[slot])
            Release(origin->ring[slot]);
        origin->ring[slot] = nullptr;
    }
    if (!keepProbe)
        DropProbe(origin);
    // Seq at 0 makes the next Take start a new run. The expiry and the established mark stay, as
    // the origin is still the same one.
    origin->Seq = origin->deliverSeq = origin->topSlot = 0;
    origin->resendSeq = 0;
    origin->resendDue = 0;
}

void cRecver::Forget(PacketBuffer* origin)
{
    // The contexts are released while the record still points to them; ReleasePacket wipes or
    // deletes it.
    ResetOrigin(origin, false);
    mPacketPool->ReleasePacket(origin);
}

void cRecver::GiveBackOrigin(std::uint64_t now)
{
    PacketBuffer* idlest = nullptr;
    for (PacketBuffer* origin = mPacketPool->GetActiveHead(); origin; origin = origin->next)
    {
        // false sorts before true, then the earlier expiry wins: an origin heard from once that
        // expires at 900 goes before an established one that expires at 500.
        if (!idlest || std::tie(origin->established, origin->expire) < std::tie(idlest->established, idlest->expire))
            idlest = origin;
    }
    if (!idlest)
        return;
    if (mOriginLines.Allow(now))
    {
        // The expiry is the last stored datagram's tick plus kOriginExpireMs, so this yields the
        // time since then: stored at 1000 and now 4000 gives 3000 ms.
        const std::uint64_t silent = now + kOriginExpireMs - idlest->expire;
        Log("Link: " + std::to_string(mMaxOrigins.load()) + " origins known, the most: forgot " +
            FormatAddress(OriginAddress(idlest->originKey)) + ", silent for " + std::to_string(silent) + " ms");
    }
    Forget(idlest);
}

void cRecver::BatchComplete(char* /*payload*/, std::uint32_t /*length*/, std::uint8_t /*tos*/) {}

bool cRecver::IsMessage(std::uint8_t tos) const
{
    return tos == 2 || tos == 6;
}

// To be called from within a catch block, since the bare throw needs a current exception and ends
// the program without one. It logs the text of a thrown C string or else otherLine, pauses, and
// passes the same exception on, so a caller must not expect it to return.
void cRecver::ThrowOn(const char* step, const char* otherLine)
{
    try
    {
        throw;
    }
    catch (const char* text)
    {
        Log(std::string("Caught '") + step + "' exception type: '" + text +
            "'. Throwing 'cRecver::BackendThread' exception");
    }
    catch (...)
    {
        Log(otherLine);
    }
    std::this_thread::sleep_for(kFaultPause);
    throw;
}

void cRecver::Log(const std::string& line)
{
    // Without a log function set, lines are dropped; calling an empty std::function would throw.
    if (mLog)
        mLog(line);
}
