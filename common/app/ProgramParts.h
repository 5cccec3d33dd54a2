#pragma once
// The parts of a running program (sender, pools, client endpoint, receiver...) in their start order. The list
// owns every part's object: a part is made when its turn to start comes, started, stopped and released. By default
// parts stop in the reverse order and a part that does not start stops the ones before it in reverse at once (the
// failed one first, as its start may have left threads behind); the program then ends with its failure code.
// A program whose parts depend on each other in other ways names its own stop and release orders, and may leave a
// failed start as it is for the release. Objects are released in reverse by default, when the list goes.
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
    // Stops a made object (called once by the list).
    virtual void Stop() = 0;
    // Runs the release step of a made object and destroys it.
    virtual void Release() = 0;

private:
    std::string mName;
};

template <class T> class cProgramPart final : public cProgramPartBase
{
public:
    using Make = std::function<std::unique_ptr<T>()>;
    using StartStep = std::function<bool(T&)>;
    using Step = std::function<void(T&)>;

    cProgramPart(std::string name, Make make, StartStep start, Step stop, Step release)
        : cProgramPartBase(std::move(name)), mMake(std::move(make)), mStart(std::move(start)), mStop(std::move(stop)),
          mRelease(std::move(release))
    {
    }

    // The part's object; null before its turn to start and after the list released it.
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
    void Release() override
    {
        if (mObject && mRelease)
            mRelease(*mObject);
        mObject.reset();
    }

private:
    Make mMake;
    StartStep mStart;
    Step mStop;
    Step mRelease; // what must happen before the object goes (detaching it from others)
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
    // Releases the objects (see Release).
    ~cProgramParts();
    cProgramParts(const cProgramParts&) = delete;
    cProgramParts& operator=(const cProgramParts&) = delete;

    // Declares the next part of the start order; the returned part stays where it is for the list's life.
    template <class T>
    cProgramPart<T>& Add(std::string name, typename cProgramPart<T>::Make make,
                         typename cProgramPart<T>::StartStep start = {}, typename cProgramPart<T>::Step stop = {},
                         typename cProgramPart<T>::Step release = {})
    {
        auto part = std::make_unique<cProgramPart<T>>(std::move(name), std::move(make), std::move(start),
                                                      std::move(stop), std::move(release));
        cProgramPart<T>& added = *part;
        mParts.push_back({std::move(part), eState::Declared});
        return added;
    }

    // The stop order by part names instead of the reverse start order; parts it does not name are never stopped.
    // False (and the order unchanged) when a name is not declared.
    bool SetStopOrder(const std::vector<std::string>& names);
    // The release order by part names; the parts it does not name follow in reverse start order. False (and the
    // order unchanged) when a name is not declared.
    bool SetReleaseOrder(const std::vector<std::string>& names);
    // A failed start stops nothing: what it made stays as it is until the release, which then stops nothing
    // either (for parts whose objects end their own work when they are destroyed).
    void LeaveFailedStartToRelease() { mLeaveFailedStart = true; }

    // Starts the parts not started yet, in order. When one fails, the ones tried are stopped (unless a failed
    // start is left to the release) and false is returned.
    bool Start();
    // Stops the started parts in the stop order; a part is stopped once.
    void Stop();
    // Stops what still runs (unless a failed start was left to the release), then releases every object in the
    // release order.
    void Release();

    // The name of the part that did not start, or empty.
    const std::string& Failed() const { return mFailed; }

private:
    enum class eState
    {
        Declared,
        Started, // started or tried
        Stopped,
    };
    struct sEntry
    {
        std::unique_ptr<cProgramPartBase> part;
        eState state;
    };

    // The indexes of the named parts; false when a name is not declared.
    bool IndexesOf(const std::vector<std::string>& names, std::vector<std::size_t>& indexes) const;
    // Every index in reverse start order that `named` does not hold, appended to it.
    void AppendReverse(std::vector<std::size_t>& named) const;

    std::vector<sEntry> mParts;
    std::size_t mNext = 0; // the next part to start
    std::vector<std::size_t> mStopOrder;    // empty: reverse start order
    std::vector<std::size_t> mReleaseOrder; // empty: reverse start order
    bool mExplicitStopOrder = false;
    bool mLeaveFailedStart = false;
    std::string mFailed;
};
