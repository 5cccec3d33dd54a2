#pragma once
// The one object of a class that the rest of the world server reaches through a global accessor: constructing it
// registers it, destroying it clears the registration (only when it is still the registered one).
template <class T>
class cSingleInstance
{
public:
    static T* GetInstance() { return sInstance; }

    cSingleInstance(const cSingleInstance&) = delete;
    cSingleInstance& operator=(const cSingleInstance&) = delete;

protected:
    cSingleInstance() { sInstance = static_cast<T*>(this); }
    ~cSingleInstance()
    {
        if (sInstance == static_cast<T*>(this))
            sInstance = nullptr;
    }

private:
    static inline T* sInstance = nullptr;
};
