#pragma once
// The monster skill row's columns by what the monster and its skill uses read them as (the rows keep them in column
// order with plain names).
#include <cstdint>

#include "GameSrv/data/SkillScript.h"

// The attack's damage range before the monster's attack values (columns 4 and 5).
inline std::uint32_t MonsterSkillMinimum(const sMonsterSkill& s) { return s.mValue4; }
inline std::uint32_t MonsterSkillMaximum(const sMonsterSkill& s) { return s.mValue5; }
// Cast and cool time in ms (columns 8 and 9).
inline std::uint32_t MonsterSkillCastTime(const sMonsterSkill& s) { return s.mValue8; }
inline std::uint32_t MonsterSkillCoolTime(const sMonsterSkill& s) { return s.mValue9; }
// When the attack may be chosen: 1 below 40 % HP, 2 below 80 %, any other value always (column 10).
inline std::uint16_t MonsterSkillHPRule(const sMonsterSkill& s) { return s.mValue10; }
inline std::uint16_t MonsterSkillMPCost(const sMonsterSkill& s) { return s.mValue11; }
// One round of the attack in ms: its damage per second weighs its choice (column 12).
inline std::uint32_t MonsterSkillCycleTime(const sMonsterSkill& s) { return s.mValue12; }
// The pause after the attack before the next may start, in ms (column 13).
inline std::uint32_t MonsterSkillAttackDelay(const sMonsterSkill& s) { return s.mValue13; }
// 1 damage, 2 apply, 3 heal, 4 mana damage, 5 party apply, 6 portal (column 15).
inline std::uint32_t MonsterSkillEffectKind(const sMonsterSkill& s) { return s.mValue15; }
// The kind a condition may block and a cancel may select (column 16).
inline std::uint32_t MonsterSkillKind(const sMonsterSkill& s) { return s.mValue16; }
// The attack's weight in the monster's choice; 0: never chosen by it (column 17).
inline std::uint8_t MonsterSkillWeight(const sMonsterSkill& s) { return s.mValue17; }
// 2: the attack is cast first (column 18).
inline std::uint32_t MonsterSkillShotType(const sMonsterSkill& s) { return s.mValue18; }
// 0, 1, 3 aimed at an object; 2 the monster; 4, 5 a point on the ground (column 19).
inline std::uint32_t MonsterSkillBoundType(const sMonsterSkill& s) { return s.mValue19; }
// Whom the attack takes: 1 the monster itself, 2 a player, 3 a monster, 11 to 32 a target chosen among the monster's
// attackers (column 23).
inline std::uint32_t MonsterSkillTargetMode(const sMonsterSkill& s) { return s.mSkillType; }
// The radius of the area around the attack's centre (column 20).
inline std::uint16_t MonsterSkillAreaSize(const sMonsterSkill& s) { return s.mValue20; }
// The length of a rectangular area; 0: the area is a circle (column 21).
inline std::uint16_t MonsterSkillAreaLength(const sMonsterSkill& s) { return s.mValue21; }
// Targets one use takes; 0: the most a use may take (column 22).
inline std::uint8_t MonsterSkillMaxTargets(const sMonsterSkill& s) { return s.mValue22; }
// The influence the attack lays (column 24).
inline std::uint32_t MonsterSkillInfluence(const sMonsterSkill& s) { return s.mValue24; }
