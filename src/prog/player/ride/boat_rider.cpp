// The lake boat's riders: the player's rider routine (normal sub-state 15, through PlCharacterHook)
// with its nineteen steps, the hand harpoon, the landing prompt, and the partner's seat.
#include <cmath>

#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/player/base/pl_effects.h"
#include "prog/player/base/pl_flags.h"
#include "prog/player/base/player_base.h"
#include "prog/player/body/pl_body.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/player/partner/partner_base.h"
#include "prog/player/ride/lake_boat.h"
#include "prog/player/seam/pl_effect_port.h"
#include "prog/player/seam/pl_menu_port.h"
#include "prog/player/seam/pl_object_port.h"
#include "prog/player/weapon/pl_aim.h"
#include "prog/player/weapon/pl_weapon.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/input/vibration.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/data/read.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"
#include "prog/world/view/camera_view.h"

namespace {

// Runs the player and the partner while they are on the lake boat, one step per frame.
// BoatRideHook puts the boat's data block in place, calls the function for the step in routine[2]
// and restores the rider's own block. Steps hand over with ToStep and share the stateWork words,
// each giving them its own meaning. Within a step the motion is generally advanced and the rider
// placed before BoatView is called. The landing prompt's callback starts the way out, and Land
// releases the hook. The partner's routines get the same block swap from PartnerBoatRoutine.
constexpr float kPi = 3.14159265f;
// An eighth of 255, so a held turn goes from the centre to full lean in 8 frames.
constexpr float kSteerStep = 31.875f;
// The step is about 2.8 degrees and the limit 22.5, so the aim also reaches its limit in 8 frames
// of a held button.
constexpr float kAimStep = kPi / 64.0f, kAimLimit = kPi / 8.0f;
constexpr int kAxisDeadZone = 15;
constexpr int kBank = 15;
constexpr uint32_t kGroupPlayer = 52, kGroupMarker = 54, kGroupBoat = 53;
enum : uint32_t { kStatRiding = 74, kStatAiming = 72, kStatInWater = 73, kStatWaterView = 75, kStatHideRope = 76,
                  kStatSplash = 43 };
enum : int { kPromptLand = 36, kPromptSwim = 17, kPromptKind = 5, kPromptBucket = 2 };
enum : uint16_t { kRoomLandA = 0x10b, kRoomLandB = 0x11b };
// Used when the harpoon is created for the hand and again as its starting point when thrown, so
// the throw begins where the harpoon was held.
const Vec4 kHarpoonOffset{-70.0f, -30.0f, -500.0f, 1.0f};

// Null when no ride unit is set or when it is some other kind of unit.
LakeBoat* Boat(PlayerBase* p) { return dynamic_cast<LakeBoat*>(p->rideUnit.Get()); }
EnemyBase* Creature(const LakeBoat* b) { return b->monster.Get(); }
// Gives 0 without a creature, so callers can test bits with no null check.
uint32_t CreatureFlags(const LakeBoat* b) {
  const EnemyBase* m = Creature(b);
  return m ? m->placeFlags : 0;
}
uint8_t& Step(PlayerBase* p) { return p->routine[2]; }
uint8_t& SubStep(PlayerBase* p) { return p->routine[3]; }
// A sub of 0 makes the next hook call the first frame of the step; Throw passes 2 or 4 to enter
// Ready partway.
void ToStep(PlayerBase* p, uint8_t step, uint8_t sub = 0) { p->routine[2] = step, p->routine[3] = sub; }
// ToStep does not clear these words, so a step that counts in them sets them itself. Words 3 and 4
// also drive the water view, and 8 to 11 carry the landing pose.
int32_t& Word(PlayerBase* p, int n) { return p->stateWork[n]; }

void Play(LakeBoat* b, PlayerBase* p, uint32_t slot, uint32_t blend, uint32_t flags) {
  UnitPackPlay(&b->pack, p, nullptr, slot, 0, blend, flags, 0);
}
uint32_t Cue(ModelObject* at, int cue, int subBank) { return SndSeRequest(8, cue, &at->position.x, subBank, 0, nullptr); }
void Glue(LakeBoat* b, PlayerBase* p) {
  RideGlue(p, b, &p->layerMotion);
  PlSmoothStep(&p->twistSource.twist, p->aimYaw, 0.4f);
}

// The rider keeps the blend and start frames as bytes while RideLeanBlend updates 32-bit values,
// hence the copies out and back. Steps preset idleBlendFrames on entry to set the length of the
// blend.
void Lean(LakeBoat* b, PlayerBase* p, uint32_t a, uint32_t pos, uint32_t neg) {
  int32_t blend = p->idleBlendFrames, frame = p->idleStartFrame;
  RideLeanBlend(&b->pack, p, &p->layerMotion, a, pos, neg, p->rideSteer, &blend, &frame);
  p->idleBlendFrames = static_cast<uint8_t>(blend);
  p->idleStartFrame = static_cast<uint8_t>(frame);
}

// ---- Inputs --------------------------------------------------------------------------------------------

void SteerInput(LakeBoat* b, PlayerBase* p) {
  const uint64_t on = g_PadWork.ON;
  if (on & PL_PAD_TURN_UP) p->rideSteer = std::fmin(p->rideSteer + kSteerStep, 255.0f);
  if (on & PL_PAD_TURN_DOWN) p->rideSteer = std::fmax(p->rideSteer - kSteerStep, -255.0f);
  // With the turns released the lean loses a tenth per frame: 255, 229.5, 206.55.
  if (!(on & PL_PAD_TURNS)) p->rideSteer *= 0.9f;
  // Fades whatever yaw was left from aiming, so that the twist applied by Glue unwinds while
  // steering.
  p->aimYaw *= 0.9f;
  if (on & PL_PAD_FORWARD) b->driveBits |= BOAT_DRIVE_FORWARD;
  if (on & PL_PAD_BACK) b->driveBits |= BOAT_DRIVE_BACK;
  if (on & PL_PAD_TURN_UP) b->driveBits |= BOAT_DRIVE_TURN_A;
  if (on & PL_PAD_TURN_DOWN) b->driveBits |= BOAT_DRIVE_TURN_B;
}

void AimInput(LakeBoat* b, PlayerBase* p) {
  const bool inverted = g_OptionWork->optionBits & PL_OPTION_INVERT_PITCH;
  const int vertical = g_PadWork.STICK_Y, horizontal = g_PadWork.STICK_X;
  const uint64_t on = g_PadWork.ON;
  float dv = 0.0f;
  if (vertical > kAxisDeadZone || vertical < -kAxisDeadZone)
    dv = static_cast<float>(vertical) / 72.0f * kSteerStep;
  else
    dv = ((on & PL_PAD_FORWARD) ? kSteerStep : 0.0f) - ((on & PL_PAD_BACK) ? kSteerStep : 0.0f);
  if (inverted) dv = -dv;
  p->rideSteer = std::fmax(-255.0f, std::fmin(255.0f, p->rideSteer + dv));
  float dh = 0.0f;
  if (horizontal > kAxisDeadZone || horizontal < -kAxisDeadZone)
    dh = -static_cast<float>(horizontal) / 72.0f * kAimStep;
  else
    dh = ((on & PL_PAD_TURN_UP) ? kAimStep : 0.0f) - ((on & PL_PAD_TURN_DOWN) ? kAimStep : 0.0f);
  const float next = p->aimYaw + dh;
  // Past the limit the aim stops and the boat turns by the whole input step, so aiming can sweep
  // all round. From 22 degrees, a full step leaves aimYaw at 22.5 and turns the boat by about 2.8.
  if (next > kAimLimit || next < -kAimLimit) {
    p->aimYaw = std::fmax(-kAimLimit, std::fmin(kAimLimit, next));
    b->rotation.y = MathWrapAngle(b->rotation.y + dh);
  } else {
    p->aimYaw = next;
  }
}

// ---- The creature-side marker and the landing prompt ---------------------------------------------------

void Marker(LakeBoat* b, PlayerBase* p) {
  const EnemyBase* m = Creature(b);
  const uint32_t f = CreatureFlags(b);
  if (m && (f & CREATURE_BOAT_STEP) && (f & CREATURE_PUSH_AWAY)) {
    // With a limit of pi this is the whole yaw difference to the creature, not a partial turn.
    const float turn = MathYawStepTo(&p->position, &m->position, p->rotation.y, kPi);
    if (std::fabs(turn) > kPi / 8.0f) {
      const uint8_t side = turn < 0.0f ? 1 : 2;
      // markerSide remembers which marker is showing, so a new one is spawned on a change of side
      // or after a clear, not on every frame.
      if (side != b->markerSide) {
        PlKillEffectGroup(p, kGroupMarker);
        PlEffectPortGet().EffSpawn(nullptr, 254, &p->position, nullptr, kBank, side == 1 ? 31 : 30, 0, kGroupMarker, p,
                                   nullptr);
        b->markerSide = side;
      }
      return;
    }
  }
  PlKillEffectGroup(p, kGroupMarker);
  b->markerSide = 0;
}

// cx and cz are the centre of the area that offers the prompt; the other four are the pose that
// boat and rider take for the landing.
struct LandingZone {
  float cx, cz, x, y, z, yaw;
};
const LandingZone kZones[2] = {{-48000.0f, 22350.0f, -48810.0f, -1300.0f, 24780.0f, 1.466677f},
                               {124900.0f, 148110.0f, 127560.0f, -1300.0f, 149100.0f, 3.089821f}};

// The pose goes into words 8 to 11 as floats because Land reads it there on its first frame. The
// zone is checked since it indexes kZones.
void LandCallback(void* target, int32_t zone) {
  auto* b = static_cast<LakeBoat*>(target);
  PlayerBase* p = PlPlayer();
  if (!b || !p || zone < 0 || zone > 1) return;
  const LandingZone& z = kZones[zone];
  PlWordSetFloat(p, 8, z.yaw);
  PlWordSetFloat(p, 9, z.x);
  PlWordSetFloat(p, 10, z.y);
  PlWordSetFloat(p, 11, z.z);
  ToStep(p, BOAT_STEP_LAND);
  b->routine[0] = 1, b->routine[1] = BOAT_MOORED, b->routine[2] = b->routine[3] = 0;
  b->targetFlags &= ~BOAT_RIDDEN;
  b->StopEngine();
  if (g_PartnerUnit) PartnerSetExtRoutine(b, BoatPartnerLand);
}

void LandingPrompt(LakeBoat* b, PlayerBase* p) {
  const uint16_t room = g_SystemWork->game.currentRoom;
  if (room != kRoomLandA && room != kRoomLandB) return;
  const int zone = BoatLandingZone(&p->position);
  // The zone travels with the prompt and comes back as the second argument of LandCallback; -1,
  // outside both circles, offers nothing.
  if (zone >= 0) ActionPromptAdd(g_ActionPrompts, kPromptLand, kPromptBucket, LandCallback, b, 0, kPromptKind, PROMPT_CALL, zone);
}

// ---- The steps -------------------------------------------------------------------------------------------

void Board(LakeBoat* b, PlayerBase* p, bool first) {
  if (first) {
    const Vec4 at = RideYawPoint(b, 1500.0f, 500.0f, 100.0f);
    ModelSetPosRotY(p, &at, MathWrapAngle(b->rotation.y - kPi / 2.0f));
    Play(b, p, 40, 0, 5);
    p->rideSteer = p->aimYaw = 0.0f;
    BoatHandBinding(b, p);
    p->SetLeftHand(0);
    Word(p, 0) = 20;
  }
  const uint16_t status = MotUpdate(p);
  // For 20 frames the height is left alone, then a tenth of the gap to 500 above the boat is
  // closed per frame: 100, 90, 81. This also follows a boat that rises and falls.
  if (Word(p, 0) > 0)
    --Word(p, 0);
  else
    p->position.y += (b->position.y + 500.0f - p->position.y) * 0.1f;
  if (RideAtFrame(&p->motion, 26.0f)) Cue(p, 4, b->id);
  if (RideAtFrame(&p->motion, 28.0f)) Cue(p, 5, b->id);
  // The weight of 1 cuts to the view on the first frame; 0.05 then lets it drift after the rider.
  BoatView(b, p, BOAT_VIEW_BOARDING, first ? 1.0f : 0.05f);
  if (!PlMotionEnded(status)) return;
  // The ridden bit and the engine sound wait for the end of the boarding motion, and steering
  // begins on the next hook call.
  b->targetFlags |= BOAT_RIDDEN;
  const Vec4 up{b->position.x, b->position.y + 500.0f, b->position.z, 1.0f};
  b->engineSound = SndSeRequest(8, 17, &up.x, b->id, 0, &b->flags);
  ToStep(p, BOAT_STEP_STEER);
}

void Land(LakeBoat* b, PlayerBase* p, bool first) {
  if (first) {
    const Vec4 at{PlWordFloat(p, 9), PlWordFloat(p, 10), PlWordFloat(p, 11), 1.0f};
    b->Place(&at, PlWordFloat(p, 8));
    ModelSetPosRotY(p, &at, PlWordFloat(p, 8));
    Play(b, p, 41, 0, 5);
    Word(p, 0) = 20;
  }
  const uint16_t status = MotUpdate(p);
  if (Word(p, 0) > 0)
    --Word(p, 0);
  else
    p->position.y += 10.0f;
  if (RideAtFrame(&p->motion, 31.0f)) SndSeRequest(5, 2, &p->position.x, p->id, 0, nullptr);
  if (RideAtFrame(&p->motion, 46.0f)) SndSeRequest(5, 3, &p->position.x, p->id, 0, nullptr);
  BoatView(b, p, BOAT_VIEW_BOARDING, 1.0f);
  // Set again on each frame of the landing motion, so the delay counts from the last of them.
  if (!PlMotionEnded(status)) return PlMenuPortGet().SsSetOpenDelay(5);
  // Undoes the ride: the rider is detached, the ride unit and the hook are cleared, and then the
  // weapons hidden by BoatHandBinding are bound and shown again.
  RideUnglue(p, &p->layerMotion);
  p->rideUnit.Clear();
  PlCharacterHook = nullptr;
  PlClearExtRoutine();
  PlWeaponRebind();
  PlWeaponsSetShow(&p->weaponHolder, 1, 0);
}

void Steer(LakeBoat* b, PlayerBase* p, bool first) {
  if (first) {
    // Throw can come here with a fresh harpoon already in hand, so the first frame of steering
    // gets rid of it.
    BoatHarpoonDrop(p);
    p->idleBlendFrames = 10;
  }
  SteerInput(b, p);
  Lean(b, p, 8, 9, 10);
  Glue(b, p);
  MotUpdate(p);
  BoatView(b, p, BOAT_VIEW_NORMAL, 0.0f);
  // Landing is offered only without a creature. The creature's boat-step bit is tested before the
  // pad, so it wins over a ready button held on the same frame.
  if (!Creature(b)) LandingPrompt(b, p);
  if (CreatureFlags(b) & CREATURE_BOAT_STEP) return ToStep(p, BOAT_STEP_SCRIPTED_READY);
  if (g_PadWork.ON & PL_PAD_READY) ToStep(p, BOAT_STEP_READY);
}

// Steps 3 and 10 (scripted): readying, aiming and putting away the harpoon.
void Ready(LakeBoat* b, PlayerBase* p, bool scripted) {
  // Sub-step 0 starts the motion, 1 takes the harpoon, 2 and 3 aim, 4 and 5 put it away. Throw
  // comes back at 2 or 4. Letting go during 1 goes straight to steering, without the put-away
  // motion.
  uint8_t& sub = SubStep(p);
  const bool ready = g_PadWork.ON & PL_PAD_READY;
  // Steer enters the scripted form because this bit is set, so that form must not take the bit as
  // a reason to stop.
  const bool creatureStep = !scripted && (CreatureFlags(b) & CREATURE_BOAT_STEP);
  bool aimView = false;
  switch (sub) {
    case 0:
      Play(b, p, scripted ? 38 : 11, 10, 1);
      // Counts down to the aiming view, reaching 0 on the fifteenth frame. Throw leaves this word
      // alone, so coming back from a throw does not start the wait again.
      Word(p, 3) = 15;
      if (scripted) {
        // Two headings about 3.04 radians apart, so nearly opposite, with a small random spread
        // added.
        const float yaw = MathRandSF() * kPi / 64.0f + ((MathRand() & 1) ? -2.45f : 0.59f);
        const Vec4 at{40000.0f, b->position.y, 40000.0f, 1.0f};
        b->Place(&at, yaw);
        BoatView(b, p, BOAT_VIEW_SCRIPTED_AIM, 1.0f);
      }
      sub = 1;
      break;
    case 1: {
      const uint16_t status = MotUpdate(p);
      if (RideAtFrame(&p->motion, 7.0f)) BoatHarpoonTake(p);
      if (PlMotionEnded(status)) sub = 2;
      if (!ready || creatureStep) {
        BoatHarpoonDrop(p);
        return ToStep(p, BOAT_STEP_STEER);
      }
      break;
    }
    case 2:
      p->idleBlendFrames = 10;
      // Has no effect when sub-step 1 already gave the rider a harpoon; it covers an arrival
      // without one.
      BoatHarpoonTake(p);
      sub = 3;
      break;
    case 3:
      AimInput(b, p);
      Lean(b, p, 13, 12, 14);
      MotUpdate(p);
      PlEffectPortGet().EffSpawn(nullptr, 254, &p->position, nullptr, kBank, 6, 0, kGroupBoat, p, nullptr);
      // Letting go of the ready button is tested first and wins over a fire press on the same
      // frame.
      if (creatureStep || !ready) {
        sub = 4;
      } else if (g_PadWork.TRG & PL_PAD_FIRE) {
        return ToStep(p, scripted ? BOAT_STEP_SCRIPTED_THROW : BOAT_STEP_THROW);
      }
      break;
    case 4:
      Play(b, p, 18, 10, 1);
      // A mark rather than a count: the code after the switch neither lowers it nor finds 0, so
      // the aiming view and its flag stay off while the harpoon is put away.
      Word(p, 3) = 99999;
      sub = 5;
      break;
    case 5:
      if (RideAtFrame(&p->motion, 14.0f)) BoatHarpoonDrop(p);
      if (PlMotionEnded(MotUpdate(p))) {
        p->rideSteer = 0.0f;
        return ToStep(p, BOAT_STEP_STEER);
      }
      break;
    default: sub = 0; break;
  }
  Glue(b, p);
  if (Word(p, 3) > 0 && Word(p, 3) < 99999) --Word(p, 3);
  aimView = Word(p, 3) == 0;
  if (aimView) StatFlagSet(kStatAiming);
  if (scripted)
    BoatView(b, p, BOAT_VIEW_SCRIPTED_AIM, aimView ? 0.1f : 1.0f);
  else
    BoatView(b, p, aimView ? BOAT_VIEW_AIMING : BOAT_VIEW_NORMAL, 0.0f);
}

void Throw(LakeBoat* b, PlayerBase* p, bool first, bool scripted) {
  if (first) {
    p->idleBlendFrames = 10;
    Word(p, 0) = 0;
  }
  Lean(b, p, 16, 15, 17);
  const uint16_t status = MotUpdate(p);
  if (RideAtFrame(&p->motion, 12.0f)) BoatHarpoonThrow(p);
  if (RideAtFrame(&p->motion, 46.0f)) BoatHarpoonTake(p);
  ++Word(p, 0);
  Glue(b, p);
  StatFlagSet(kStatAiming);
  BoatView(b, p, scripted ? BOAT_VIEW_SCRIPTED_AIM : BOAT_VIEW_AIMING, scripted ? 0.1f : 0.0f);
  const uint8_t back = scripted ? BOAT_STEP_SCRIPTED_READY : BOAT_STEP_READY;
  // Word 0 is the number of frames spent in the throw. Letting go has no effect up to 20; 21 to 30
  // and 50 onwards lead to the put-away motion of Ready, and 31 to 49 go straight to steering.
  if (Word(p, 0) > 20 && !(g_PadWork.ON & PL_PAD_READY)) {
    if (Word(p, 0) >= 31 && Word(p, 0) <= 49) {
      p->rideSteer = 0.0f;
      return ToStep(p, BOAT_STEP_STEER);
    }
    return ToStep(p, back, 4);
  }
  // With the button still held at the end of the motion, Ready resumes at sub-step 2 and aims
  // again.
  if (PlMotionEnded(status)) ToStep(p, back, 2);
}

void Overboard(LakeBoat* b, PlayerBase* p, bool first) {
  StatFlagSet(kStatInWater);
  if (first) {
    Play(b, p, 31, 3, 1);
    p->rotation.x = p->rotation.z = 0.0f;
    EmApplyDamageEx(p, 500, 0, 1);
    PlVibrate(11);
    BoatHarpoonDrop(p);
    // Word 0 delays the turn towards the boat, word 1 keeps the rider at the boat's position for
    // 23 frames, word 2 times the effect and sound that follow, and word 3 starts the states of
    // the water view from 0.
    Word(p, 0) = 65, Word(p, 1) = 23, Word(p, 2) = 26, Word(p, 3) = 0;
    p->rideSteer = 0.0f;
    PlScopeViewEnd(p);
    // Has to come before the water view further down, which takes its x and z from the eye chosen
    // here.
    BoatView(b, p, BOAT_VIEW_FALL, 1.0f);
    PlEffectPortGet().EffSpawn(b, -1, nullptr, nullptr, kBank, 21, 0, 0, b, nullptr);
    p->SetRightHand(0);
    Cue(p, 22, b->id);
    // Chosen after the damage has been applied, because the voice depends on the health that
    // remains.
    PlPlayVoice(g_SystemWork->game.playerHp > 0 ? 0 : 13);
  }
  const uint16_t status = MotUpdate(p);
  if (Word(p, 0) > 0)
    --Word(p, 0);
  else
    p->rotation.y = MathWrapAngle(p->rotation.y + MathYawStepTo(&p->position, &b->position, p->rotation.y, kPi / 32.0f));
  if (Word(p, 1) > 0) {
    p->position = b->position;
    if (--Word(p, 1) == 0) p->position.y += 150.0f;
  }
  if (Word(p, 2) > 0 && --Word(p, 2) == 0) {
    PlEffectPortGet().EffSpawn(nullptr, 254, &p->position, nullptr, kBank, 20, 0, 0, p, nullptr);
    Cue(p, 2, b->id);
  }
  if (RideAtFrame(&p->motion, 123.0f)) Cue(p, 3, b->id);
  BoatView(b, p, BOAT_VIEW_WATER_ENTRY, 1.0f);
  // With no health left the step stays where it is and never goes on to Swim.
  if (PlMotionEnded(status) && g_SystemWork->game.playerHp > 0) ToStep(p, BOAT_STEP_SWIM);
}

void Swim(LakeBoat* b, PlayerBase* p, bool first) {
  StatFlagSet(kStatInWater);
  const int hp = g_SystemWork->game.playerHp;
  if (first) {
    p->rotation.x = p->rotation.z = 0.0f;
    // The boat is moved to a fixed spot and the rider set down to one side of it, so the length of
    // the swim comes from BoatSwimDistance and not from where the fall took place.
    const Vec4 at{37460.0f, b->position.y, 63360.0f, 1.0f};
    b->Place(&at, MathRandSF() * kPi / 64.0f + ((MathRand() & 1) ? -2.0f : 1.0f));
    const float c = BoatSwimDistance(b->hp, hp, MathRand() & 1);
    const Vec4 side = RideYawPoint(b, c, 0.0f, 0.0f);
    ModelSetPosRotY(p, &side, MathYawTo(&side, &b->position));
    // Word 0 is the mash counter, word 1 the stroke level in use, word 3 the frames left of the
    // closing view, word 4 the frames since the last press, and word 5 a wait before the boat can
    // be reached.
    Word(p, 0) = 0, Word(p, 1) = 1, Word(p, 2) = 4, Word(p, 4) = 0, Word(p, 5) = 15;
    PlKillEffectGroup(p, kGroupPlayer);
    StatFlagClear(kStatWaterView);
    // The first swim gets the side view. Later ones toss for it against the far view, which then
    // closes in for 90 frames.
    if ((MathRand() & 1) || !b->firstSwimDone) {
      b->firstSwimDone = 1;
      BoatView(b, p, BOAT_VIEW_BOAT_SIDE, 1.0f);
      Word(p, 3) = 0;
    } else {
      BoatView(b, p, BOAT_VIEW_FAR, 1.0f);
      PlEffectPortGet().EffSpawn(nullptr, 254, &p->position, nullptr, kBank, 14, 0, kGroupPlayer, p, nullptr);
      StatFlagSet(kStatWaterView);
      Word(p, 3) = 90;
    }
    UnitPackPlay(&b->pack, p, nullptr, 19, 20, 5, 5, 0);
    Word(p, 1) = 0;
  }
  // The stroke's level from the mash counter.
  const int level = std::min(7, Word(p, 0) / 20);
  // A new level changes the key table but keeps the phase of the stroke: at position 30 of 60, a
  // motion of 40 frames starts at 30 / 60 * 40 + 1 = 21. A start at or past the end becomes 0.
  if (level != Word(p, 1)) {
    const float count = p->motion.frameCount;
    const MotionData* stroke = UnitPackMotion(&b->pack, 19);
    const MotFrameTable* keys = UnitPackKeys(&b->pack, 20 + static_cast<uint32_t>(level));
    const float newCount = stroke ? static_cast<float>(stroke->frameWord & 0x3FFF) : 0.0f;
    int start = count > 0.0f ? static_cast<int>(p->motion.position / count * newCount) + 1 : 0;
    if (start >= newCount) start = 0;
    if (stroke) MotSet(p, &p->motion, stroke, keys, p->motion.blendLeft, 5, start);
    Word(p, 1) = level;
  }
  // Distance per frame for levels 0 to 7. It moves x and z alone, as the height is taken from the
  // water below.
  static const float kSpeeds[8] = {50.0f, 62.5f, 75.0f, 87.5f, 100.0f, 120.5f, 140.0f, 170.0f};
  const Vec4 ahead = RideYawPoint(p, 0.0f, 0.0f, kSpeeds[level]);
  p->position.x = ahead.x, p->position.z = ahead.z;
  MotUpdate(p);
  const uint8_t events = p->motion.previous.events;
  if (events & 0x40)
    PlEffectPortGet().EffSpawn(nullptr, 254, &p->position, nullptr, kBank, 17, 0, 0, p, nullptr), Cue(p, 26, b->id);
  if (events & 0x80)
    PlEffectPortGet().EffSpawn(nullptr, 254, &p->position, nullptr, kBank, 18, 0, 0, p, nullptr), Cue(p, 25, b->id);
  if (g_SystemWork->game.frameCounter % 4 == 0)
    PlEffectPortGet().EffSpawn(nullptr, 254, &p->position, nullptr, kBank, 16, 0, 0, p, nullptr);
  // The mash.
  const int cap = BoatMashCap(g_SystemWork->game.rank);
  // Word 4 grows by one per frame up to the cap and a press pays it out, so frantic tapping earns
  // no more than steady tapping: a press 5 frames after the last adds 5. Waiting beyond the cap
  // adds nothing more and costs one count per frame.
  if (++Word(p, 4) > cap) {
    Word(p, 4) = cap;
    if (Word(p, 0) > 0) --Word(p, 0);
  }
  if (g_PadWork.TRG & PL_PAD_ACTION_PRESS) {
    // 159 is the highest count that still gives level 7, as 159 / 20 = 7; more would only delay
    // the drop to a lower level.
    Word(p, 0) = std::min(159, Word(p, 0) + BoatMashGain(Word(p, 4), hp));
    Word(p, 4) = 0;
  }
  float water = 0.0f;
  // Keeps the swimmer 100 below the surface; when no water height is found the old height stays.
  if (PlEffectPortGet().EffWaterHeight(&p->position, &water)) p->position.y = water - 100.0f;
  // After the wait of 15 frames the boat counts as reached within 1800 horizontally, 3240000 being
  // 1800 squared. The boat's own routine is switched on the same frame.
  if (Word(p, 5) > 0) {
    --Word(p, 5);
  } else if (MathDistSqXZ(&p->position, &b->position) < 3240000.0f) {
    ToStep(p, BOAT_STEP_CLIMB_BACK);
    b->routine[1] = BOAT_SHAKEN, b->routine[2] = b->routine[3] = 0;
  }
  if (Word(p, 3) > 0) {
    BoatView(b, p, BOAT_VIEW_CLOSING, 0.0f);
    // When the count runs out, the side view is written over the closing one in the same frame;
    // the held view then keeps its eye and target.
    if (--Word(p, 3) == 0) {
      BoatView(b, p, BOAT_VIEW_BOAT_SIDE, 1.0f);
      PlKillEffectGroup(p, kGroupPlayer);
      StatFlagClear(kStatWaterView);
    }
  } else {
    BoatView(b, p, BOAT_VIEW_HELD, 1.0f);
  }
  // There is no callback because the presses are read straight from the pad above.
  ActionPromptAdd(g_ActionPrompts, kPromptSwim, kPromptBucket, nullptr, p, 0, kPromptKind, PROMPT_CALL, 0);
}

void HoldOn(LakeBoat* b, PlayerBase* p, bool first) {
  if (first) {
    BoatHarpoonDrop(p);
    Play(b, p, 29, 10, 1);
  }
  Glue(b, p);
  // The change of step takes effect on the next hook call, so this frame still gets its view.
  if (PlMotionEnded(MotUpdate(p))) ToStep(p, BOAT_STEP_STEER);
  BoatView(b, p, BOAT_VIEW_NORMAL, 0.0f);
}

void ClimbBack(LakeBoat* b, PlayerBase* p, bool first) {
  if (first) {
    Play(b, p, 32, 15, 5);
    PlEffectPortGet().EffSpawn(nullptr, 254, &p->position, nullptr, kBank, 22, 0, 0, p, nullptr);
  }
  // The seat is worked out anew each frame, so a moving boat is followed. The gap shrinks by 30
  // percent per frame, 1000, 700, 490, while the heading is set at once.
  const Vec4 seat = RideYawPoint(b, 1604.49f, 0.0f, -50.0f);
  p->position.x += (seat.x - p->position.x) * 0.3f;
  p->position.y += (seat.y - p->position.y) * 0.3f;
  p->position.z += (seat.z - p->position.z) * 0.3f;
  p->rotation.y = MathWrapAngle(b->rotation.y - kPi / 2.0f);
  const uint16_t status = MotUpdate(p);
  BoatView(b, p, BOAT_VIEW_HELD, 1.0f);
  if (!PlMotionEnded(status)) return;
  // Overboard reset the right hand, so the boat's hand set is bound again before steering.
  BoatHandBinding(b, p);
  ToStep(p, BOAT_STEP_STEER);
}

void Caught(LakeBoat* b, PlayerBase* p, bool first) {
  EnemyBase* m = Creature(b);
  if (first) {
    Play(b, p, 39, 0, 5);
    if ((CreatureFlags(b) & CREATURE_SHOW_TOP) && (MathRand() & 1)) {
      BoatView(b, p, BOAT_VIEW_TOP, 1.0f);
      // Word 0 picks the view for the rest of the step and word 1 counts the frames until health
      // is set to 0: 60 under the top view, otherwise 1, which runs out on this same frame.
      Word(p, 0) = 1, Word(p, 1) = 60;
      if (m) {
        PlEffectPortGet().EffKill(0, b->effectGroup, m);
        PlEffectPortGet().EffSpawn(m, -1, nullptr, nullptr, 39, 10, 0, 0, m, nullptr);
      }
    } else {
      Word(p, 0) = 0, Word(p, 1) = 1;
    }
    PlVibrate(13);
  }
  MotUpdate(p);
  if (m) {
    // The rider is carried at a point in the frame of the creature's joint 8, turned a quarter
    // about x. This is written after MotUpdate, so it replaces the position the motion left.
    if (ModelPart* hold = ModelGetJoint(m, 8)) {
      const Vec4 local{0.0f, -300.0f, 700.0f, 1.0f};
      MtxApplyPoint(&hold->world, &local, &p->position);
      p->position.w = 1.0f;
      p->rotation.x = kPi / 2.0f;
      p->motion.stateFlags |= MOT_STATE_KEEP_MATRIX;
    }
  }
  // Done before the view call, so that the held view finds health at 0 on the same frame and turns
  // to the creature.
  if (Word(p, 1) > 0 && --Word(p, 1) == 0) g_SystemWork->game.playerHp = 0;
  BoatView(b, p, Word(p, 0) ? BOAT_VIEW_TOP : BOAT_VIEW_HELD, 1.0f);
}

void ScriptedStand(LakeBoat* b, PlayerBase* p, bool first) {
  if (first) {
    const Vec4 at{24250.0f, b->position.y, 92250.0f, 1.0f};
    b->Place(&at, 2.8464928f);
    BoatHarpoonTake(p);
    Play(b, p, 13, 10, 5);
    Word(p, 0) = 300;
  }
  const uint16_t status = MotUpdate(p);
  Glue(b, p);
  // After 300 frames the put-away motion starts. The tests for frame 14 and for the end belong to
  // that motion, so they are held back until the count is 0.
  if (Word(p, 0) > 0 && --Word(p, 0) == 0) Play(b, p, 18, 10, 1);
  if (Word(p, 0) == 0) {
    if (RideAtFrame(&p->motion, 14.0f)) BoatHarpoonDrop(p);
    if (PlMotionEnded(status)) ToStep(p, BOAT_STEP_STEER);
  }
  BoatView(b, p, BOAT_VIEW_SCRIPTED_STAND, 1.0f);
}

// Does not change step by itself. The view is cut to on the first frame and then followed with a
// weight of 0.3.
void FerryRide(LakeBoat* b, PlayerBase* p, bool first) {
  if (first) {
    BoatHandBinding(b, p);
    p->idleBlendFrames = 0;
  }
  Lean(b, p, 8, 9, 10);
  Glue(b, p);
  MotUpdate(p);
  BoatView(b, p, BOAT_VIEW_BOARDING, first ? 1.0f : 0.3f);
}

struct Departure {
  float x, y, z, yaw;
};
const Departure kDepartures[3] = {{30.0f, -2490.0f, -14520.0f, -0.05043f},
                                  {36030.0f, -15000.0f, 54920.0f, -1.570221f},
                                  {-42720.0f, -15000.0f, 42580.0f, 1.57f}};

void FerryDeparture(LakeBoat* b, PlayerBase* p, bool first) {
  uint8_t& sub = SubStep(p);
  // Sub-step 0 boards, 1 waits for the motion to end, 2 places the boat, and 3 repeats the driving
  // part below. Sub-step 2 runs on into that part within the same frame.
  if (sub <= 1) {
    if (sub == 0) {
      Board(b, p, true);
      sub = 1;
      BoatView(b, p, BOAT_VIEW_BOARDING, 1.0f);
      return;
    }
    const uint16_t status = MotUpdate(p);
    BoatView(b, p, BOAT_VIEW_BOARDING, 0.05f);
    if (!PlMotionEnded(status)) return;
    const Vec4 up{b->position.x, b->position.y + 500.0f, b->position.z, 1.0f};
    b->engineSound = SndSeRequest(8, 17, &up.x, b->id, 0, &b->flags);
    sub = 2;
    return;
  }
  if (sub == 2) {
    // Dividing by 2 relies on the three departure steps being two apart: offsets 0, 2 and 4 give
    // rows 0, 1 and 2.
    const Departure& d = kDepartures[(Step(p) - BOAT_STEP_DEPART_A) / 2];
    const Vec4 at{d.x, d.y, d.z, 1.0f};
    b->Place(&at, d.yaw);
    ModelSetPosRotY(p, &at, d.yaw);
    sub = 3;
  }
  // Sets the drive bit that SteerInput would set from the pad, so the boat goes forward without
  // the player's input.
  b->driveBits |= BOAT_DRIVE_FORWARD;
  if (g_SystemWork->game.frameCounter % 2 == 0)
    PlEffectPortGet().EffSpawn(b, -1, nullptr, nullptr, 1, 10, 0, kGroupBoat, b, nullptr);
  if (g_SystemWork->game.frameCounter % 20 == 0) Cue(b, 18, b->id);
  Lean(b, p, 8, 9, 10);
  Glue(b, p);
  MotUpdate(p);
  BoatView(b, p, BOAT_VIEW_BOARDING, 1.0f);
  (void)first;
}

// ---- The partner's seat ------------------------------------------------------------------------------

LakeBoat* PartnerBoat(EnemyBase* u) { return dynamic_cast<LakeBoat*>(u->linkedUnit.Get()); }

// Taking the point through the boat's world matrix makes the seat tilt and turn with the boat. The
// added half turn has the partner facing backwards.
void Seat(LakeBoat* b, EnemyBase* u, MotWork* lean) {
  const Vec4 local{0.0f, 0.0f, 1217.69f, 1.0f};
  MtxApplyPoint(&b->world, &local, &u->position);
  u->position.w = 1.0f;
  u->rotation = b->rotation;
  u->rotation.y = MathWrapAngle(b->rotation.y + kPi);
  u->motion.stateFlags |= MOT_STATE_KEEP_MATRIX;
  if (lean) lean->stateFlags |= MOT_STATE_KEEP_MATRIX;
}

// Runs a partner routine with the boat's data block and no hits.
template <class Body>
void PartnerBoatRoutine(EnemyBase* u, Body body) {
  LakeBoat* b = PartnerBoat(u);
  if (!b) return PartnerClearExtRoutine();
  // The boat's block is in place while the body runs and is put back after it, so a body should
  // run to its end rather than skip the restore.
  u->dataBlock = b->ownDataBlock;
  EmHitSetTimer(&u->hitRecord, 0, 30);
  PartnerBase* p = PartnerOf(u);
  // Null when the unit is not a PartnerBase, which the bodies have to allow for.
  MotWork* lean = p ? &p->overlay : nullptr;
  RideUnglue(u, lean);
  const bool first = u->routine[1] == 0;
  // Marked before the body runs, so that a body which starts another routine does not have that
  // routine's state overwritten afterwards.
  u->routine[1] = 1;
  body(b, p, lean, first);
  u->dataBlock = u->ownDataBlock;
}

}  // namespace

// ==== The interface ======================================================================================

void BoatRiderStart(LakeBoat* b, uint8_t step) {
  PlayerBase* p = PlPlayer();
  if (!p) return;
  p->rideUnit.Set(b);
  PlCharacterHook = BoatRideHook;
  p->routine[0] = 0, p->routine[1] = PL_NORMAL_RIDE;
  ToStep(p, step);
  // Board and FerryRide bind the hands on their own first frame; Steer does not, so a direct start
  // in it needs the binding here.
  if (step == BOAT_STEP_STEER) BoatHandBinding(b, p);
}

void BoatHandBinding(LakeBoat* b, PlayerBase* p) {
  const EmBlock set = UnitPackNeed(&b->pack, 7);
  PlSetWeaponMotionSet(&p->bodyParts, PlBlock{set.data, set.length}, 3);
  p->SetRightHand(1);
  // The weapons stay hidden for the ride; Land shows them again when it ends.
  PlWeaponsSetShow(&p->weaponHolder, 0, 0);
}

void BoatHarpoonTake(PlayerBase* p) {
  LakeBoat* b = Boat(p);
  // With a harpoon already in hand the call ends before the sound, so steps can repeat it freely.
  if (!b || p->heldHarpoon.Get()) return;
  Cue(p, 0, 15);
  const EmBlock model = UnitPackNeed(&b->pack, 6), texture = UnitPackNeed(&b->pack, 5);
  if (!model || !texture) return;
  const Vec4 turned{0.0f, kPi, 0.0f, 0.0f};
  ModelObject* o =
      PlObjectPortGet().ObjCreateBolt(model.data, model.length, texture.data, texture.length, &kHarpoonOffset, &turned);
  if (!o) return;
  ModelPmdAttach("XFile\\Em\\pl0f\\pl0f01.pmd", o, nullptr, MODEL_PMD_CLASS_STAGE);
  EmObjectPortGet().ObjSetFollow(o, p, 10, 0);
  p->heldHarpoon.Set(o);
}

// The centre is (256, 180). An aimYaw of pi/8 gives x = 256 - 192 = 64, and a rideSteer of 255
// gives y = 180 - 99.6 = 80.4.
void BoatAimScreenPoint(const PlayerBase* p, float* x, float* y) {
  *x = 256.0f - p->aimYaw * 488.92398f;
  *y = 180.0f - p->rideSteer * 0.390625f;
}

Vec4 BoatThrowTarget(const PlayerBase* p) {
  float x = 0.0f, y = 0.0f;
  BoatAimScreenPoint(p, &x, &y);
  Vec4 dir;
  CamScreenRay(x, y, &dir);
  const Vec4& eye = g_SystemWork->camera.eye;
  // The point lies a fixed 25000 from the published camera's eye along the ray, whatever the ray
  // passes through.
  return Vec4{eye.x + dir.x * 25000.0f, eye.y + dir.y * 25000.0f, eye.z + dir.z * 25000.0f, 1.0f};
}

void BoatHarpoonThrow(PlayerBase* p) {
  ModelObject* o = p->heldHarpoon.Get();
  if (!o) return;
  const Vec4 target = BoatThrowTarget(p);
  Vec4 hand = p->position;
  if (const ModelPart* j = ModelGetJoint(p, 10)) MtxApplyPoint(&j->world, &kHarpoonOffset, &hand);
  Vec4 v;
  // The direction runs from the hand to the target point, because the hand is not at the eye:
  // throwing along the camera ray itself would send the harpoon beside the aim.
  VecSub(&target, &hand, &v);
  v.w = 0.0f;
  VecNormalizeOrZero(&v, &v);
  // The 50 upward is added after scaling to 2000, which lifts the flight a little above the
  // straight line.
  const Vec4 velocity{v.x * 2000.0f, v.y * 2000.0f + 50.0f, v.z * 2000.0f, 0.0f};
  SndSeRequest(8, 1, &hand.x, 15, 0, nullptr);
  PlObjectPortGet().ObjHeldThrow(o, &velocity);
  // Emptying the reference lets BoatHarpoonTake supply the next harpoon.
  p->heldHarpoon.Clear();
}

void BoatHarpoonDrop(PlayerBase* p) {
  if (ModelObject* o = p->heldHarpoon.Get()) PlObjectPortGet().ObjHeldDrop(o);
  p->heldHarpoon.Clear();
}

// The tests run in order, so a boat at 900 or more gives 15000 whatever the player's health.
// Otherwise a player at 300 gets 24000 or 26000, and one at 500 gets 17000 or 19000.
float BoatSwimDistance(int boatHp, int playerHp, int randomBit) {
  if (boatHp >= 900 || playerHp >= 800) return 15000.0f;
  if (playerHp <= 1) return randomBit ? 28000.0f : 26000.0f;
  if (playerHp < 400) return randomBit ? 26000.0f : 24000.0f;
  return randomBit ? 19000.0f : 17000.0f;
}

int BoatMashCap(uint8_t rank) { return rank <= 3 ? 12 : rank <= 6 ? 8 : 4; }
// At 1 health or less the gain is halved and rounded up: 5 frames give 5 - 2 = 3, and 1 frame
// still gives 1.
int BoatMashGain(int frames, int playerHp) { return playerHp <= 1 ? frames - frames / 2 : frames; }

int BoatLandingZone(const Vec4* at) {
  for (int i = 0; i < 2; ++i) {
    const float dx = at->x - kZones[i].cx, dz = at->z - kZones[i].cz;
    if (dx * dx + dz * dz < 7000.0f * 7000.0f) return i;
  }
  return -1;
}

void BoatRideHook(EnemyBase* unit) {
  PlayerBase* p = PlayerOf(unit);
  auto* b = dynamic_cast<LakeBoat*>(RideUnitOrRelease(p));
  if (!p || !b) return;
  StatFlagSet(kStatRiding);
  PlSetHeadLookMode(2);
  p->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  EmHitSetTimer(&p->hitRecord, 0, 30);
  // The last line of the function restores the block, so a return added between the two would
  // leave the rider on the boat's data.
  p->dataBlock = b->ownDataBlock;
  RideUnglue(p, &p->layerMotion);
  // The steps without sub-steps mark their first frame in the sub-step byte (steps 3, 10 and 14 to 18
  // step through it).
  const uint8_t step = Step(p);
  const bool subSteps = step == BOAT_STEP_READY || step == BOAT_STEP_SCRIPTED_READY ||
                        step == BOAT_STEP_DEPART_A || step == BOAT_STEP_DEPART_B || step == BOAT_STEP_DEPART_C;
  bool first = false;
  if (!subSteps) {
    first = SubStep(p) == 0;
    // Set before the step is called, so a ToStep inside the step can put 0 back and mark the first
    // frame of the next one.
    SubStep(p) = 1;
  }
  switch (step) {
    case BOAT_STEP_BOARD: Board(b, p, first); break;
    case BOAT_STEP_LAND: Land(b, p, first); break;
    case BOAT_STEP_STEER: Steer(b, p, first); break;
    case BOAT_STEP_READY: Ready(b, p, false); break;
    case BOAT_STEP_THROW: Throw(b, p, first, false); break;
    case BOAT_STEP_OVERBOARD: Overboard(b, p, first); break;
    case BOAT_STEP_SWIM: Swim(b, p, first); break;
    case BOAT_STEP_HOLD_ON: HoldOn(b, p, first); break;
    case BOAT_STEP_CLIMB_BACK: ClimbBack(b, p, first); break;
    case BOAT_STEP_CAUGHT: Caught(b, p, first); break;
    case BOAT_STEP_SCRIPTED_READY: Ready(b, p, true); break;
    case BOAT_STEP_SCRIPTED_THROW: Throw(b, p, first, true); break;
    case BOAT_STEP_SCRIPTED_STAND: ScriptedStand(b, p, first); break;
    case BOAT_STEP_FERRY_A:
    case BOAT_STEP_FERRY_B:
    case BOAT_STEP_FERRY_C: FerryRide(b, p, first); break;
    case BOAT_STEP_DEPART_A:
    case BOAT_STEP_DEPART_B:
    case BOAT_STEP_DEPART_C: FerryDeparture(b, p, first); break;
    default: ToStep(p, BOAT_STEP_STEER); break;
  }
  RideUnglue(p, &p->layerMotion);
  // Land may have cleared the ride unit during this call, and then no marker is to be handled.
  if (p->rideUnit.Get()) Marker(b, p);
  p->dataBlock = p->ownDataBlock;
}

void BoatPartnerBoard(EnemyBase* u) {
  PartnerBoatRoutine(u, [u](LakeBoat* b, PartnerBase*, MotWork*, bool first) {
    if (first) {
      const Vec4 at = RideYawPoint(b, 984.32f, 500.0f, 731.88f);
      ModelSetPosRotY(u, &at, MathWrapAngle(b->rotation.y - kPi / 2.0f));
      UnitPackPlay(&b->pack, u, nullptr, 42, 0, 0, 5, 0);
      u->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
      u->routine[2] = 20;
    }
    const uint16_t status = MotUpdate(u);
    // routine[2] serves as a delay of 20 frames, after which a tenth of the gap to the boat's
    // height is closed per frame.
    if (u->routine[2] > 0)
      --u->routine[2];
    else
      u->position.y += (b->position.y - u->position.y) * 0.1f;
    if (RideAtFrame(&u->motion, 22.0f) || RideAtFrame(&u->motion, 23.0f)) Cue(u, 6, b->id);
    if (PlMotionEnded(status)) PartnerSetExtRoutine(b, BoatPartnerSeated);
  });
}

void BoatPartnerSeated(EnemyBase* u) {
  PartnerBoatRoutine(u, [u](LakeBoat* b, PartnerBase* p, MotWork* lean, bool first) {
    const float speed = b->attitude.moveSpeed;
    if (first) UnitPackPlay(&b->pack, u, nullptr, 43, 0, 5, MOT_PLAY_LOOP, 0);
    uint8_t& leaning = u->routine[3];
    // She leans above 50 and stops below 30 (one threshold each way, so she does not flicker between them).
    if (!leaning && speed > 50.0f) {
      leaning = 1;
      if (p) p->walkBlend = 5, p->walkPhase = 0, p->targetYawDelta = 0.0f;
    } else if (leaning && speed < 30.0f) {
      leaning = 0;
      UnitPackPlay(&b->pack, u, nullptr, 43, 0, 5, MOT_PLAY_LOOP, 0);
    }
    if (leaning && p) {
      const PlayerBase* player = PlPlayer();
      // A tenth of the player's steer is mixed in per frame, so the partner's lean trails behind:
      // a steer held at 255 gives 25.5, then 48.45.
      p->targetYawDelta = 0.1f * (player ? player->rideSteer : 0.0f) + 0.9f * p->targetYawDelta;
      int32_t blend = p->walkBlend, frame = p->walkPhase;
      RideLeanBlend(&b->pack, u, lean, 45, 46, 47, p->targetYawDelta, &blend, &frame);
      p->walkBlend = static_cast<uint8_t>(blend), p->walkPhase = static_cast<uint8_t>(frame);
    }
    MotUpdate(u);
    // Placed after MotUpdate, so the seat decides the final position and rotation.
    Seat(b, u, lean);
  });
}

void BoatPartnerLand(EnemyBase* u) {
  PartnerBoatRoutine(u, [u](LakeBoat* b, PartnerBase*, MotWork*, bool first) {
    if (first) {
      UnitPackPlay(&b->pack, u, nullptr, 44, 0, 5, 5, 0);
      u->routine[2] = 20;
    }
    const uint16_t status = MotUpdate(u);
    if (u->routine[2] > 0)
      --u->routine[2];
    else
      u->position.y += 10.0f;
    if (PlMotionEnded(status)) {
      // Puts the partner's own block back before PartnerClearExtRoutine runs; the wrapper's
      // restore afterwards then changes nothing on this path.
      u->dataBlock = u->ownDataBlock;
      PartnerClearExtRoutine();
    }
  });
}
