/*
 * Keeps a queue of posted requests and a map of early results for each member, and runs a result
 * only when its request heads the queue. Arrived files the result and leaves the rest to RunDue.
 */
#include "GameSrv/core/database/ResultOrder.h"

#include <algorithm>

void cResultOrder::Posted(std::uint32_t member, const void* request)
{
    if (member != 0)
        mMembers[member].posted.push_back(request);
}

void cResultOrder::Arrived(std::uint32_t member, const void* request, Apply apply)
{
    const auto found = member != 0 ? mMembers.find(member) : mMembers.end();
    if (found == mMembers.end() ||
        std::find(found->second.posted.begin(), found->second.posted.end(), request) == found->second.posted.end())
    {
        apply();
        return;
    }
    // Example: A and B are posted and B's result comes first, so it waits; when A's comes, RunDue
    // runs A, then B.
    found->second.arrived.emplace(request, std::move(apply));
    RunDue(member);
}

void cResultOrder::RunDue(std::uint32_t member)
{
    // Looked up again after each result: the one that ran may have noted a post. A result that throws leaves the
    // rest due for the next arrival.
    for (;;)
    {
        const auto found = mMembers.find(member);
        if (found == mMembers.end())
            return;
        Member& entry = found->second;
        if (entry.posted.empty())
        {
            // Nothing is due any more, so the member's entry goes; his next post makes a new one.
            mMembers.erase(found);
            return;
        }
        const auto next = entry.arrived.find(entry.posted.front());
        if (next == entry.arrived.end())
            return;
        // Taken out of both containers before the call, because the result may change them by
        // posting.
        Apply due = std::move(next->second);
        entry.arrived.erase(next);
        entry.posted.pop_front();
        due();
    }
}

std::size_t cResultOrder::Held() const
{
    std::size_t held = 0;
    for (const auto& [member, entry] : mMembers)
        held += entry.arrived.size();
    return held;
}
