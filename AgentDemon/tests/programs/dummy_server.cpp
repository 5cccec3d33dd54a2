// A server program reduced to its service shell, for the agent's tests: the service registry starts it as
// "<program> -def NAME"; it reports running at once and stops on the stop control.
#include <string>

#include "common/ServiceHost.h"

namespace
{
std::string gName;

class cDummyServer : public cServiceHost
{
public:
    int Initialize(int, char**) override { return 0; }

protected:
    void StopParts() override {}
    const char* ServiceName() const override { return gName.c_str(); }
};

void ServiceMain(int argc, char** argv)
{
    cDummyServer server;
    server.ServiceStart(argc, argv);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    gName = argv[2];
    return cServiceDispatcher::Start(gName.c_str(), ServiceMain) == 0 ? 0 : 1;
}
