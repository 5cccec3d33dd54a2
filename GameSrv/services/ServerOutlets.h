#pragma once
// Where a server-wide manager sends its inter-server messages and posts its database requests: the running world
// services' by default, or the ones a test gives.
#include <memory>

#include "GameSrv/db/SQLPort.h"

class cLinkSends;

class cServerOutlets
{
public:
    void Use(cLinkSends* links, cSQLPort* posts)
    {
        mLinks = links;
        mPosts = posts;
    }
    // Null when there are no world services and none was given.
    cLinkSends* Links() const;
    cSQLPort* Posts();
    // The posting port a test gave, else null.
    cSQLPort* GivenPosts() const { return mPosts; }

private:
    cLinkSends* mLinks = nullptr;
    cSQLPort* mPosts = nullptr;
    std::unique_ptr<cSQLPort> mServerPort;
};
