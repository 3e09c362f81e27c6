/*
 * Offers close-combat and talk prompts on an enemy and carries out the one the player picks. The
 * prompt functions test health, player kind, distance, facing, height and clear lines, then queue
 * an action prompt with the enemy as its target. The callback checks that target again, then puts
 * the player into a routine, writes the enemy's damage sub-state, or does both. It then starts hit
 * timers on player and partner. Talking ends in a greeting move or a shop request.
 */
#include "prog/enemy/family/finish/em_finish.h"

#include <cmath>

#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/seam/em_blocks.h"
#include "prog/enemy/seam/em_item_port.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/family/sense/em_crowd.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/family/sense/em_traits.h"
#include "prog/enemy/family/victims.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"

namespace {

constexpr float kDeg45 = 0.7853982f, kDeg60 = 1.0471976f;
enum : uint8_t { kKindPartner = 1, kKindKnight = 2, kKindWrestler = 3, kKindKicker = 4, kKindFighter = 5 };
// EM_PLACE_HELD_5 is the same bit of placeFlags, 0x40000000, so that held flag also turns
// finishers into kicks.
enum : uint32_t { kPlaceKickOnly = 0x40000000, kPlaceAlert = 0x80 };
enum : uint8_t { kDamageSuplex = 21, kDamageKneeFour = 20, kDamageKnee = 16, kMoveGreeting = 70 };
enum : uint16_t { kRoomShopA = 0x20F, kRoomShopB = 0x301, kRoomShopC = 0x305 };

uint8_t PlayerKind() { return g_SystemWork->game.playerKind; }
// The queued prompt holds a bare pointer, so the member must still be live and in the enemy pool;
// otherwise this gives null and the callback does nothing.
EmCommon* Target(void* t) {
  auto* u = static_cast<EmCommon*>(t);
  return u && UnitIsLive(u) && g_EnemyPool.Holds(u) ? u : nullptr;
}

// The player faces the member within the half-angle.
bool Faced(const EmCommon* u, float halfAngle) {
  const ModelObject* p = g_PlayerUnit;
  return p && std::fabs(MathYawDelta(&p->position, &u->position, p->rotation.y)) <= halfAngle;
}

bool NoFinisherVariant(const EmCommon* u) { return u->variant == 2 || EmArmoured(u) || u->variant == 22; }

void Prompt(EmCommon* u, int label, ActionPromptCallback callback) {
  ActionPromptAdd(g_ActionPrompts, label, EM_PROMPT_BUCKET, callback, u, PROMPT_WEAPON_OK, 1, PROMPT_CALL, 0);
}

// The player's hit timer, and the partner's while her record is inactive.
void Hold(int frames) {
  if (EmHitRecord* p = PlayerHitRecord()) EmHitSetTimer(p, 0, frames);
  if (EmHitRecord* h = PartnerHitRecord(); h && !EmHitIsActive(h)) EmHitSetTimer(h, 0, frames);
}

void Install(EmCommon* u, EmRoutine routine, uint8_t argument) {
  EmPlayerPortGet().PlSetExtRoutine(u, routine);
  // Written after the install, so the argument stands whatever the install leaves in the routine
  // bytes.
  if (g_PlayerUnit) g_PlayerUnit->routine[3] = argument;
}

// Steps 2 and 3 are zeroed so that the sub-state starts from its beginning.
void SetDamage(EmCommon* u, uint8_t sub) {
  u->routine[0] = EM_ROUTINE_DAMAGE, u->routine[1] = sub, u->routine[2] = u->routine[3] = 0;
  EmHitSetTimer(&u->hitRecord, 0, 30);
}

}  // namespace

void EmCommonFinisherPrompt(EmCommon* u) {
  const ModelObject* p = g_PlayerUnit;
  const uint8_t kind = PlayerKind();
  if (!p || u->hp <= 0 || kind == kKindPartner || NoFinisherVariant(u)) return;
  // Compared as squares, which saves a root: at 1800 units playerDist2 is 3,240,000, under kind
  // 4's 4,000,000 but over the 2,250,000 of the others.
  const float reach = kind == kKindKicker ? 2000.0f : 1500.0f;
  if (u->playerDist2 > reach * reach || !Faced(u, kDeg60) || std::fabs(p->position.y - u->position.y) > 700.0f) return;
  const float eye = kind == kKindWrestler ? 500.0f : 1500.0f;
  if (!EmMainClearAbove(u, p, eye) || (kind == kKindWrestler && !EmWallsClearAbove(u, p, eye))) return;
  const bool kickOnly = u->placeFlags & kPlaceKickOnly;
  switch (kind) {
    case kKindKnight: Prompt(u, kickOnly ? EM_PROMPT_KICK_K2 : EM_PROMPT_FINISH_K2, kickOnly ? EmCommonStartKick : EmCommonStartFinisher); break;
    case kKindWrestler: {
      const bool kick = kickOnly || EmHasMountOrProp(u) || (u->placeFlags & kPlaceAlert);
      Prompt(u, kick ? EM_PROMPT_KICK : EM_PROMPT_FINISH_K3, kick ? EmCommonStartKick : EmCommonStartFinisher);
      break;
    }
    // Both start callbacks install PlRoutineKick with argument 0 for kind 4, so the kick-only flag
    // needs no test here.
    case kKindKicker: Prompt(u, EM_PROMPT_KICK, EmCommonStartFinisher); break;
    case kKindFighter: Prompt(u, kickOnly ? EM_PROMPT_KICK_K5 : EM_PROMPT_FINISH_K5, kickOnly ? EmCommonStartKick : EmCommonStartFinisher); break;
    // The label is the same either way; the callback makes the difference, passing PlRoutineKickB
    // argument 1 for the plain kick and 0 for the finisher.
    default: Prompt(u, EM_PROMPT_KICK, kickOnly ? EmCommonStartKick : EmCommonStartFinisher); break;
  }
}

void EmCommonKneePrompt(EmCommon* u) {
  const ModelObject* p = g_PlayerUnit;
  const uint8_t kind = PlayerKind();
  // A member of familyStyle 0 offers the knee to kind 4 alone. Walls must be clear for every kind
  // here, where the finisher asks that of kind 3 only.
  if (!p || u->hp <= 0 || kind == kKindPartner || u->playerDist2 > 1000.0f * 1000.0f || !Faced(u, kDeg60) ||
      NoFinisherVariant(u) || (kind != kKindKicker && u->familyStyle == 0) ||
      std::fabs(p->position.y - u->position.y) > 700.0f || !EmMainClearAbove(u, p, 1500.0f) ||
      !EmWallsClearAbove(u, p, 1500.0f))
    return;
  Prompt(u, kind == kKindKicker ? EM_PROMPT_KNEE_K4 : EM_PROMPT_KNEE, EmCommonStartKnee);
}

void EmCommonStartFinisher(void* target, int32_t) {
  EmCommon* u = Target(target);
  if (!u) return;
  switch (PlayerKind()) {
    // Kind 3 installs no player routine; the member's sub-state alone starts the move.
    case kKindWrestler: SetDamage(u, kDamageSuplex); break;
    case kKindKicker: Install(u, PlRoutineKick, 0); break;
    case kKindFighter: Install(u, PlRoutineCombo, 0); break;
    default: Install(u, PlRoutineKickB, 0); break;
  }
  Hold(30);
}

void EmCommonStartKick(void* target, int32_t) {
  EmCommon* u = Target(target);
  if (!u) return;
  if (PlayerKind() == kKindKicker)
    Install(u, PlRoutineKick, 0);
  else
    Install(u, PlRoutineKickB, 1);
  Hold(30);
}

void EmCommonStartKnee(void* target, int32_t) {
  EmCommon* u = Target(target);
  // Tested before SetDamage, which starts a timer on this same record.
  if (!u || EmHitIsActive(&u->hitRecord)) return;
  const bool kicker = PlayerKind() == kKindKicker;
  SetDamage(u, kicker ? kDamageKneeFour : kDamageKnee);
  Install(u, kicker ? PlRoutineKnee : PlRoutineKneeB, 0);
  Hold(30);
}

void EmCommonCheckMerchant(EmCommon* u) {
  const ModelObject* p = g_PlayerUnit;
  if (u->variant != 6 || u->hp <= 0 || !p || !Faced(u, kDeg45)) return;
  const Vec4 q = EmToFrame(p, u->position);
  const uint16_t room = EmRoom();
  const bool openRoom = room == kRoomShopA || room == kRoomShopB || room == kRoomShopC;
  if (openRoom) {
    // In these rooms being within 1500 units is enough, or else standing in a box 3000 deep. A
    // member 2000 straight ahead passes here, but elsewhere fails the 1500 depth limit.
    if (u->playerDist2 > 1500.0f * 1500.0f && (q.z < 0.0f || q.z > 3000.0f || q.x < -700.0f || q.x > 700.0f)) return;
  } else if (q.z < 0.0f || q.z > 1500.0f || q.x < -700.0f || q.x > 700.0f) {
    return;
  }
  if (q.y < -700.0f || q.y > 700.0f) return;
  if (EmForEachMember(u, true, [&](EmCommon* m) { return EmDist2(m->position, u->position) <= 10000.0f * 10000.0f; }))
    return;
  ActionPromptAdd(g_ActionPrompts, EM_PROMPT_TALK, EM_PROMPT_BUCKET_MERCHANT, EmCommonTalk, u, 0, 1, PROMPT_CALL, 0);
}

void EmCommonTalk(void* target, int32_t) {
  EmCommon* u = Target(target);
  if (!u) return;
  const uint16_t room = EmRoom();
  // In rooms A and C the shop opens at once. Elsewhere, room B included, the first talk plays the
  // greeting and sets talkDone, so the next one reaches the shop.
  if (room == kRoomShopA || room == kRoomShopC || u->talkDone) {
    Hold(30);
    EmItemPortGet().SsRequest(EM_SS_REQUEST_SHOP, 0);
    return;
  }
  Hold(120);
  u->routine[0] = EM_ROUTINE_NORMAL, u->routine[1] = kMoveGreeting, u->routine[2] = u->routine[3] = 0;
  u->talkDone = 1;
}
