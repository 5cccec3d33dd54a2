#include "GameSrv/world/GridManager.h"

bool cGridManager::Init(int, std::uint32_t)
{
    return true;
}

void cGridManager::Release()
{
}

void cGridManager::CollectAroundPlayers(cBaseObject*, PerIoContext*)
{
}

void cGridManager::CollectAroundPlayersExcept(cBaseObject*, PerIoContext*)
{
}

void cGridManager::CollectMapPlayers(cBaseObject*, PerIoContext*)
{
}

void cGridManager::CollectMapPlayersExcept(cBaseObject*, cBaseObject*, PerIoContext*)
{
}

void cGridManager::Process(std::uint64_t)
{
}
