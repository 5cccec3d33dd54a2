/*
 * Hands the billing server's address and the thread and buffer settings to the inherited client,
 * and shuts that client down on destruction.
 */
#include "GameSrv/core/BillConnector.h"

cBillConnector::~cBillConnector()
{
    Shutdown(~0u);
}

bool cBillConnector::Connect(const char* host, std::uint16_t port, std::uint32_t threadsPerProcessor,
                             std::uint32_t ioBufferSize)
{
    return Initialize(host, port, threadsPerProcessor, ioBufferSize);
}

void cBillConnector::GameEnd(const char*, const char*, const char*, const char*, std::uint32_t)
{
}
