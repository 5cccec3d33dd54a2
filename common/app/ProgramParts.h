#pragma once
// The parts of a running program (sender, pools, client endpoint, receiver...) in their start order. The list
// owns every part's object: a part is made when its turn to start comes, started, and stopped in the reverse
// order; when one does not start, the ones before it are stopped in reverse at once (the failed one first, as
// its start may have left threads behind) and the program ends with its failure code. Objects are destroyed in
// reverse as well, when the list goes.
//
//   cProgramPart<cLogSender>& sender = mParts.Add<cLogSender>(
//       "cSender", [&] { return std::make_unique<cLogSender>(ports...); },
//       [&](cLogSender& s) { return s.Initialize(...); }, [](cLogSender& s) { s.Shutdown(~0u); });
#include <functional>
#include <memory>
#include <string>
#include <vector>

class cProgramPartBase
{
public:
    explicit cProgramPartBase(std::string name) : mName(std::move(name)) {}
    virtual ~cProgramPartBase() = default;
    cProgramPartBase(const cProgramPartBase&) = delete;
    cProgramPartBase& operator=(const cProgramPartBase&) = delete;

    const std::string& Name() const { return mName; }
    // Makes the object and starts it; false when either fails.
    virtual bool Start() = 0;
    // Stops a made object (idempotent in the parts themselves; called once by the list).
    virtual void Stop() = 0;
    virtual void Destroy() = 0;

private:
    std::string mName;
};

template <class T> class cProgramPart final : public cProgramPartBase
{
public:
    using Make = std::function<std::unique_ptr<T>()>;
    using StartStep = std::function<bool(T&)>;
    using StopStep = std::function<void(T&)>;

    cProgramPart(std::string name, Make make, StartStep start, StopStep stop)
        : cProgramPartBase(std::move(name)), mMake(std::move(make)), mStart(std::move(start)), mStop(std::move(stop))
    {
    }

    // The part's object; null before its turn to start and after the list destroyed it.
    T* Get() const { return mObject.get(); }
    T* operator->() const { return mObject.get(); }
    explicit operator bool() const { return mObject != nullptr; }

    bool Start() override
    {
        mObject = mMake();
        return mObject && (!mStart || mStart(*mObject));
    }
    void Stop() override
    {
        if (mObject && mStop)
            mStop(*mObject);
    }
    void Destroy() override { mObject.reset(); }

private:
    Make mMake;
    StartStep mStart;
    StopStep mStop;
    std::unique_ptr<T> mObject;
};

// The object of a part that may not be declared yet: null then.
template <class T> T* PartOf(const cProgramPart<T>* part)
{
    return part ? part->Get() : nullptr;
}

class cProgramParts
{
public:
    cProgramParts() = default;
    // Stops what still runs, then destroys the objects in reverse.
    ~cProgramParts();
    cProgramParts(const cProgramParts&) = delete;
    cProgramParts& operator=(const cProgramParts&) = delete;

    // Declares the next part of the start order; the returned part stays where it is for the list's life.
    template <class T>
    cProgramPart<T>& Add(std::string name, typename cProgramPart<T>::Make make,
                         typename cProgramPart<T>::StartStep start = {}, typename cProgramPart<T>::StopStep stop = {})
    {
        auto part = std::make_unique<cProgramPart<T>>(std::move(name), std::move(make), std::move(start),
                                                      std::move(stop));
        cProgramPart<T>& added = *part;
        mParts.push_back(std::move(part));
        return added;
    }

    // Starts the parts not started yet, in order. When one fails it and the ones started before it are stopped in
    // reverse, and false is returned.
    bool Start();
    // Stops the started parts in reverse; a second call does nothing.
    void Stop();
    // Destroys every object in reverse (after stopping what runs).
    void Destroy();

    // The name of the part that did not start, or empty.
    const std::string& Failed() const { return mFailed; }

private:
    std::vector<std::unique_ptr<cProgramPartBase>> mParts;
    std::size_t mStarted = 0; // parts [0, mStarted) were started (or tried) and are stopped by Stop
    std::size_t mNext = 0;    // the next part to start
    std::string mFailed;
};
