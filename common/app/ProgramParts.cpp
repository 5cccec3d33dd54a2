/*
 * Takes the declared parts through start, stop and release by their index in mParts. Start
 * advances mNext and marks states, Stop acts only on parts marked Started, and Release stops
 * before it releases. A name in mFailed blocks further starts and, with mLeaveFailedStart, keeps
 * Release from stopping anything.
 */
#include "common/app/ProgramParts.h"

#include <algorithm>

cProgramParts::~cProgramParts()
{
    Release();
}

bool cProgramParts::IndexesOf(const std::vector<std::string>& names, std::vector<std::size_t>& indexes) const
{
    // Collected apart so that an undeclared name leaves the caller's order untouched.
    std::vector<std::size_t> found;
    for (const std::string& name : names)
    {
        const auto entry = std::find_if(mParts.begin(), mParts.end(),
                                        [&name](const sEntry& e) { return e.part->Name() == name; });
        if (entry == mParts.end())
            return false;
        found.push_back(static_cast<std::size_t>(entry - mParts.begin()));
    }
    indexes = std::move(found);
    return true;
}

void cProgramParts::AppendReverse(std::vector<std::size_t>& named) const
{
    // Of three parts with index 1 named, the result is 1, 2, 0.
    for (std::size_t i = mParts.size(); i-- > 0;)
        if (std::find(named.begin(), named.end(), i) == named.end())
            named.push_back(i);
}

bool cProgramParts::SetStopOrder(const std::vector<std::string>& names)
{
    if (!IndexesOf(names, mStopOrder))
        return false;
    mExplicitStopOrder = true;
    return true;
}

bool cProgramParts::SetReleaseOrder(const std::vector<std::string>& names)
{
    return IndexesOf(names, mReleaseOrder);
}

bool cProgramParts::Start()
{
    if (!mFailed.empty())
        return false;
    while (mNext < mParts.size())
    {
        sEntry& entry = mParts[mNext++];
        // Marked before the attempt so that Stop also reaches a part whose start failed halfway.
        entry.state = eState::Started;
        if (!entry.part->Start())
        {
            mFailed = entry.part->Name();
            if (!mLeaveFailedStart)
                Stop();
            return false;
        }
    }
    return true;
}

void cProgramParts::Stop()
{
    std::vector<std::size_t> order = mStopOrder;
    // Tests the flag, not the list, so an order explicitly set to empty stops nothing.
    if (!mExplicitStopOrder)
        AppendReverse(order);
    for (std::size_t i : order)
    {
        sEntry& entry = mParts[i];
        if (entry.state != eState::Started)
            continue;
        // Changed before the call, so a Stop made from within the part's own stop step does not
        // stop it again.
        entry.state = eState::Stopped;
        entry.part->Stop();
    }
}

void cProgramParts::Release()
{
    if (mFailed.empty() || !mLeaveFailedStart)
        Stop();
    std::vector<std::size_t> order = mReleaseOrder;
    AppendReverse(order);
    // Parts never started are visited too; they hold no object, so nothing happens for them.
    for (std::size_t i : order)
        mParts[i].part->Release();
}
