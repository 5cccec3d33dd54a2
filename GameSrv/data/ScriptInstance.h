#pragma once
// The one global instance of a table class. Depending on the table, the first object constructed registers
// itself and keeps the place, or each new object takes it over; either way an object stays the global one until
// it is destroyed (or withdraws), and objects that are not registered are still usable as plain objects.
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
    // Becomes the global instance in place of any earlier one.
    void ReplaceInstance(T* self) { sInstance = self; }
    // Withdraws this object when it is the global instance.
    void UnregisterInstance()
    {
        if (sInstance == this)
            sInstance = nullptr;
    }
    ~tScriptInstance() { UnregisterInstance(); }

private:
    inline static T* sInstance = nullptr;
};
