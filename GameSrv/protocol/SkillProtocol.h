#pragma once
// NM_SKILL (category 8): every protocol number of the category, and the skill list and learning records. The
// records of skill uses, influences, monster attacks and the monster form are in the headers beside this one.
#include <cstdint>

#include "GameSrv/data/ObjectKey.h"
#include "GameSrv/protocol/ClientProtocol.h"

// The NM_SKILL protocol numbers, each once and in order: the enum and its check that no two rows share a
// number are made from this list (comments inside it must be block comments).
#define NYRA_NM_SKILL(X)                                                                                               \
    X(NM_SKILL_HAVE_LIST, 0) /* the learned skills: u8 n, n x SkillHaveEntry */                                        \
    X(NM_SKILL_INFLUENCE_LIST, 1) /* own influences without a guard: u8 n, n x InfluenceListEntry */                   \
    X(NM_SKILL_INFLUENCE_GUARD_LIST, 2) /* own influences with a guard: u8 n, n x InfluenceGuardListEntry */           \
    X(NM_SKILL_INFLUENCE_SIGHT_LIST, 3) /* a seen player's running influences */                                       \
    X(NM_SKILL_OBJECT_REQ, 5) /* MsgSkillObjectRequest: a normal attack (index up to 99) or an instant skill */        \
    X(NM_SKILL_OBJECT_ACK, 6) /* MsgSkillRequestReply */                                                               \
    X(NM_SKILL_FORM_ATTACK_REQ, 7) /* MsgSkillObjectRequest: attack number, -, tag, target, x, y */                    \
    X(NM_SKILL_FORM_ATTACK_ACK, 8) /* MsgSkillRequestReply with the attack number */                                   \
    X(NM_SKILL_OBJECT_USED, 9) /* MsgSkillObjectUsed, to the others in sight */                                        \
    X(NM_SKILL_MONSTER_ATTACK, 10) /* MsgMonsterAttack, an attack without a cast */                                    \
    X(NM_SKILL_MAP_CHANGE_REQ, 11) /* MsgSkillItemMoveRequest: to the stage position of a map-change item's skill */   \
    X(NM_SKILL_MAP_CHANGE_ACK, 12) /* MsgSkillRequestReply */                                                          \
    X(NM_SKILL_MAP_CHANGE_USED, 13) /* MsgSkillObjectUsed, to the others in sight */                                   \
    X(NM_SKILL_VEHICLE_REQ, 14) /* MsgSkillItemMoveRequest: mount the vehicle of an item */                            \
    X(NM_SKILL_VEHICLE_ACK, 15) /* MsgSkillRequestReply */                                                             \
    X(NM_SKILL_VEHICLE_USED, 16) /* MsgSkillObjectUsed, to the others in sight */                                      \
    X(NM_SKILL_BLINK_REQ, 17) /* MsgSkillBlinkRequest */                                                               \
    X(NM_SKILL_BLINK_ACK, 18) /* MsgSkillBlinkReply */                                                                 \
    X(NM_SKILL_BLINK_USED, 19) /* MsgSkillBlinkUsed, to the others in sight */                                         \
    X(NM_SKILL_NONSTOP_REQ, 20) /* MsgSkillObjectRequest: an influence laid at once */                                 \
    /* MsgSkillNonStopReply + n x SkillNonStopEntry; a refusal is MsgSkillNonStopRefusal */                            \
    X(NM_SKILL_NONSTOP_ACK, 21)                                                                                        \
    X(NM_SKILL_NONSTOP_NOTICE, 22) /* MsgSkillNonStopNotice, to each affected player */                                \
    X(NM_SKILL_NONSTOP_USED, 23) /* MsgSkillNonStopUsed, to the others in sight */                                     \
    X(NM_SKILL_FORM_NONSTOP_REQ, 24) /* MsgSkillObjectRequest */                                                       \
    X(NM_SKILL_FORM_NONSTOP_ACK, 25) /* MsgSkillNonStopReply + n x SkillNonStopEntry, or MsgSkillNonStopRefusal */     \
    X(NM_SKILL_FORM_NONSTOP_NOTICE, 26) /* MsgSkillNonStopNotice, to each affected player */                           \
    X(NM_SKILL_FORM_NONSTOP_USED, 27) /* MsgSkillNonStopUsed, to the others in sight */                                \
    X(NM_SKILL_CAST_REQ, 28) /* MsgSkillObjectRequest: a casting skill */                                              \
    X(NM_SKILL_CAST_ACK, 29) /* MsgSkillRequestReply */                                                                \
    X(NM_SKILL_FORM_CAST_REQ, 30) /* MsgSkillObjectRequest: an attack that is cast */                                  \
    X(NM_SKILL_FORM_CAST_ACK, 31)                                                                                      \
    X(NM_SKILL_CAST_USED, 32) /* MsgSkillObjectUsed, to the others in sight */                                         \
    X(NM_SKILL_MONSTER_ATTACK_CAST, 33) /* MsgMonsterAttack, an attack that starts with a cast */                      \
    X(NM_SKILL_USE_END, 34) /* MsgSkillUseEnd (with a reason) or MsgSkillUseUnique (a channel ran out) */              \
    X(NM_SKILL_CAST, 35) /* MsgSkillCast: the cast is over and paid, to everyone in sight */                           \
    X(NM_SKILL_POINT_REQ, 36) /* MsgSkillPointRequest: an instant skill on a ground point */                           \
    X(NM_SKILL_POINT_ACK, 37) /* MsgSkillRequestReply */                                                               \
    X(NM_SKILL_FORM_POINT_REQ, 38) /* MsgSkillPointRequest: attack number, -, tag, point, x, y */                      \
    X(NM_SKILL_FORM_POINT_ACK, 39) /* MsgSkillRequestReply */                                                          \
    X(NM_SKILL_FORM_POINT_USED, 40) /* MsgSkillPointUsed, to the others in sight */                                    \
    X(NM_SKILL_POINT_USED, 41) /* MsgSkillPointUsed, to the others in sight */                                         \
    X(NM_SKILL_MONSTER_POSITION_ATTACK, 42) /* MsgMonsterPositionAttack, a ground attack without a cast */             \
    X(NM_SKILL_POINT_CAST_REQ, 43) /* MsgSkillPointRequest: a casting skill on a ground point */                       \
    X(NM_SKILL_POINT_CAST_ACK, 44) /* MsgSkillRequestReply */                                                          \
    X(NM_SKILL_FORM_POINT_CAST_REQ, 45)                                                                                \
    X(NM_SKILL_FORM_POINT_CAST_ACK, 46)                                                                                \
    X(NM_SKILL_POINT_CAST_USED, 47) /* MsgSkillPointUsed, to the others in sight */                                    \
    X(NM_SKILL_FORM_POINT_CAST_USED, 48)                                                                               \
    /* MsgMonsterPositionAttack, a ground attack that starts with a cast */                                            \
    X(NM_SKILL_MONSTER_POSITION_ATTACK_CAST, 49)                                                                       \
    X(NM_SKILL_POINT_CAST, 50) /* MsgSkillCast for a skill on a ground point */                                        \
    X(NM_SKILL_CAST_CANCEL_REQ, 51) /* the caster's client cancels its cast */                                         \
    X(NM_SKILL_CAST_CANCEL_ACK, 52) /* MsgSkillUseUnique, to the caster */                                             \
    X(NM_SKILL_CAST_CANCELLED, 53) /* MsgSkillUseUnique, to the others in sight */                                     \
    X(NM_SKILL_WHERE, 54) /* MsgSkillWhere: the server's caster (and target), to the caster */                         \
    X(NM_SKILL_DAMAGE, 55) /* SkillDamageHead + n x (SkillDamageEntry + hits x SkillDamageHit), attacker side */       \
    X(NM_SKILL_DAMAGE_TARGET, 56) /* the same, each target's hits only to itself and its party */                      \
    X(NM_SKILL_DAMAGE_AROUND, 57) /* SkillUseResultHead + n x target key */                                            \
    X(NM_SKILL_DAMAGE_CHANNEL, 58) /* SkillChannelDamageHead + n x target key */                                       \
    X(NM_SKILL_HEAL, 59) /* SkillUseResultHead + n x SkillHealEntry, attacker side */                                  \
    X(NM_SKILL_HEAL_TARGET, 60) /* the same, other targets' amounts 0 */                                               \
    X(NM_SKILL_HEAL_AROUND, 61) /* SkillUseResultHead + n x target key */                                              \
    X(NM_SKILL_USE_APPLY, 62) /* SkillUseResultHead + n x SkillUseApplyEntry */                                        \
    X(NM_SKILL_HP_NOTICE, 63) /* MsgSkillHPNotice */                                                                   \
    X(NM_SKILL_DIE_NOTICE, 64) /* MsgSkillDieNotice */                                                                 \
    X(NM_SKILL_DEL_TARGET, 65) /* SkillDelTargetHead + n x SkillUseApplyEntry (0 dropped, 1 resisted) */               \
    X(NM_SKILL_INFLUENCE_ADD, 66)                                                                                      \
    /* u16 n, n x InfluenceApplyEntry: the influences a use or a totem's pulse laid */                                 \
    X(NM_SKILL_INFLUENCE_ADD_LIST, 67)                                                                                 \
    X(NM_SKILL_INFLUENCE_DELETE, 68) /* request: end one of one's own influences */                                    \
    X(NM_SKILL_INFLUENCE_END, 70)                                                                                      \
    X(NM_SKILL_AURA_OFF, 71) /* request: turn an aura off */                                                           \
    X(NM_SKILL_INFLUENCE_HP, 72) /* over-time HP change, to the bearer's side */                                       \
    X(NM_SKILL_INFLUENCE_MP, 73)                                                                                       \
    X(NM_SKILL_INFLUENCE_HP_AROUND, 74)                                                                                \
    X(NM_SKILL_INFLUENCE_MP_AROUND, 75)                                                                                \
    X(NM_SKILL_ACT_INFLUENCE, 76) /* an action-triggered influence fired */                                            \
    X(NM_SKILL_INFLUENCE_CASTER_HP, 77) /* caster's or one-shot HP change, to the caster's and bearer's sides */       \
    X(NM_SKILL_INFLUENCE_CASTER_MP, 78)                                                                                \
    X(NM_SKILL_INFLUENCE_CASTER_HP_AROUND, 79)                                                                         \
    X(NM_SKILL_INFLUENCE_CASTER_MP_AROUND, 80)                                                                         \
    /* request: a dead player accepts the revival a skill offered; to a dead player: u32 caster id (the offer) */      \
    X(NM_SKILL_REVIVAL, 81)                                                                                            \
    X(NM_SKILL_FORM_COOL_TIMES, 83) /* MsgMonsterFormCoolTimes */                                                      \
    X(NM_SKILL_ADD_REQ, 84) /* MsgSkillAdd: learn a skill's step */                                                    \
    X(NM_SKILL_ADD_ACK, 85) /* MsgSkillAdded: the step is learned and saved */                                         \
    X(NM_SKILL_ADD_FAIL, 86) /* u32 code (eSkillLearnCode) */                                                          \
    X(NM_SKILL_GUARD_LEFT, 87) /* MsgGuardLeft: a guard soaked a hit and still stands, to its bearer */                \
    X(NM_SKILL_PUSH, 88) /* an object pushed, pulled or knocked back to a point */                                     \
    X(NM_SKILL_PAID_MOVE_REQ, 89) /* MsgSkillItemMoveRequest: to a point the player chose, by a cash item */           \
    X(NM_SKILL_PAID_MOVE_ACK, 90) /* MsgSkillRequestReply */                                                           \
    X(NM_SKILL_PAID_MOVE_USED, 91) /* MsgSkillObjectUsed, to the others in sight */                                    \
    X(NM_SKILL_COOL_TIMES_RESET, 92) /* MsgSkillCoolTimesReset: the user's other skills are ready, to him */           \
    X(NM_SKILL_RUSH_REQ, 93) /* MsgSkillObjectRequest: run to the target */                                            \
    X(NM_SKILL_RUSH_ACK, 94) /* MsgSkillRushReply */                                                                   \
    X(NM_SKILL_RUSH_USED, 95) /* MsgSkillRushUsed, to the others in sight */                                           \
    X(NM_SKILL_RUSH_AFTER_REQ, 96) /* MsgSkillObjectRequest: the skill a rush left pending */                          \
    X(NM_SKILL_RUSH_AFTER_ACK, 97) /* MsgSkillRequestReply */                                                          \
    X(NM_SKILL_RUSH_AFTER_USED, 98) /* MsgSkillObjectUsed, to the others in sight */                                   \
    X(NM_SKILL_APPEAR_REQ, 99) /* MsgSkillObjectRequest: appear beside the target */                                   \
    X(NM_SKILL_APPEAR_ACK, 100) /* MsgSkillRushReply */                                                                \
    X(NM_SKILL_APPEAR_USED, 101) /* MsgSkillRushUsed, to the others in sight */                                        \
    X(NM_SKILL_CHANNEL_CANCEL_REQ, 102)                                                                                \
    X(NM_SKILL_CHANNEL_CANCEL_ACK, 103)                                                                                \
    X(NM_SKILL_CHANNEL_CANCELLED, 104)
NYRA_PROTOCOL_ENUM(eSkillProtocol, NYRA_NM_SKILL);

#pragma pack(push, 1)
// NM_SKILL 88 and NM_PLAYEREXT 18: the key of the pushed character or monster and the point it is pushed, pulled
// or knocked back to.
struct MsgObjectPush
{
    MsgHead head;
    ObjectKey key;
    float x;
    float y;
};
static_assert(sizeof(MsgObjectPush) == 15);

// NM_SKILL 84: the skill and the step to learn.
struct MsgSkillAdd
{
    MsgHead head;
    std::uint32_t skillIdx;
    std::uint8_t step;
};
static_assert(sizeof(MsgSkillAdd) == 7);

// NM_SKILL 85: the learned skill and the step byte of its save (0 for a new skill).
struct MsgSkillAdded
{
    MsgHead head;
    std::uint32_t skillIdx;
    std::uint8_t level;
};
static_assert(sizeof(MsgSkillAdded) == 7);

// NM_SKILL 0: one learned skill with the cool time it has left.
struct SkillHaveEntry
{
    std::uint32_t skillIdx;
    std::uint8_t step;
    std::uint32_t remainingMs;
};
static_assert(sizeof(SkillHaveEntry) == 9);
#pragma pack(pop)
