#pragma once
// The order in which a member's database results are applied: the order their requests were posted, across both
// pools. Each pool runs one member's requests one at a time, but the two pools run side by side, so a game-pool
// result may come back before the member-pool result of an earlier post. The game thread notes each post and
// holds back a result until every result posted before it for the same member has been applied. Game thread only.
#include <cstdint>
#include <deque>
#include <functional>
#include <unordered_map>

class cResultOrder
{
public:
    using Apply = std::function<void()>;

    // A request of `member` (above 0) was posted; `request` names it until its result is applied.
    void Posted(std::uint32_t member, const void* request);
    // The result of `request` arrived: applied now when every earlier post of the member has been, else held
    // until then. A request not noted (member 0, or posted without order) is applied at once.
    void Arrived(std::uint32_t member, const void* request, Apply apply);
    // Results held back, for every member.
    std::size_t Held() const;

private:
    struct Member
    {
        std::deque<const void*> posted;                // requests in posting order, their results still due
        std::unordered_map<const void*, Apply> arrived; // results that came before their turn
    };
    // Runs the member's results that are due, in posting order; a result may post (and note) the member's next
    // request meanwhile.
    void RunDue(std::uint32_t member);

    std::unordered_map<std::uint32_t, Member> mMembers;
};
