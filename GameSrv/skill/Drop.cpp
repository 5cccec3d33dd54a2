#include "GameSrv/skill/Drop.h"

bool cDrop::Init()
{
    return true;
}

void cDrop::Release()
{
}
