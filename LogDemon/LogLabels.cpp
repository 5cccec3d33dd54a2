/*
 * Translates code bytes into fixed label texts, mostly through small arrays indexed by the code,
 * with Pick supplying the fallback. The results are string literals, so they are never null and
 * the caller must not free them.
 */
#include "LogDemon/LogLabels.h"

#include <iterator>

namespace
{
template <std::size_t N>
const char* Pick(const char* const (&labels)[N], std::uint8_t code, const char* other)
{
    // The range test has to come before the array read. A null entry marks a code without a label:
    // quest code 5 lies inside the nine entries but gives "Unknown", while 7 gives "Remove".
    return code < N && labels[code] ? labels[code] : other;
}
} // namespace

const char* AuditLabel(std::uint8_t audit)
{
    static const char* const labels[] = {"Success Audit", "Failure Audit", "Timeout"};
    return Pick(labels, audit, "Unknown");
}

const char* MemberEventLabel(std::uint8_t event)
{
    if (event == 255)
        return "Logout";
    return event == 0 ? "Login" : "Unknown";
}

const char* CharacterEventLabel(std::uint8_t event)
{
    static const char* const labels[] = {"Create", "Delete", "Update", "Login", "Logout", "Wait", "Cancel"};
    // The stored label of unknown character events has always been spelled without its final n.
    return Pick(labels, event, "Unknow");
}

const char* InventoryReasonLabel(std::uint8_t reason)
{
    static const char* const labels[] = {"Create", "Delete", "Update"};
    return Pick(labels, reason, "Unknown");
}

const char* QuestEventLabel(std::uint8_t event)
{
    static const char* const labels[] = {"Add", "Update", "Delete", "Complete", "Reward",
                                         nullptr, nullptr, "Remove", "Timeselect"};
    return Pick(labels, event, "Unknown");
}

const char* InfCashActionLabel(std::uint8_t action)
{
    // Code 0 has no label, so "Cycle" is code 1.
    static const char* const labels[] = {nullptr, "Cycle", "Insert", "Delete", "LogOut"};
    return Pick(labels, action, "Unknown");
}
