// Type 0x2B: the grab, the squeeze and the carry, and the routines it gives the player and the partner.
#include "prog/em/em2b_grab.h"

#include <cmath>

#include "prog/em/em2b.h"
#include "prog/em/em2b_attack.h"
#include "prog/em/em2b_decide.h"
#include "prog/em/em_knife.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/input/vibration.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/states/rank.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/view/camera_view.h"

namespace {

// Runs a giant's grab and what follows it, and drives the player and the partner while they are
// caught, squeezed, carried, trampled, swept, dropped or dodging. The giant's states and the
// characters' routines are separate step machines: a giant state installs a routine on the
// character through the player port, and that routine finds the giant again through the
// character's linked unit and reads its state and step to keep in time. What they share (motion
// rings, counters, the saved pose, the step last seen, the camera block) lives on the giant. A
// routine whose giant can no longer be found must therefore stop before it touches any of it.
constexpr float kPi = kMathPi;
constexpr uint32_t kPlay1 = MOT_PLAY_ROOT_MOTION, kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
constexpr uint32_t kPlay65 = kPlay1 | MOT_PLAY_MIRRORED;
enum : uint32_t { kKnifeModel = 23, kKnifeTexture = 22 };
enum : uint32_t { kOwnFlag = 0x10 };  // the character runs its own presentation
// Marks read from the grab's motion: the hit bit opens the catch test, the follow bit moves on to
// the squeeze or the carry, and the window bit lets a grab that caught nothing end early.
enum : uint8_t { kEventHit = 0x1, kEventWindow = 0x4, kEventFollow = 0x20 };
constexpr float kGripRotation[3] = {-0.050221853f, 1.9358389f, -0.4252966f};
constexpr float kGripOffset[3] = {-356.28f, 162.87f, 543.85f};

// Null when the link is empty or the linked unit is of another type, so a routine has to test the
// result before it reads anything of the giant.
Em2b* GiantOf(EnemyBase* character) { return dynamic_cast<Em2b*>(character->linkedUnit.Get()); }
EnemyBase* Partner() { return static_cast<EnemyBase*>(g_PartnerUnit); }

// While a routine runs, the character plays from the giant's package; its own goes back at the end.
struct Lend {
  EnemyBase* who;
  explicit Lend(EnemyBase* c, const Em2b* giant) : who(c) { c->dataBlock = giant->dataBlock; }
  // Runs on all return paths of a routine, early ones included. A character without a package of
  // its own keeps the giant's.
  ~Lend() { who->dataBlock = who->ownDataBlock ? who->ownDataBlock : who->dataBlock; }
};

// Places the character at x, z in the giant's frame, facing as the giant does or, when turned, the
// opposite way. The keep-matrix flag that Em2bHandGrip sets is cleared first, since the pose now
// comes from position and rotation again and not from the hand.
void PlaceIn(EnemyBase* c, Em2b* u, float x, float z, bool turned) {
  c->motion.stateFlags &= ~MOT_STATE_KEEP_MATRIX;
  c->position = EmFramePoint(u, x, 0.0f, z);
  c->rotation = Vec4{0, turned ? MathWrapAngle(u->rotation.y + kPi) : u->rotation.y, 0, 0};
  c->CalcMatrix();
}

// Both ends are open. Callers pass a whole frame plus and minus 0.3, such as 77.7 to 78.3 for
// frame 78, because the position is a float and an equality test could miss it; at one frame per
// step the window matches once per pass.
bool FrameIn(const EnemyBase* c, float a, float b) { return c->motion.position > a && c->motion.position < b; }

// Ends a routine by writing the player's own routine bytes, where other endings here call
// PlClearExtRoutine. Callers check playerHp first, so a dead player is not put back under control.
void GiveBack(EnemyBase* player, bool collisionOn) {
  if (collisionOn) HitBodySwitch(&player->body, true);
  player->routine[0] = 1, player->routine[1] = 0, player->routine[2] = 10, player->routine[3] = 0;
}

// The catch test of the grab: the hand within 2000 of the character, its height counted from 1000 above
// his feet.
bool InHand(const Vec4& hand, const EnemyBase* c) {
  // Squared distances save the root, and the limit itself is outside: a hand level with the raised
  // point and off by 1200 and 1600 gives 1,440,000 + 2,560,000 = 4,000,000, which is not below
  // 2000 squared, so it misses.
  const float dx = hand.x - c->position.x, dz = hand.z - c->position.z, dy = hand.y - (c->position.y + 1000.0f);
  return dx * dx + dy * dy + dz * dz < 2000.0f * 2000.0f;
}

// A motion of the character's own package on him (the knock-back's).
void PlayOwn(EnemyBase* c, Em2bDriven& ring, uint32_t slot, uint32_t blend, uint32_t flags) {
  // The slot is taken and the ring moved on before loading, so the new motion does not overwrite
  // the one last started. If the slot or motion is not found, missing stays 1 and no motion is
  // set.
  const uint8_t at = ring.next;
  ring.next = static_cast<uint8_t>((at + 1) % EM_TYPE_RING);
  ring.missing = 1;
  if (!EmPackSlot(c, slot) || !EmPackMotion(c, EmPackSlotOffset(slot), &ring.motions[at])) return;
  ring.missing = 0;
  MotSet(c, &c->motion, &ring.motions[at], nullptr, blend, flags, 0);
}

// The camera block published for this frame.
void Publish(Em2b* u, const Vec4& eye, const Vec4& target, float fov) {
  // The block belongs to the giant because its address is handed on as the override. Distance and
  // view matrix are worked out from the new eye and target before it is handed over.
  CamBlock& c = u->camera;
  c.eye = eye, c.target = target;
  c.eye.w = c.target.w = 1.0f;
  c.up = Vec4{0.0f, -1.0f, 0.0f, 0.0f};
  c.fov = fov;
  c.distance = VecDistance(&c.eye, &c.target);
  // The matrix has to be rebuilt after the eye, target, up and fov are written and before the
  // override is set, or the override would carry the matrix of an earlier frame.
  CamCalcViewMatrix(&c);
  CamSetOverride(&c);
}

Vec4 Lerp(const Vec4& a, const Vec4& b, float t) {
  Vec4 out;
  VecLerp(&a, &b, &out, t);
  out.w = 1.0f;
  return out;
}

// The world position of the player's joint 0. It falls back to the unit's position when the model
// yields no separate part, and to the origin when there is no player, so the camera code needs no
// test of its own for this point.
Vec4 PlayerPart0() {
  FrameObject* p = g_PlayerUnit ? ModelGetPart(g_PlayerUnit, 0) : nullptr;
  return p && p != g_PlayerUnit ? p->jointWorld : (g_PlayerUnit ? g_PlayerUnit->position : Vec4{0, 0, 0, 1});
}

// The line from the target to the eye on the second collision system; true with the hit.
bool CameraBlocked(const Vec4& target, const Vec4& eye, Vec4* hit) {
  Vec4 normal;
  return HitCheckLine(&HitSysEat, &target, &eye, hit, &normal, 0, 0x8000) != 0;
}

}  // namespace

// ---- Shared pieces ---------------------------------------------------------------------------------------

void Em2bHandGrip(Em2b* u, EnemyBase* c) {
  FrameObject* hand = ModelGetPart(u, 10);
  if (!c || !hand) return;
  const Vec4 angles{kGripRotation[0], kGripRotation[1], kGripRotation[2], 0.0f};
  Mtx44 local;
  MtxMakeRotXYZ(&local, &angles);
  const Vec4 offset{kGripOffset[0], kGripOffset[1], kGripOffset[2], 1.0f};
  MtxSetTrans(&local, &offset);
  MtxMulScale(&local, &c->scale);
  MtxMul(&hand->world, &local, &c->world);
  // Marks the matrix just written as one to keep, so that it is not rebuilt from position and
  // rotation. Whoever ends the hold has to clear this flag before CalcMatrix; PlaceIn and the end
  // of Em2bPlayerHeld do so.
  c->motion.stateFlags |= MOT_STATE_KEEP_MATRIX;
  // Position and yaw are brought into line with the hand for code that reads them instead of the
  // matrix. The yaw points from the giant to the character, that is, away from the giant.
  MtxApplyPoint(&hand->world, &offset, &c->position);
  c->position.w = 1.0f;
  c->rotation = Vec4{0, std::atan2(c->position.x - u->position.x, c->position.z - u->position.z), 0, 0};
}

// Lowers the partner to the given height but does not raise one who is already below it. The held
// player passes the giant's height, the squeezed player his own.
void Em2bClampPartner(float height) {
  if (EnemyBase* partner = Partner())
    if (partner->position.y > height) partner->position.y = height;
}

void Em2bMakeKnife(Em2b* u, EnemyBase* player) {
  ModelObject* knife = EmKnifeMakeInHand(u, EmPackSlot(u, kKnifeModel), EmPackSlot(u, kKnifeTexture),
                                         "XFile\\Em\\wep\\wep1600.pmd", player, 10,
                                         EmKnifeVolume{0, 0, Vec4{500, 500, 500, 1}, 2});
  if (!knife) return;
  // The squeeze pauses the world before the player's routine gets to make the knife, so the knife
  // needs its own leave to run during the pause.
  knife->SetPauseRun(1);
  if (ModelPart* part = ModelGetJoint(knife, 1)) part->rotation.y += kPi;
  // This kind of player holds the knife with a different root offset and a half turn of the root
  // joint, on top of the half turn of joint 1 that is given to all kinds.
  if (g_SystemWork->game.playerKind == 2)
    if (ModelPart* root = ModelGetJoint(knife, 0)) {
      root->position = Vec4{-94.51f, -2.81f, -30.03f, 1.0f};
      root->rotation = Vec4{0, kPi, 0, 0};
    }
}

// Moves the giant to where the squeeze can play out. The first arena has one fixed spot and keeps
// his heading; elsewhere the placement point nearest to the player, not to the giant, is used, and
// without such a point he stays as he is.
void Em2bPlaceForSequence(Em2b* u) {
  if (g_SystemWork->game.currentRoom == EM2B_ROOM_ARENA_A) {
    u->position = Vec4{114800.0f, 2230.0f, 8000.0f, 1.0f};
    u->CalcMatrix();
    return;
  }
  const EnemyBase* p = Em2bPlayer();
  if (!p) return;
  const uint32_t count = EmiPointCount();
  float best = 0.0f;
  bool found = false;
  EmiPoint chosen{};
  for (uint32_t n = 0; n < count; ++n) {
    EmiPoint point;
    if (!EmiPointGet(n, &point) || point.kind != EM2B_EMI_PLACEMENT) continue;
    const float d = EmFlatDist2(point.position, p->position);
    // Equal distances keep the earlier point, so the result depends on the order of the points
    // only in a tie.
    if (found && d >= best) continue;
    best = d, chosen = point, found = true;
  }
  if (!found) return;
  // Other values of paramA give just a heading: the giant keeps his place and only his yaw is set.
  if (chosen.paramA == 1) u->position = Vec4{chosen.position.x, chosen.position.y, chosen.position.z, 1.0f};
  // A point's yaw stands for a line that may be faced from either end, and the end nearer to the
  // present heading is taken. With the giant at 0 and the point at 2.5, the turn of 2.5 exceeds
  // 1.571, so he gets 2.5 + 3.142 wrapped, about -0.64.
  const float turn = std::fabs(MathWrapAngle(chosen.yaw - u->rotation.y));
  u->rotation.y = turn <= kPi / 2.0f ? chosen.yaw : MathWrapAngle(chosen.yaw + kPi);
  u->CalcMatrix();
}

// ---- The cameras ---------------------------------------------------------------------------------------

void Em2bCamFollowPlayer(Em2b* u, float t) {
  const CamBlock& now = g_SystemWork->camera;
  Publish(u, now.eye, Lerp(now.target, PlayerPart0(), t), now.fov);
}

// Eases the eye by a tenth and the target by three tenths per call toward a view from above and
// behind the player, then keeps the eye 250 short of anything that blocks the line.
void Em2bCamStomped(Em2b* u) {
  const CamBlock& now = g_SystemWork->camera;
  if (!g_PlayerUnit) return;
  const Vec4 behind = EmFramePoint(g_PlayerUnit, 0.0f, 3000.0f, -3000.0f);
  Vec4 eye = Lerp(now.eye, behind, 0.1f);
  const Vec4 target = Lerp(now.target, PlayerPart0(), 0.3f);
  const float d = VecDistance(&eye, &target);
  // Too short a line has no usable direction to stretch, and the division below needs a length
  // well above zero.
  if (d > 10.0f) {
    // The line is tested 250 beyond the eye and the result drawn back by 250, so a free eye stays
    // put: at 1000 the test point is at 1250, and 1000 / 1250 brings it back to 1000. With a hit
    // at 600 the eye ends at 350.
    const float k = (d + 250.0f) / d;
    Vec4 far{target.x + (eye.x - target.x) * k, target.y + (eye.y - target.y) * k, target.z + (eye.z - target.z) * k, 1};
    Vec4 hit;
    if (CameraBlocked(target, far, &hit)) far = hit;
    const float fd = VecDistance(&far, &target);
    const float back = fd > 250.0f ? (fd - 250.0f) / fd : 0.0f;
    eye = Vec4{target.x + (far.x - target.x) * back, target.y + (far.y - target.y) * back,
               target.z + (far.z - target.z) * back, 1.0f};
  }
  Publish(u, eye, target, now.fov);
}

// Sets a fixed view over the player's shoulder without easing. Here the line is tested just as far
// as the eye, so the 250 is taken off only when something was hit.
void Em2bCamDodge(Em2b* u) {
  if (!g_PlayerUnit) return;
  Vec4 eye = EmFramePoint(g_PlayerUnit, -376.0f, 575.0f, -1831.0f);
  const Vec4 target = EmFramePoint(g_PlayerUnit, -244.0f, 809.0f, 52.6f);
  Vec4 hit;
  if (CameraBlocked(target, eye, &hit)) {
    const float d = VecDistance(&hit, &target);
    const float k = d > 250.0f ? (d - 250.0f) / d : 0.0f;
    eye = Vec4{target.x + (hit.x - target.x) * k, target.y + (hit.y - target.y) * k, target.z + (hit.z - target.z) * k, 1};
  }
  Publish(u, eye, target, g_SystemWork->camera.fov);
}

void Em2bCamClimb(Em2b* u) {
  if (!g_PlayerUnit) return;
  // The height of joint 0 above the unit's own position is added to both eye and target, so the
  // camera rises with the body even while the unit's position stays where it is. The view is level
  // and looks straight across from the side.
  const float rise = PlayerPart0().y - g_PlayerUnit->position.y;
  const Vec4 eye = EmRaised(EmFramePoint(g_PlayerUnit, -3000.0f, 0.0f, 1000.0f), rise);
  const Vec4 target = EmRaised(EmFramePoint(g_PlayerUnit, 0.0f, 0.0f, 1000.0f), rise);
  Publish(u, eye, target, 50.0f);
}

// ---- The grab, the squeeze and the carry ----------------------------------------------------------------

void Em2bGrab(Em2b* u) {
  if (EmEnterStep(u)) {
    u->stride = 1;
    // The other grab motion is used for an idle player within 4000, or for a focus a quarter turn
    // or more to the side or behind.
    const bool close = (Em2bPlayerIdleInReach(u) && u->focusDist2 < 4000.0f * 4000.0f) || u->absTurnToFocus >= kPi / 2.0f;
    EmTypePlay(u, close ? 79 : 55, close ? 157 : 122, 10, kPlay1);
    u->hitDone = 0;
  }
  if (u->hitDone) u->placeFlags |= EM2B_PLACE_HOLD;
  if (EmEnded(EmTypeStep(u))) return Em2bChooseAction(u);
  // The parts must be linked after the motion step and before the hand is read, so that the catch
  // test uses this frame's pose.
  ModelLinkPartMatrices(u);
  const uint8_t e = EmTypeEvents(u);
  if (e & kEventHit) {
    u->placeFlags |= EM2B_PLACE_ATTACK;
    // A mirrored motion reaches with the other hand, so the part changes with it.
    const Vec4 hand = Em2bPartAt(u, Em2bMirrored(u) ? 16 : 10);
    Em2bBreakPointsNear(u, hand, 3000.0f);
    EnemyBase* p = Em2bPlayer();
    EnemyBase* partner = Partner();
    // The player is tried first; the partner is tested only when he fails one of these conditions.
    // hitDone keeps a second catch from happening in later frames of the same hit mark.
    if (!u->hitDone && p && !EmHitIsActive(&p->hitRecord) && g_SystemWork->game.playerHp > 0 && InHand(hand, p)) {
      EmPlayerPortGet().PlSetFaceAnim(1);
      EmHitSetTimer(&p->hitRecord, 0, 2);
      EmPlayerPortGet().PlSetExtRoutine(u, Em2bPlayerHeld);
      EmTypeSound(u, 36, &hand);
      EmTypeVibrate(11);
      u->hitDone = 1;
    } else if (!u->hitDone && partner && g_SystemWork->game.partnerHp > 0 && !EmHitIsActive(&partner->hitRecord) &&
               InHand(hand, partner)) {
      EmPlayerPortGet().PartnerSignal(1);
      EmPlayerPortGet().PartnerSetExtRoutine(u, Em2bPartnerHeld);
      // The partner is hurt at the catch itself but left with at least 1, because her death is
      // decided later, in the carry.
      EmApplyDamageEx(partner, 300, 0, EM_DAMAGE_KEEP_ONE);
      EmTypeSound(u, 36, &hand);
      u->hitDone = 2;
    }
  }
  if (e & kEventFollow) {
    if (u->hitDone == 1) return Em2bTo(u, EM2B_SQUEEZE);
    if (u->hitDone == 2) return Em2bTo(u, EM2B_CARRY);
  }
  // A miss may choose the next action here without playing the motion out; a catch has to go on to
  // the follow mark.
  if ((e & kEventWindow) && !u->hitDone) Em2bChooseAction(u);
}

// Steps: 0 sets up, 1 squeezes, 2 and 3 are the player breaking free, 4 and 5 his death. Where the
// step changes within step 1, the function calls itself so that the new step starts in the same
// frame.
void Em2bSqueeze(Em2b* u) {
  EmPlayerPort& pl = EmPlayerPortGet();
  EnemyBase* p = Em2bPlayer();
  switch (u->routine[2]) {
    case 0:
      EmTypeCollision(u, false);
      Em2bPlaceForSequence(u);
      EmTypePlay(u, 56, 123, 0, u->stride == 1 ? kPlay1 : kPlay65);
      pl.PlSetFaceAnim(1);
      pl.PlSetExtRoutine(u, Em2bPlayerSqueezed);
      // Makes the player's routine start its catch-up loop from step 0 again, whatever an earlier
      // squeeze left there.
      u->playerStepSeen = 0;
      pl.PlMashReset();
      // For the first 70 frames there is neither damage nor mash counting; both begin once this
      // timer is at 0.
      u->stateTimer = 70;
      u->stateTimer2 = 0;
      Em2bWorldPause(u, true);
      GameRankEvent(2);
      u->routine[2] = 1;
      [[fallthrough]];
    case 1: {
      u->placeFlags |= EM2B_PLACE_HOLD;
      const uint16_t s = EmTypeStep(u);
      if (u->stateTimer > 0) --u->stateTimer;
      else {
        if (EmTimerRepeat(u->stateTimer2, int32_t{4})) Em2bEffect(u, 18, 1, u->bodyId);
        if (p) EmApplyDamageEx(p, 15, 0, EM_DAMAGE_KEEP_ONE);
        pl.PlMashCount();
        // The damage call leaves at least 1, so 1 or less means he is spent. His health is then
        // set to 0 here, and the death step follows at once.
        if (g_SystemWork->game.playerHp <= 1) {
          g_SystemWork->game.playerHp = 0;
          u->routine[2] = 4;
          return Em2bSqueeze(u);
        }
      }
      // The motion running out also settles it: a player who still has more than 1 breaks free,
      // even without enough mashing.
      if (EmEnded(s)) {
        EmTypeCollision(u, true);
        if (g_SystemWork->game.playerHp <= 1) g_SystemWork->game.playerHp = 0;
        u->routine[2] = g_SystemWork->game.playerHp <= 0 ? 4 : 2;
        return Em2bSqueeze(u);
      }
      if (pl.PlMashGet() >= 31) {
        u->routine[2] = 2;
        return Em2bSqueeze(u);
      }
      return;
    }
    case 2:
      EmTypePlay(u, 57, 124, 10, kPlay1);
      Em2bEffect(u, 16, 1, u->bodyId);
      // Breaking free counts as 200 damage toward the giant's flinch.
      u->flinchDamage += 200;
      // Both ways out of step 1, this one and step 4, have to lift the pause and turn the giant's
      // collision back on, as step 0 changed both.
      Em2bWorldPause(u, false);
      EmTypeCollision(u, true);
      u->stateTimer = 60;
      u->routine[2] = 3;
      [[fallthrough]];
    case 3:
      // The hold flag stays up for the first 60 frames of the release only, while the motion may
      // run longer.
      if (u->stateTimer > 0) {
        --u->stateTimer;
        u->placeFlags |= EM2B_PLACE_HOLD;
      }
      if (EmEnded(EmTypeStep(u))) Em2bChooseAction(u);
      return;
    case 4:
      EmTypePlay(u, 58, 125, 10, kPlay1);
      Em2bEffect(u, 35);
      EmTypeCollision(u, true);
      Em2bWorldPause(u, false);
      u->routine[2] = 5;
      [[fallthrough]];
    // After the kill the giant stays in this step, holding, and nothing here leads out of it.
    default:
      u->placeFlags |= EM2B_PLACE_HOLD;
      EmTypeStep(u);
      return;
  }
}

// Steps: 0 sets up, 1 carries and hurts, 2 and 3 finish the partner, 4 and 5 let go. As in the
// squeeze, a changed step is entered in the same frame by calling the function again.
void Em2bCarry(Em2b* u) {
  EnemyBase* partner = Partner();
  EmPlayerPort& pl = EmPlayerPortGet();
  switch (u->routine[2]) {
    case 0:
      EmTypePlay(u, 73, 151, 0, u->stride == 1 ? kPlay1 : kPlay65);
      pl.PartnerSignal(1);
      pl.PartnerSetExtRoutine(u, Em2bPartnerCarried);
      if (g_SystemWork->game.costume != 2) GameRankEvent(2);
      u->carryHp = 100;
      u->routine[2] = 1;
      [[fallthrough]];
    case 1: {
      const uint16_t s = EmTypeStep(u);
      // A partner down to 1 is past rescue by damage to the giant: the hold flag set here blocks
      // the carryHp test further down.
      if (g_SystemWork->game.partnerHp <= 1) u->placeFlags |= EM2B_PLACE_HOLD;
      if (EmTypeEvents(u) & kEventHit) {
        if (partner) EmApplyDamageEx(partner, 15, 0, EM_DAMAGE_KEEP_ONE);
        if (g_SystemWork->game.partnerHp <= 1) {
          u->placeFlags |= EM2B_PLACE_HOLD;
          u->routine[2] = 2;
          return Em2bCarry(u);
        }
      }
      // carryHp starts at 100 for each carry; when it is used up while the partner has at least 2
      // left, the giant drops her before the motion ends.
      if (!(u->placeFlags & EM2B_PLACE_HOLD) && g_SystemWork->game.partnerHp >= 2 && u->carryHp <= 0) u->routine[2] = 4;
      if (EmEnded(s)) u->routine[2] = 4;
      if (u->routine[2] == 4) return Em2bCarry(u);
      return;
    }
    case 2:
      EmTypePlay(u, 91, 168, 0, kPlay1);
      Em2bEffect(u, 36);
      u->routine[2] = 3;
      [[fallthrough]];
    case 3:
      u->placeFlags |= EM2B_PLACE_HOLD;
      if (EmEnded(EmTypeStep(u))) EmSetRoutine(u, EM_ROUTINE_NORMAL, EM2B_STAND);
      return;
    case 4:
      EmTypePlay(u, 74, 152, 10, kPlay1);
      pl.PartnerSignal(1);
      pl.PartnerSetExtRoutine(u, Em2bPartnerReleased);
      // Letting go starts a cooldown of 450 for the partner; the way through steps 2 and 3 does
      // not set it.
      u->partnerCooldown = 450;
      u->routine[2] = 5;
      [[fallthrough]];
    default:
      if (EmEnded(EmTypeStep(u))) EmSetRoutine(u, EM_ROUTINE_NORMAL, EM2B_RECOVER);
      return;
  }
}

// ---- The player's routines -------------------------------------------------------------------------------

void Em2bPlayerHeld(EnemyBase* p) {
  Em2b* u = GiantOf(p);
  if (!u) return EmPlayerPortGet().PlClearExtRoutine();
  Lend lend(p, u);
  StatFlagSet(EM2B_STAT_PLAYER_HELD);
  EmHitSetTimer(&p->hitRecord, 0, 2);
  if (p->routine[2] == 0) {
    HitBodySwitch(&p->body, false);
    Em2bPlayOn(u, p, u->playerMotions, 189, EM_NO_KEYS, 0, 0);
    p->flags &= ~kOwnFlag;
    EmPlayerPortGet().PlPlayVoice(9);
    // Has to be saved before the first Em2bHandGrip, which overwrites position and rotation with
    // those of the hand.
    u->playerKeep = p->position;
    u->playerKeepYaw = p->rotation.y;
    p->routine[2] = 1;
  }
  Em2bHandGrip(u, p);
  Em2bClampPartner(u->position.y);
  Em2bStepOn(p, u->playerMotions);
  // Linked before the camera call because that one aims at the world position of joint 0.
  ModelLinkPartMatrices(p);
  Em2bCamFollowPlayer(u, 1.0f);
  // The arena's hold (sub-step 1) never hands him back; any other is given back at the giant's death or
  // when the giant has left the grab without squeezing him.
  if (p->routine[3] != 0) return;
  const bool grabbing = u->routine[0] == EM_ROUTINE_NORMAL && (u->routine[1] == EM2B_GRAB || u->routine[1] == EM2B_SQUEEZE);
  if (u->hp > 0 && grabbing) return;
  p->flags |= kOwnFlag;
  p->position = u->playerKeep;
  p->rotation = Vec4{0, u->playerKeepYaw, 0, 0};
  // Cleared before CalcMatrix so that the matrix comes from the restored position and yaw instead
  // of staying at the hand.
  p->motion.stateFlags &= ~MOT_STATE_KEEP_MATRIX;
  p->CalcMatrix();
  HitBodySwitch(&p->body, true);
  EmPlayerPortGet().PlClearExtRoutine();
}

namespace {
// The squeezed player handed back: the knife gone, his weapon shown, his collision on.
void SqueezeLetGo(Em2b* u, EnemyBase* p) {
  EmKnifeRelease(u);
  EmPlayerPortGet().PlShowWeapon(0, 0);
  p->flags |= kOwnFlag;
  HitBodySwitch(&p->body, true);
  // The layer is a member of the giant, so the player must not go on pointing at it once he is
  // free.
  p->blendLayer = nullptr;
  EmPlayerPortGet().PlClearExtRoutine();
}
}  // namespace

// Follows the giant's squeeze step by step with the player's own placement and motions. It does
// not choose the outcome but copies the giant's step number.
void Em2bPlayerSqueezed(EnemyBase* p) {
  Em2b* u = GiantOf(p);
  EmPlayerPort& pl = EmPlayerPortGet();
  if (!u) return pl.PlClearExtRoutine();
  // A giant that left the squeeze by another way (a placement, a reaction, the end pose) lets him go.
  const bool squeezing = u->routine[0] == EM_ROUTINE_NORMAL && u->routine[1] == EM2B_SQUEEZE;
  // From step 2 on he is already being released or dying, so the motion is played out even if the
  // giant has moved to another state. Before that, a living player is let go at once.
  if (!squeezing && p->routine[2] <= 1 && g_SystemWork->game.playerHp > 0) return SqueezeLetGo(u, p);
  Lend lend(p, u);
  StatFlagSet(EM2B_STAT_PLAYER_HELD);
  EmHitSetTimer(&p->hitRecord, 0, 2);
  const uint8_t target = u->routine[1] == EM2B_SQUEEZE ? u->routine[2] : p->routine[2];
  // The giant can pass through two steps in one frame, so the setup of each step not yet seen is
  // run in order. At the start he goes from 0 to 1 before this runs: target is 1, step 0 is set
  // up, step 1 needs nothing, and playerStepSeen becomes 2.
  for (uint8_t s = u->playerStepSeen; s <= target && s <= 5; ++s) {
    switch (s) {
      case 0:
        PlaceIn(p, u, 1436.08f, 89.52f, true);
        pl.PlShowWeapon(1, 0);
        Em2bMakeKnife(u, p);
        HitBodySwitch(&p->body, false);
        u->playerWeight = 0.0f;
        Em2bPlayOn(u, p, u->playerMotions, 185, EM_NO_KEYS, 0, kPlay5);
        if (const MotionData* layer = Em2bBind(u, u->playerLayerMotions, 188, EM_NO_KEYS, nullptr))
          MotSet(p, &u->playerLayer, layer, nullptr, 0, kPlay5, 0);
        break;
      case 2:
        PlaceIn(p, u, -297.16f, 1962.04f, true);
        Em2bPlayOn(u, p, u->playerMotions, 186, EM_NO_KEYS, 0, kPlay1);
        PadVibrateStop(1);
        EmTypeSoundStop(&u->keptSound);
        pl.PlPlayVoice(16);
        break;
      case 4:
        PlaceIn(p, u, -205.49f, 2179.72f, false);
        Em2bPlayOn(u, p, u->playerMotions, 187, EM_NO_KEYS, 0, kPlay1);
        g_SystemWork->game.playerHp = 0;
        pl.PlPlayVoice(10);
        PadVibrateStop(1);
        break;
      default: break;
    }
  }
  u->playerStepSeen = static_cast<uint8_t>(target + 1);
  p->routine[2] = target;
  Em2bClampPartner(p->position.y);
  switch (target) {
    case 0: case 1: {
      // Mashing blends in the struggle layer: 15 presses give 127.5 and a layer weight of about
      // 0.5, 30 give 255 and about 0.996. More presses are clamped there, and at 31 the giant's
      // side lets him break free.
      const float w = static_cast<float>(pl.PlMashGet()) * (1.0f / 30.0f) * 255.0f;
      u->playerWeight = w > 255.0f ? 255.0f : w;
      // Without a loaded layer motion the player keeps the plain squeeze motion and no layer is
      // attached.
      if (!u->playerLayerMotions.missing) {
        u->playerLayer.stateFlags |= MOT_STATE_LAYER;
        u->playerLayer.layerWeight = u->playerWeight / 256.0f;
        p->blendLayer = &u->playerLayer;
      }
      Em2bStepOn(p, u->playerMotions);
      if (FrameIn(p, 77.7f, 78.3f)) {
        const Vec4 at = Em2bJointAt(p, 0);
        // The handle is kept because step 2 has to stop this sound when he breaks free.
        u->keptSound = EmTypeSound(u, 40, &at);
        EmTypeVibrate(12);
      }
      break;
    }
    case 2: case 3: {
      const uint16_t s = Em2bStepOn(p, u->playerMotions);
      if (FrameIn(p, 60.7f, 61.3f)) EmTypeSoundOf(u, 5, 5, &p->position);
      if (!EmEnded(s)) break;
      return SqueezeLetGo(u, p);
    }
    // Steps 4 and 5 play the death and have no way back to control.
    default:
      Em2bStepOn(p, u->playerMotions);
      if (FrameIn(p, 63.7f, 64.3f)) EmTypeVibrate(11);
      break;
  }
}

void Em2bPlayerStomped(EnemyBase* p) {
  Em2b* u = GiantOf(p);
  if (!u) return EmPlayerPortGet().PlClearExtRoutine();
  Lend lend(p, u);
  if (p->routine[2] == 0) {
    Em2bPlayOn(u, p, u->playerMotions, 183, EM_NO_KEYS, 3, kPlay1);
    p->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
    EmPlayerPortGet().PlPlayVoice(0);
    p->routine[2] = 1;
  }
  Em2bCamStomped(u);
  const uint16_t s = Em2bStepOn(p, u->playerMotions);
  // Control comes back at frame 50, before the motion has run out, or at its end; a dead player
  // stays in the routine.
  if ((EmEnded(s) || FrameIn(p, 49.7f, 50.3f)) && g_SystemWork->game.playerHp > 0) GiveBack(p, true);
}

// Flight, landing, lying and getting up. The flight ends with its motion or at a wall, and a
// player without health stays down after the landing.
void Em2bPlayerSwept(EnemyBase* p) {
  Em2b* u = GiantOf(p);
  EmPlayerPort& pl = EmPlayerPortGet();
  if (!u) return pl.PlClearExtRoutine();
  Lend lend(p, u);
  EmHitSetTimer(&p->hitRecord, 0, 30);
  switch (p->routine[2]) {
    case 0:
      Em2bPlayOn(u, p, u->playerMotions, 179, EM_NO_KEYS, 5, kPlay1);
      u->playerCounter[0] = 1;
      p->routine[2] = 1;
      [[fallthrough]];
    case 1: {
      Em2bCamFollowPlayer(u, 0.3f);
      const uint16_t s = Em2bStepOn(p, u->playerMotions);
      bool next = EmEnded(s);
      if (!next) {
        Em2bBodyBreakPoints(u);
        // The wall test is skipped on the first frame, since the normal may still be from before
        // the blow. The count goes from 1 to 0 there, and from the second frame on any part of the
        // normal that is not zero ends the flight.
        if (u->playerCounter[0] > 0) --u->playerCounter[0];
        else next = p->wallNormal[0] != 0.0f || p->wallNormal[1] != 0.0f || p->wallNormal[2] != 0.0f;
      }
      if (!next) return;
      p->routine[2] = 2;
      [[fallthrough]];
    }
    case 2:
      Em2bPlayOn(u, p, u->playerMotions, 180, EM_NO_KEYS, 5, kPlay1);
      EmTypeEffect(p, u->effectBank, 6);
      EmTypeSound(u, 26, &p->position);
      EmTypeSoundOf(u, 1, 9, &p->position);
      EmTypeVibrate(11);
      p->routine[2] = 3;
      [[fallthrough]];
    case 3:
      Em2bCamFollowPlayer(u, 0.3f);
      if (!EmEnded(Em2bStepOn(p, u->playerMotions)) || g_SystemWork->game.playerHp <= 0) return;
      Em2bPlayOn(u, p, u->playerMotions, 181, 182, 5, kPlay1);
      {
        const Vec4 root = Em2bJointAt(p, 0);
        EmTypeSoundOf(u, 1, 41, &root);
        EmTypeSoundOf(u, 1, 4, &root);
      }
      p->routine[2] = 5;
      return;
    default:
      if (EmEnded(Em2bStepOn(p, u->playerMotions))) pl.PlClearExtRoutine();
      return;
  }
}

// Uses no Lend: PlayOwn looks the motion up in the character's current package, which must be his
// own here. The giant's ring still holds the motion, so it is stepped like the others.
void Em2bPlayerKnockBack(EnemyBase* p) {
  Em2b* u = GiantOf(p);
  if (!u) return EmPlayerPortGet().PlClearExtRoutine();
  if (p->routine[2] == 0) {
    PlayOwn(p, u->playerMotions, 80, 3, kPlay1);
    EmPlayerPortGet().PlPlayVoice(0);
    EmHitSetTimer(&p->hitRecord, 0, 10);
    EmTypeEffect(p, 3, EmEffectPortGet().EffWeatherExposed(&p->position) ? 6 : 5);
    p->routine[2] = 1;
  }
  const uint16_t s = Em2bStepOn(p, u->playerMotions);
  if (FrameIn(p, 16.7f, 17.3f)) EmTypeSoundOf(u, 5, 5, &p->position);
  if (EmEnded(s) && g_SystemWork->game.playerHp > 0) GiveBack(p, true);
}

// Drops the player with his collision off, finds the floor by a probe of its own, then hurts him
// and plays the landing.
void Em2bPlayerFall(EnemyBase* p) {
  Em2b* u = GiantOf(p);
  if (!u) return EmPlayerPortGet().PlClearExtRoutine();
  Lend lend(p, u);
  EmHitSetTimer(&p->hitRecord, 0, 2);
  switch (p->routine[2]) {
    case 0:
      Em2bPlayOn(u, p, u->playerMotions, 233, EM_NO_KEYS, 3, 0x201);
      HitBodySwitch(&p->body, false);
      EmPlayerPortGet().PlPlayVoice(g_SystemWork->game.playerHp <= 0 ? 13 : 0);
      // The floor is not looked for during the first 62 frames, so that the ground he starts from
      // cannot end the fall; the second count sets a flag for the first 40.
      u->playerCounter[0] = 62, u->playerCounter[1] = 40;
      p->routine[2] = 1;
      [[fallthrough]];
    case 1: {
      // Turns him toward the fixed heading -2.18 by steps of up to 0.19635, so half a turn takes
      // about 16 frames.
      p->rotation.y = MathWrapAngle(p->rotation.y + MathAngleStep(p->rotation.y, -2.18f, 0.19635f));
      if (u->playerCounter[1] > 0) {
        --u->playerCounter[1];
        FlagArraySet(2);
      }
      Em2bStepOn(p, u->playerMotions);
      if (u->playerCounter[0] > 0) {
        --u->playerCounter[0];
        return;
      }
      // The probe starts 2000 above last frame's height, so a floor passed within one frame is
      // still found. Falling from 1000 to 400 with a floor at 700, it starts at 3000, finds 700
      // above his 400 and sets him there. A floor still below him lets the fall go on.
      const Vec4 from{p->position.x, p->prevPosition.y + 2000.0f, p->position.z, 1.0f};
      const float floor = HitGetFloorY(&HitSysSat, &from, nullptr, 0.0f, 100000.0f, 0);
      if (floor <= kHitNoFloor || floor <= p->position.y) return;
      p->position.y = floor;
      if (FrameIn(p, 63.7f, 64.3f)) EmTypeVibrate(11);
      Em2bPlayOn(u, p, u->playerMotions, 232, EM_NO_KEYS, 3, kPlay1);
      p->routine[2] = 2;
      return;
    }
    case 2:
      // The damage comes on the frame after the landing, once, because the step moves on straight
      // away.
      EmApplyDamage(p, 500, 0);
      Em2bPlayOn(u, p, u->playerMotions, 232, EM_NO_KEYS, 3, kPlay1);
      p->routine[2] = 3;
      return;
    default:
      if (EmEnded(Em2bStepOn(p, u->playerMotions)) && g_SystemWork->game.playerHp > 0) GiveBack(p, true);
      return;
  }
}

void Em2bPlayerDuck(EnemyBase* p) {
  Em2b* u = GiantOf(p);
  EmPlayerPort& pl = EmPlayerPortGet();
  if (!u) return pl.PlClearExtRoutine();
  Lend lend(p, u);
  EmHitSetTimer(&p->hitRecord, 0, 30);
  switch (p->routine[2]) {
    case 0:
      // His own stand pair belongs to the player's motion table: the duck waits on its count alone.
      u->playerCounter[0] = 15;
      p->routine[2] = 1;
      [[fallthrough]];
    case 1:
      if (u->playerCounter[0] > 0) --u->playerCounter[0];
      // The duck starts when the giant's attack flag goes up or when the count runs out, whichever
      // is first. Without the flag, the 15th call brings the count to 0 and starts it.
      if (!(u->placeFlags & EM2B_PLACE_ATTACK) && u->playerCounter[0] > 0) return;
      Em2bPlayOn(u, p, u->playerMotions, 190, EM_NO_KEYS, 3, kPlay1);
      EmTypeSoundOf(u, 1, 72, &p->position);
      GameRankEvent(11);
      p->routine[2] = 3;
      return;
    default:
      if (EmEnded(Em2bStepOn(p, u->playerMotions))) pl.PlClearExtRoutine();
      return;
  }
}

void Em2bPlayerDodge(EnemyBase* p) {
  Em2b* u = GiantOf(p);
  EmPlayerPort& pl = EmPlayerPortGet();
  if (!u) return pl.PlClearExtRoutine();
  Lend lend(p, u);
  EnemyBase* partner = Partner();
  EmHitSetTimer(&p->hitRecord, 0, 2);
  if (partner) EmHitSetTimer(&partner->hitRecord, 0, 2);
  if (p->routine[2] == 0) {
    // One motion serves both sides: it is mirrored when the giant is not on the negative side of
    // the player's heading.
    const bool left = MathYawDelta(&p->position, &u->position, p->rotation.y) < 0.0f;
    Em2bPlayOn(u, p, u->playerMotions, 192, 193, 3, left ? kPlay1 : kPlay65);
    // With the push flag off for player and partner, their bodies do not hinder the dodge. These
    // flags, and the partner's bound flag, have to be set again at the end.
    p->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
    if (partner) {
      partner->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
      partner->flags &= ~UNIT_DATA_BOUND;
    }
    GameRankEvent(11);
    EmTypeSoundOf(u, 1, 72, &p->position);
    const Vec4 head = Em2bJointAt(p, 4);
    EmTypeSoundOf(u, 1, 17, &head);
    u->playerCounter[0] = 50, u->playerCounter[1] = 15;
    p->routine[2] = 1;
  }
  Em2bCamDodge(u);
  // He turns toward the giant during the first 15 frames and keeps that heading for the rest.
  if (u->playerCounter[1] > 0) {
    --u->playerCounter[1];
    p->rotation.y = MathWrapAngle(p->rotation.y + MathYawStepTo(&p->position, &u->position, p->rotation.y, 0.19635f));
  }
  Em2bStepOn(p, u->playerMotions);
  if (FrameIn(p, 11.7f, 12.3f)) {
    EmTypeEffectAt(u, 3, 19, p->position);
    EmTypeSoundOf(u, 5, 5, &p->position);
  }
  // The routine ends by count, not by the motion: 49 frames return here, and the 50th brings the
  // count to 0 and goes on to restore the flags.
  if (u->playerCounter[0] > 0 && --u->playerCounter[0] > 0) return;
  p->body.flags |= HIT_BODY_PUSH;
  if (partner) {
    partner->body.flags |= HIT_BODY_PUSH;
    partner->flags |= UNIT_DATA_BOUND;
  }
  pl.PlClearExtRoutine();
}

// ---- The partner's routines ------------------------------------------------------------------------------

namespace {
// Must be called each frame by the partner's routines, as the hit timer is set to just 2 and would
// otherwise run out during the hold.
bool PartnerFrame(EnemyBase* partner) {
  StatFlagSet(EM2B_STAT_PARTNER_HELD);
  EmHitSetTimer(&partner->hitRecord, 0, 2);
  return true;
}
}  // namespace

// Keeps the partner in the hand until the carry installs its own routine, or hands her to the
// release when the giant dies or leaves the grab. Her old position is not saved, since the release
// places her in front of the giant.
void Em2bPartnerHeld(EnemyBase* c) {
  Em2b* u = GiantOf(c);
  if (!u) return EmPlayerPortGet().PartnerClearExtRoutine();
  Lend lend(c, u);
  PartnerFrame(c);
  if (c->routine[2] == 0) {
    HitBodySwitch(&c->body, false);
    Em2bPlayOn(u, c, u->partnerMotions, 208, EM_NO_KEYS, 0, 0);
    c->flags &= ~kOwnFlag;
    const Vec4 at = Em2bJointAt(c, 0);
    u->partnerSound = EmTypeSound(u, 3, &at);
    c->routine[2] = 1;
  }
  Em2bHandGrip(u, c);
  Em2bStepOn(c, u->partnerMotions);
  const bool holding = u->routine[0] == EM_ROUTINE_NORMAL && (u->routine[1] == EM2B_GRAB || u->routine[1] == EM2B_CARRY);
  if (u->hp <= 0 || !holding) EmPlayerPortGet().PartnerSetExtRoutine(u, Em2bPartnerReleased);
}

void Em2bPartnerCarried(EnemyBase* c) {
  Em2b* u = GiantOf(c);
  if (!u) return EmPlayerPortGet().PartnerClearExtRoutine();
  Lend lend(c, u);
  PartnerFrame(c);
  if (c->routine[2] == 0) {
    HitBodySwitch(&c->body, false);
    PlaceIn(c, u, 1271.0f, 478.77f, true);
    Em2bPlayOn(u, c, u->partnerMotions, 209, EM_NO_KEYS, 0, kPlay1);
    u->partnerCounter = 0;
    c->routine[2] = 1;
  }
  // The giant has gone on to finish her. His own release step also lies above 2, but it installs
  // another routine, so it does not lead here.
  if (u->routine[1] == EM2B_CARRY && u->routine[2] >= 2 && c->routine[2] < 2) {
    Em2bPlayOn(u, c, u->partnerMotions, 211, EM_NO_KEYS, 0, kPlay1);
    u->partnerCounter = 67;
    c->routine[2] = 3;
  }
  if (c->routine[2] == 1 && EmTimerRepeat(u->partnerCounter, int32_t{59})) {
    const Vec4 at = Em2bJointAt(c, 0);
    EmTypeSound(u, 14, &at);
  }
  if (g_SystemWork->game.partnerHp <= 0) return;
  Em2bStepOn(c, u->partnerMotions);
  // She dies 67 frames into this motion, not when it starts. If the giant is driven out of the
  // carry before that, the test below still hands her to the release with the health she has left.
  if (c->routine[2] == 3 && u->partnerCounter > 0 && --u->partnerCounter == 0) g_SystemWork->game.partnerHp = 0;
  if (g_SystemWork->game.partnerHp <= 0) return;
  if (u->routine[0] != EM_ROUTINE_NORMAL || u->routine[1] != EM2B_CARRY)
    EmPlayerPortGet().PartnerSetExtRoutine(u, Em2bPartnerReleased);
}

void Em2bPartnerReleased(EnemyBase* c) {
  Em2b* u = GiantOf(c);
  if (!u) return EmPlayerPortGet().PartnerClearExtRoutine();
  Lend lend(c, u);
  PartnerFrame(c);
  if (c->routine[2] == 0) {
    PlaceIn(c, u, -284.0f, 2067.51f, true);
    EmHitSetTimer(&c->hitRecord, 0, 30);
    Em2bPlayOn(u, c, u->partnerMotions, 210, EM_NO_KEYS, 0, kPlay1);
    c->routine[2] = 1;
  }
  const uint16_t s = Em2bStepOn(c, u->partnerMotions);
  if (FrameIn(c, 17.7f, 18.3f)) {
    const Vec4 at = Em2bJointAt(c, 0);
    u->partnerSound = EmTypeSound(u, 4, &at);
    EmTypeSoundOf(u, 5, 5, &at);
    if (g_SystemWork->game.costume == 2) {
      EmTypeSoundOf(u, 5, 11, &at);
      EmTypeSound(u, 69, &at);
    }
  }
  if (!EmEnded(s)) return;
  // The held routine took the own-presentation flag and the collision away, and the carry does not
  // give them back, so the release has to restore both.
  c->flags |= kOwnFlag;
  HitBodySwitch(&c->body, true);
  EmPlayerPortGet().PartnerClearExtRoutine();
}

// Has no ending of its own: it goes on stepping the motion and does not clear itself, even when
// the giant is gone.
void Em2bPartnerCrushed(EnemyBase* c) {
  Em2b* u = GiantOf(c);
  if (!u) return;
  Lend lend(c, u);
  PartnerFrame(c);
  if (c->routine[2] == 0) {
    Em2bPlayOn(u, c, u->partnerMotions, 212, EM_NO_KEYS, 0, kPlay1);
    c->routine[2] = 1;
  }
  Em2bStepOn(c, u->partnerMotions);
}

// ---- The prompts ------------------------------------------------------------------------------------------

void Em2bDodgePromptTaken(void* giant, int32_t) {
  auto* u = static_cast<Em2b*>(giant);
  if (!u || !UnitIsLive(u)) return;
  EmPlayerPortGet().PlSetExtRoutine(u, Em2bPlayerDodge);
  GameRankEvent(9);
}

void Em2bDuckPromptTaken(void* giant, int32_t) {
  auto* u = static_cast<Em2b*>(giant);
  if (!u || !UnitIsLive(u)) return;
  EmPlayerPortGet().PlSetExtRoutine(u, Em2bPlayerDuck);
  // Taking the prompt reports event 9; the duck itself reports 11 later, when its motion starts.
  GameRankEvent(9);
}
