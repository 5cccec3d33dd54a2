#pragma once
// The one global object of a class, reached through T::GetInstance(). Depending on the class, the first object
// constructed keeps the place (RegisterInstance) or each new one takes it over (ReplaceInstance); an object stays
// the global one until it is destroyed or withdraws, and objects that are not registered still work as plain
// objects. The pointer is kept as this base and turned into T* only when read, so registering from a constructor
// never casts an object that is still being built.
template <class T>
class tSingleInstance
{
public:
    static T* GetInstance() { return static_cast<T*>(sInstance); }

protected:
    ~tSingleInstance() { UnregisterInstance(); }

    // False when another object is registered already.
    bool RegisterInstance()
    {
        if (sInstance)
            return false;
        sInstance = this;
        return true;
    }
    // Becomes the global object in place of any earlier one.
    void ReplaceInstance() { sInstance = this; }
    // Withdraws this object when it is the global one.
    void UnregisterInstance()
    {
        if (sInstance == this)
            sInstance = nullptr;
    }

private:
    static inline tSingleInstance* sInstance = nullptr;
};

// The world server's managers: constructing one makes it the global one.
template <class T>
class cSingleInstance : public tSingleInstance<T>
{
public:
    cSingleInstance(const cSingleInstance&) = delete;
    cSingleInstance& operator=(const cSingleInstance&) = delete;

protected:
    cSingleInstance() { this->ReplaceInstance(); }
};
