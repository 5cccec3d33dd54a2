#include "common/app/ProgramParts.h"

cProgramParts::~cProgramParts()
{
    Destroy();
}

bool cProgramParts::Start()
{
    if (!mFailed.empty())
        return false;
    while (mNext < mParts.size())
    {
        cProgramPartBase& part = *mParts[mNext++];
        mStarted = mNext;
        if (!part.Start())
        {
            mFailed = part.Name();
            Stop();
            return false;
        }
    }
    return true;
}

void cProgramParts::Stop()
{
    while (mStarted > 0)
        mParts[--mStarted]->Stop();
}

void cProgramParts::Destroy()
{
    Stop();
    for (auto part = mParts.rbegin(); part != mParts.rend(); ++part)
        (*part)->Destroy();
}
