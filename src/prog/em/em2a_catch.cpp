/*
 * Runs the characters' side of a spring trap's catch. Each character routine finds the trap
 * through the character's linked unit, lends the character the trap's data block, plays and steps
 * a motion from it, and puts the character's own block back before it returns. routine[1] of the
 * character counts the steps: the partner goes from the hurt through the caught motion to a held
 * loop, and stays there until the prompt's callback moves her to the freeing step. That callback
 * starts the player's freeing routine in the same call, so both motions begin together. A routine
 * whose trap is gone clears itself at once.
 */
#include "prog/em/em2a_catch.h"

#include <cmath>

#include "prog/em/em2a.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_link.h"
#include "prog/enemy/seam/em_item_port.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"
#include "prog/world/view/camera_view.h"

namespace {

constexpr float kPi = kMathPi;
enum : int { kBank = 34, kPlayerHurt = 1, kPartnerHurt = 7, kPartnerFreed = 8 };
enum : int { kVoiceCaught = 9, kVoiceCry = 14, kVoiceFreed = 17, kVoiceCallOut = 23 };
enum : uint8_t { kPlayerKindSecond = 2 };
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION, kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
constexpr uint32_t kMessageFlags = 0x2000051;
constexpr float kPromptRange2 = 9000000.0f;

// The camera while the player frees the partner.
CamBlock g_freeCamera{};

// The cast gives null both for an empty link and for a linked unit of another type, and the
// callers take either as the trap being gone.
Em2a* TrapOf(const EnemyBase* character) { return dynamic_cast<Em2a*>(character->linkedUnit.Get()); }

// One frame of the character's motion moved with the trap; a motion missing from the package counts as
// ended.
uint16_t HeldStep(Em2a* trap, EnemyBase* character) {
  uint16_t status = EmMoveWithLinked(character, 0.3f, 0.2f);
  // Without this bit the player's catch, which waits for EmEnded, would hold him for good when its
  // motion is missing.
  if (trap->otherMissing) status |= MOT_STATUS_AT_END;
  return status;
}

// Completes a view whose eye and target are already set: the distance and the matrix are worked
// out from them, so both must be written before this call.
void ViewFinish(CamBlock& c) {
  c.eye.w = c.target.w = 1.0f;
  c.up = Vec4{0.0f, -1.0f, 0.0f, 0.0f};
  c.distance = VecDistance(&c.eye, &c.target);
  c.fov = 55.0f;
  CamCalcViewMatrix(&c);
  CamSetOverride(&c);
}

void FreeCamera(const EnemyBase* player) {
  Vec4 eye, target;
  const Vec4 side{2500.0f, 0.0f, 0.0f, 1.0f}, ahead{0.0f, 1000.0f, 1000.0f, 1.0f};
  MtxApplyPoint(&player->world, &side, &eye);
  MtxApplyPoint(&player->world, &ahead, &target);
  // Added after the transform, so the eye rises along the world's y however the player's matrix is
  // tilted.
  eye.y += 2000.0f;
  g_freeCamera.eye = eye;
  g_freeCamera.target = target;
  ViewFinish(g_freeCamera);
}

// The prompt while the player is within 3000 of her, within 1000 in height, with a clear line between.
void OfferPrompt(EnemyBase* partner) {
  const EnemyBase* player = EmTypePlayer();
  // The flat distance is compared squared: 2900 gives 8,410,000 and passes, while exactly 3000
  // gives 9,000,000 and is refused.
  if (!player || EmFlatDist2(partner->position, player->position) >= kPromptRange2 ||
      std::fabs(partner->position.y - player->position.y) >= 1000.0f)
    return;
  // Both ends are raised by 200 so that the line does not run along the floor at their feet.
  if (!EmMainClear(EmRaised(player->position, 200.0f), EmRaised(partner->position, 200.0f))) return;
  ActionPromptAdd(g_ActionPrompts, EM2A_PROMPT_FREE, 0, Em2aFreePartnerPrompt, partner, 0, EM2A_PROMPT_KIND,
                  PROMPT_CALL, 1);
}

// Her call for help: message 172 above the message window's two size bytes.
void CallOut() {
  EmItemPort& items = EmItemPortGet();
  int width = 0, height = 0;
  items.MesCharSize(0, &width, &height);
  items.MesOpen(EM2A_MESSAGE_FREE_HER, 100, 327 - width - height, kMessageFlags, 0, 0, 4);
}

void Held(Em2a* trap, EnemyBase* partner) {
  EmPlayerPort& pl = EmPlayerPortGet();
  HeldStep(trap, partner);
  EmApplyDamageEx(partner, 3, 0, EM_DAMAGE_KEEP_ONE);
  OfferPrompt(partner);
  if (EmTimerRun(trap->voiceTimer)) {
    // Draws a new wait for each cry, 30 to 44 frames for a non-negative random number, so that the
    // cries do not fall into a fixed beat.
    trap->voiceTimer = static_cast<int16_t>(30 + EmTypeRand() % 15);
    pl.PartnerStopVoice();
    pl.PartnerPlayVoice(EM_TYPE_SOUND_CATEGORY, kVoiceCry);
  }
  // Comes after the cry's timer on purpose: it overwrites that timer with 150, which keeps the
  // next cry from cutting off the call for help.
  if (EmTimerRun(trap->messageTimer)) {
    trap->voiceTimer = 150;
    trap->messageTimer = 900;
    pl.PartnerPlayVoice(EM_TYPE_SOUND_CATEGORY, kVoiceCallOut);
    CallOut();
  }
}

}  // namespace

void Em2aCatchCamera(Em2a* u) {
  const EnemyBase* player = EmTypePlayer();
  // The view is laid out around the trap but turned with the player; without a player the trap's
  // own yaw stands in.
  const float yaw = player ? player->rotation.y : u->rotation.y;
  const Vec4 eye = EmYawFramePoint(u->position, yaw, -1200.0f, 1300.0f, -1000.0f);
  const Vec4 target = EmYawFramePoint(u->position, yaw, 0.0f, 500.0f, -300.0f);
  CamBlock& c = u->catchCamera;
  VecLerp(&g_SystemWork->camera.eye, &eye, &c.eye, 0.1f);
  VecLerp(&g_SystemWork->camera.target, &target, &c.target, 0.1f);
  ViewFinish(c);
}

void Em2aPlayerCaught(EnemyBase* player) {
  Em2a* u = TrapOf(player);
  EmPlayerPort& pl = EmPlayerPortGet();
  // Leaves before the data block is touched, so there is nothing to give back.
  if (!u) return pl.PlClearExtRoutine();
  player->dataBlock = u->dataBlock;
  if (player->routine[1] == 0) {
    // Only the motion depends on the player's kind; both motions use key table 16.
    const uint32_t motion = g_SystemWork->game.playerKind == kPlayerKindSecond ? 29 : 15;
    EmTypePlayOn(u, player, motion, 16, 5, kPlay1);
    EmTypeEffect(player, kBank, kPlayerHurt);
    EmApplyDamageEx(player, 300, 0, EM_DAMAGE_KEEP_ONE);
    EmHitSetTimer(&player->hitRecord, 0, 0);
    player->routine[1] = 1;
  }
  // The result is kept in a local so that his own block is back in place before the routine is
  // cleared.
  const bool ended = EmEnded(HeldStep(u, player));
  player->dataBlock = player->ownDataBlock;
  if (ended) pl.PlClearExtRoutine();
}

void Em2aPartnerCaught(EnemyBase* partner) {
  Em2a* u = TrapOf(partner);
  EmPlayerPort& pl = EmPlayerPortGet();
  if (!u) return pl.PartnerClearExtRoutine();
  StatFlagSet(EM2A_STAT_PARTNER_CAUGHT);
  partner->dataBlock = u->dataBlock;
  uint8_t& step = partner->routine[1];
  bool freed = false;
  // Steps 0, 2 and 4 start a motion and fall through, so it is stepped in the same call. Step 1
  // ends when its looping motion comes round, step 3 has no end of its own, and 4 is set from
  // outside by Em2aFreePartnerPrompt.
  switch (step) {
    case 0:
      EmTypePlayOn(u, partner, 25, EM_NO_KEYS, 5, kPlay5);
      EmTypeEffect(partner, kBank, kPartnerHurt);
      EmApplyDamageEx(partner, 300, 0, EM_DAMAGE_KEEP_ONE);
      EmHitSetTimer(&partner->hitRecord, 0, 2);
      step = 1;
      [[fallthrough]];
    case 1: {
      const uint16_t status = HeldStep(u, partner);
      // The position is a float, so frame 16 is caught by a window of 0.3 to either side and not
      // by an equality test.
      const float f = partner->motion.position;
      if (EmCycled(status)) {
        step = 2;
      } else if (f > 15.7f && f < 16.3f) {
        pl.PartnerStopVoice();
        pl.PartnerPlayVoice(EM_TYPE_SOUND_CATEGORY, kVoiceCaught);
      }
      break;
    }
    case 2:
      EmTypePlayOn(u, partner, 26, EM_NO_KEYS, 5, kPlay5);
      u->voiceTimer = 0;
      // The first call for help waits 300 frames; Held then sets 900 between the later ones.
      u->messageTimer = 300;
      step = 3;
      [[fallthrough]];
    case 3: Held(u, partner); break;
    case 4:
      EmTypePlayOn(u, partner, 27, EM_NO_KEYS, 5, kPlay1);
      pl.PartnerStopVoice();
      EmTypeEffect(partner, kBank, kPartnerFreed);
      step = 5;
      [[fallthrough]];
    default: {
      partner->hitRecord.timer = 2;
      // From here she is stepped by EmTypeStepOn and no longer by HeldStep, so the trap stops
      // carrying her. A missing motion counts as ended and frees her at once.
      freed = EmEnded(EmTypeStepOn(u, partner)) || u->otherMissing;
      const float f = partner->motion.position;
      if (f > 107.7f && f < 108.3f) EmTypeSound(partner, kVoiceFreed);
      if ((f > 23.7f && f < 24.3f) || (f > 58.7f && f < 59.3f)) EmTypeSound(partner, kVoiceCry);
      break;
    }
  }
  partner->dataBlock = partner->ownDataBlock;
  if (freed) pl.PartnerClearExtRoutine();
}

void Em2aFreePartnerPrompt(void* target, int32_t) {
  auto* partner = static_cast<EnemyBase*>(target);
  EnemyBase* player = EmTypePlayer();
  // The choice may arrive after the offer, so the partner and the player are checked again here.
  if (!partner || partner != g_PartnerUnit || !UnitIsLive(partner) || !player) return;
  Em2a* u = TrapOf(partner);
  // Only a trap in its partner catch with her in the held step is accepted. The first call sets
  // her step to 4, so a second one does nothing.
  if (!u || u->routine[1] != EM2A_CATCH_PARTNER || partner->routine[1] != 3) return;
  EmPlayerPortGet().PlSetExtRoutine(u, Em2aPlFreePartner);
  partner->hitRecord.timer = 10;
  player->hitRecord.timer = 10;
  partner->routine[1] = 4;
  u->routine[2] = 4;
}

void Em2aPlFreePartner(EnemyBase* player) {
  Em2a* u = TrapOf(player);
  EmPlayerPort& pl = EmPlayerPortGet();
  if (!u) return pl.PlClearExtRoutine();
  player->hitRecord.timer = 10;
  player->dataBlock = u->dataBlock;
  if (player->routine[1] == 0) {
    // The player faces a quarter turn from the trap's yaw: a trap at yaw 0 gives him pi / 2. His
    // place is then taken in that turned frame.
    const float yaw = MathWrapAngle(u->rotation.y + kPi / 2.0f);
    player->rotation.y = yaw;
    // The previous position is set as well, so that the jump is not taken for a movement of one
    // frame.
    player->position = player->prevPosition = EmYawFramePoint(u->position, yaw, 175.38f, 0.0f, -685.31f);
    // Body collision is off only around the jump. The first call leaves freeFrames at 1, the
    // second finds it above 0 and switches the body on again; a motion that ends in the first call
    // does so at once.
    player->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
    EmTypePlayOn(u, player, 28, EM_NO_KEYS, 3, kPlay1);
    u->freeFrames = 0;
    player->routine[1] = 1;
  }
  const bool ended = EmEnded(EmTypeStepOn(u, player)) || u->otherMissing;
  if (ended || u->freeFrames > 0) player->body.flags |= HIT_BODY_ON;
  else u->freeFrames = 1;
  player->dataBlock = player->ownDataBlock;
  if (ended) {
    pl.PlClearExtRoutine();
    EmHitSetTimer(&player->hitRecord, 0, 30);
  }
  FreeCamera(player);
}
