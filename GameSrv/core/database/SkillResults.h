#pragma once
// The learned skills at the selection and at logout (SkillResults.cpp).
class cGameProcess;
class cPlayer;
struct PerSocketContext;

// NM_SKILL 0: the player's learned skills with their cool times left, then his skill points.
void SendSkillList(cGameProcess& game, PerSocketContext* connection, cPlayer& player);
// The staged save's cool-time step: true when a save went, whose result ends the step.
bool SaveSkillCoolTimes(cGameProcess& game, PerSocketContext* connection, const cPlayer& player);
