#pragma once
// The one global instance of a table class: the first object constructed registers itself and stays the
// global one until it is destroyed; later objects are still usable as plain objects.
template <class T>
class tScriptInstance
{
public:
    static T* GetInstance() { return sInstance; }

protected:
    // False when another instance is registered already.
    bool RegisterInstance(T* self)
    {
        if (sInstance)
            return false;
        sInstance = self;
        return true;
    }
    ~tScriptInstance()
    {
        if (sInstance == this)
            sInstance = nullptr;
    }

private:
    inline static T* sInstance = nullptr;
};
