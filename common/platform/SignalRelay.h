#pragma once
// Hands chosen signals to an ordinary thread. The signal handler only writes the signal's number into a pipe;
// everything the signal means is done by the thread that reads it, where any call is allowed. One relay exists
// at a time; it works whatever the signal masks of the process's threads are.
#include <csignal>
#include <initializer_list>
#include <vector>

class cSignalRelay
{
public:
    explicit cSignalRelay(std::initializer_list<int> signals);
    ~cSignalRelay(); // puts the previous handlers back
    cSignalRelay(const cSignalRelay&) = delete;
    cSignalRelay& operator=(const cSignalRelay&) = delete;

    // False when the pipe could not be made or another relay exists; no handler is installed then.
    bool IsValid() const { return mReadFd >= 0; }
    // Blocks until a relayed signal arrives (returns its number) or Wake is called (returns 0).
    int Wait();
    void Wake();

    // Gives a signal its default action and raises it on the calling thread (the process usually ends).
    static void RaiseDefault(int signal);

private:
    int mReadFd = -1;
    int mWriteFd = -1;
    std::vector<int> mSignals;
    std::vector<struct sigaction> mPrevious;
};
