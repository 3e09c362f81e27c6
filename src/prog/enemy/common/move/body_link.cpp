/*
 * Plays an enemy's strike motion while a unit or prop joined to it does the actual striking. The
 * first frame sets off the joined attacker and then the motion. Later frames ask the attacker
 * whether it has hit, keep a hit in stateWord, and at the motion's end turn it into a cooldown
 * before the next action is chosen.
 */
#include "prog/enemy/common/move/body_link.h"

#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/common/em_common_body.h"
#include "prog/enemy/common/move/em_move_pursuit.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/sense/em_traits.h"
#include "prog/runtime/maths/random.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr float kNearReach2 = 1600.0f * 1600.0f;
enum : int32_t { kLinkTimerBase = 300, kLinkTimerSpread = 300 };
enum : uint8_t { kStyleRelease = 1 };

// Step 0: the link's attack and the body's motion (from frame 30 while the link strikes from the body).
void Start(EmCommon* u) {
  int start = 0;
  if (EnemyBase* mount = u->bodyLink2.Get()) {
    start = 30;
    // The partner's distance counts only if the joined unit reports her nearer and she exists. It
    // is a square, as is the limit it is compared with.
    const float d2 = EmTypePortGet().Em25PartnerNearer(mount) && g_PartnerUnit ? u->partnerDist2 : u->playerDist2;
    if (d2 < kNearReach2) {
      EmTypePortGet().Em25NearAttack(mount);
    } else {
      EmTypePortGet().Em25FarAttack(mount);
      // Gives 300 to 599 frames. Only the far attack starts this timer.
      u->linkTimer = static_cast<uint16_t>(kLinkTimerBase + MathRand() % kLinkTimerSpread);
    }
  } else {
    u->bodyLink2.Clear();  // a unit gone from its slot is no link
  }
  if (ModelObject* prop = u->bodyLink.object.Get()) {
    if (u->familyStyle == kStyleRelease) {
      EmObjectPortGet().ObjEnemyPropRelease(prop);
    } else {
      start = 30;
      EmObjectPortGet().ObjEnemyPropSetState(prop, (u->aiFlags & EM_AI_PARTNER_TARGET) ? 1 : 0);
    }
  }
  EmMoveMotion(u, 0xa38, 0, 10, MOT_PLAY_ROOT_MOTION, start);
  u->stateWord = 0;  // the link's blow landed
  u->stateTimer = 120;
  u->DropHeldObject();
  if (EnemyBase* guard = u->em60Object.Get()) EmObjemPortGet().Em60Launch(guard, nullptr, 20.0f);
  u->em60Object.Clear();
  u->routine[2] = 1;
}

bool LinkHit(EmCommon* u) {
  if (ModelObject* prop = u->bodyLink.object.Get(); prop && EmObjectPortGet().ObjEnemyPropFlagB(prop)) return true;
  EnemyBase* mount = u->bodyLink2.Get();
  return mount && EmTypePortGet().Em25AttackHit(mount);
}

}  // namespace

void EmMoveBodyLinkStrike(EnemyBase* base) {
  auto* u = static_cast<EmCommon*>(base);
  if (u->routine[2] == 0) {
    Start(u);
  } else {
    // Asked before the motion advances, so a hit reported on the last frame still counts.
    // stateWord is not cleared again, so one hit is enough; without one attackCooldown stays as it
    // was.
    if (LinkHit(u)) u->stateWord = 1;
    if (EmMotionEnded(MotUpdate(u))) {
      if (u->stateWord) {
        const uint8_t rank = EmRank();
        u->attackCooldown = rank < 2 ? 90 : rank < 4 ? 45 : 15;
      }
      EmChooseAction(u);
    }
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}
