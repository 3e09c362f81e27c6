/*
 * Runs the leaning climbable device as it stands, is pushed over, lies and is raised again. Calls
 * such as push, fall and play set a state, start a motion and choose a routine; Move runs that
 * routine once a frame and passes on to lying or standing when the motion ends. The standing and
 * lying routines offer the prompts, whose own routines call ObjDevicePush and ObjDevicePlay. Two
 * delays, the hidden bit and an enemy's reservation decide who may use a device, and the queries
 * walk the live pool to find one. Standing prompts wait until ObjDeviceSetMotions has been called.
 */
#include "prog/object/device/obj_device.h"

#include <cmath>

#include "prog/enemy/family/sense/em_crowd.h"
#include "prog/object/device/obj_device_actions.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr int kPromptDelay = 90;
constexpr int kRaiseDelay = 60;
constexpr int kPushFrames = 17;
constexpr float kVolumeSize = 5000.0f;
constexpr uint8_t kVolumeFlags = 0x10;
constexpr float kNearTop = 2000.0f;
constexpr float kLyingReach = 1000.0f;
constexpr float kLyingHeight = 40000.0f;
constexpr float kRaisedHalfAngle = 0.7853982f;  // ahead: within 45 degrees of the facing
// The sounds of its motions' sound keys.
constexpr int kSoundCategory = 6;
constexpr int kSoundFall = 63;
constexpr int kSoundSet = 65;
constexpr float kPanelReach = 2000.0f;

// The fall's start frames by the movable part's x angle: the first bound the angle lies above.
struct FallStart {
  float above;
  int frame;
};
constexpr FallStart kFallStarts[] = {{-0.3490659f, 14}, {-0.5235988f, 13}, {-0.6981317f, 12}, {-0.8726646f, 11},
                                     {-1.0471976f, 10}, {-1.2217305f, 8},  {-1.3962635f, 6},  {-1.5707964f, 4}};

// Joint 0 is the part that leans the device: its x rotation is kDeviceRaised when standing and 0
// after ObjDeviceReset. Callers test for null before they use it.
ModelPart* Frame(ObjDevice* d) { return ModelGetJoint(d, 0); }

void SetRoutine(ObjDevice* d, uint8_t routine) {
  d->routine[0] = 1;
  d->routine[1] = routine;
  d->routine[2] = d->routine[3] = 0;
}

void UnitPush(ObjDevice* d, bool on) {
  if (on)
    d->body.flags |= HIT_BODY_PUSH;
  else
    d->body.flags &= ~HIT_BODY_PUSH;
  // Just the push bit is copied to the second body; its other flags stay its own.
  if (d->secondBody) d->secondBody->flags = static_cast<uint16_t>((d->secondBody->flags & ~HIT_BODY_PUSH) | (d->body.flags & HIT_BODY_PUSH));
}

// Root motion may carry the device off its place while it plays; Stand puts it back at home.
void StartMotion(ObjDevice* d, int motion, int keys, int start) {
  MotSet(d, &d->motion, d->Motion(motion), d->Keys(keys), 0, MOT_PLAY_ROOT_MOTION, start);
}

// A sound key of the playing motion: the sound at the device; true when one came this frame.
bool SoundKey(ObjDevice* d, int sound) {
  if (!d->motion.current.soundCue) return false;
  ObjDeviceSound(kSoundCategory, sound, &d->position.x, 0, &d->flags);
  // Clearing the cue keeps one key from sounding again on the next frame.
  d->motion.current.soundCue = 0;
  return true;
}

// MotUpdate advances the motion, so this is called once a frame, after SoundKey has read the cue
// of an earlier update. A device without motion data counts as ended and so cannot stay stuck in a
// moving routine.
bool MotionEnded(ObjDevice* d) { return (MotUpdate(d) & MOT_STATUS_AT_END) != 0 || !d->motion.data; }

void Stand(ObjDevice* d) {
  d->position = d->home;
  d->rotation.y = d->homeYaw;
  if (ModelPart* frame = Frame(d)) frame->rotation = Vec4{kDeviceRaised, 0.0f, 0.0f, 0.0f};
  d->MatrixUpdate();
  // Move counts the delay down before it runs the routine, so a delay of 90 lets the prompts
  // return on the 90th Move.
  if ((d->control & DEVICE_MOTIONS_GIVEN) && d->state == DEVICE_STANDING && d->promptDelay == 0)
    ObjDeviceOfferStandingPrompts(d);
  // Cleared after the offers, so the bit holds for one standing frame; the partner's climb sets it
  // again on each of its frames.
  d->control &= ~DEVICE_NO_PROMPT;
}

void Lie(ObjDevice* d) {
  d->state = DEVICE_LYING;
  ObjDeviceOfferRaisePrompt(d);
}

void Moving(ObjDevice* d) {
  d->state = DEVICE_ANIMATING;
  // The timer marks the state and leaves the motion alone. Set to 17, it gives DEVICE_FALLING for
  // the one Move in which it reaches 0, and the next Move writes DEVICE_ANIMATING again. A motion
  // that ends in that same Move wins with DEVICE_LYING.
  if (d->pushTimer > 0 && --d->pushTimer == 0) d->state = DEVICE_FALLING;
  SoundKey(d, kSoundFall);
  if (MotionEnded(d)) {
    d->state = DEVICE_LYING;
    SetRoutine(d, DEVICE_ROUTINE_LIE);
  }
}

// Every live vault panel of the pool (placed or made by a room script) with hit points, not broken,
// within 2000 units of the top breaks from it.
void BreakPanels(ObjDevice* d) {
  // ObjDeviceTop works from position, yaw and steps, not from the movable part's angle, so the
  // reach is measured from the top of the raised device even while the part is still turning.
  const Vec4 top = ObjDeviceTop(d);
  EmForEachUnitOfId(OBJEM_VAULT_PANEL, [&](EnemyBase* panel) {
    if (panel->hp <= 0 || (ObjObjemPortGet().EmVaultPanelGetRecord(panel) & ETC_WORD_USED_UP)) return false;
    if (MathDistance(&panel->position, &top) <= kPanelReach) ObjObjemPortGet().EmVaultPanelBreakFrom(panel, &top);
    return false;
  });
}

void SetAnimation(ObjDevice* d) {
  d->state = DEVICE_ANIMATING;
  if (SoundKey(d, kSoundSet)) BreakPanels(d);
  if (MotionEnded(d)) {
    d->state = DEVICE_STANDING;
    SetRoutine(d, DEVICE_ROUTINE_STAND);
  }
}

}  // namespace

const MotionData* ObjDevice::Motion(int slot) const {
  return slot >= 0 && slot < OBJ_DEVICE_MOTIONS && motions[slot].base ? &motions[slot] : nullptr;
}

const MotFrameTable* ObjDevice::Keys(int slot) const {
  return slot >= 0 && slot < OBJ_DEVICE_MOTIONS && keys[slot].entries ? &keys[slot] : nullptr;
}

void ObjDevice::Move() {
  // Both delays run on while the device is hidden.
  if (promptDelay > 0) --promptDelay;
  if (raiseDelay > 0) --raiseDelay;
  if (control & DEVICE_HIDDEN) {
    // Neither the routine nor the hit body is stepped while hidden, so a motion under way halts
    // and goes on after ObjDeviceShow.
    UnitPush(this, false);
    return;
  }
  switch (routine[1]) {
    case DEVICE_ROUTINE_STAND: Stand(this); break;
    case DEVICE_ROUTINE_MOVING: Moving(this); break;
    case DEVICE_ROUTINE_LIE: Lie(this); break;
    case DEVICE_ROUTINE_SET: SetAnimation(this); break;
    default: break;
  }
  HitBodyStep(&body);
}

ObjDevice* ObjCreateDevice(const PlacementData& data, const Vec4* position, const Vec4* rotation, uint32_t record) {
  // The low 8 bits of the record pick the persistent word, the same bits that d->record keeps.
  // Having no word at all does not stop the device from being made.
  const uint16_t* word = RoomGetEtcWord(static_cast<int>(record & 0xFF), g_SystemWork->game.currentRoom);
  if (word && (*word & ETC_WORD_USED_UP)) return nullptr;
  auto* d = static_cast<ObjDevice*>(g_ObjPool.Create(OBJ_KIND_DEVICE));
  if (!d) return nullptr;
  d->record = static_cast<uint8_t>(record);
  if (!ModelSetData(d, data.model, data.modelLength, data.texture, data.textureLength)) {
    // The pool slot is already taken by now, so it must be given back when the model data are
    // refused.
    ObjRelease(&g_ObjPool, d);
    return nullptr;
  }
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{kVolumeSize, kVolumeSize, kVolumeSize, 0.0f};
  ModelVolumeSet(&d->volume, 0, 1, &centre, &size, kVolumeFlags);
  HitBodyInit(&d->body, 0.0f, 1000.0f, -700.0f, 330.0f, 600.0f, 600, 1000.0f, 0, HIT_BODY_BOX, 0);
  d->body.flags = static_cast<uint16_t>((d->body.flags | HIT_BODY_RANK2) & ~HIT_BODY_BACKGROUND);
  d->position = position ? *position : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
  d->position.w = 1.0f;
  d->rotation = rotation ? *rotation : Vec4{};
  if (ModelPart* frame = Frame(d)) frame->rotation = Vec4{kDeviceRaised, 0.0f, 0.0f, 0.0f};
  d->state = DEVICE_STANDING;
  d->steps = OBJ_DEVICE_STEPS;
  // Stand writes home and homeYaw back every frame, so moving a standing device means changing
  // these; a change to position alone is lost on the next Move.
  d->home = d->position;
  d->homeYaw = d->rotation.y;
  d->camera = -1;
  SetRoutine(d, DEVICE_ROUTINE_STAND);
  d->MatrixUpdate();
  return d;
}

void ObjDeviceSetMotions(ObjDevice* d, const ObjDeviceBlocks& blocks) {
  if (!d) return;
  for (int i = 0; i < OBJ_DEVICE_MOTIONS; ++i) {
    // Slots 11 to 15 hold key tables and the others hold motions, so a block is bound into one of
    // the two arrays and the other entry of that slot stays empty.
    const bool table = i >= DEVICE_KEYS_SET2 && i <= DEVICE_KEYS_FALL;
    // Cleared before the test for a block, so a missing one leaves the slot unbound even if an
    // earlier table had filled it, and Motion and Keys then answer null.
    d->motions[i] = MotionData{};
    d->keys[i] = MotFrameTable{};
    if (!blocks.data[i]) continue;
    const char* name = blocks.names && blocks.names[i] ? blocks.names[i] : "device motion";
    if (table)
      MotFrameTableBind(&d->keys[i], blocks.data[i], blocks.length[i], name);
    else
      MotionDataBind(&d->motions[i], blocks.data[i], blocks.length[i], name);
  }
  d->control |= DEVICE_MOTIONS_GIVEN;
}

void ObjDeviceSetSteps(ObjDevice* d, int steps, int subKind) {
  if (!d) return;
  // The count feeds both ObjDeviceTop and the rung counter of the climbs, so the height of the top
  // and the length of a climb change together.
  d->steps = steps;
  d->variant = static_cast<uint8_t>(subKind);
}

void ObjDeviceSetCamera(ObjDevice* d, int camera) {
  if (d) d->camera = camera;
}

int ObjDeviceGetState(const ObjDevice* d) { return d ? d->state : 0; }
int ObjDeviceGetSubKind(const ObjDevice* d) { return d ? d->variant : 0; }
int ObjDeviceGetSteps(const ObjDevice* d) { return d ? d->steps : 0; }

void ObjDeviceReset(ObjDevice* d) {
  if (!d) return;
  d->state = DEVICE_LYING;
  if (ModelPart* frame = Frame(d)) frame->rotation = Vec4{};
  UnitPush(d, false);
  SetRoutine(d, DEVICE_ROUTINE_LIE);
}

// The pose is not touched here: position, lean and matrix follow when Stand runs in the next Move
// that finds the device visible.
void ObjDeviceStand(ObjDevice* d) {
  if (!d) return;
  d->state = DEVICE_STANDING;
  SetRoutine(d, DEVICE_ROUTINE_STAND);
}

void ObjDevicePush(ObjDevice* d, int motion, int keys) {
  if (!d) return;
  // Seen until the next Move, where Moving overwrites it with DEVICE_ANIMATING.
  d->state = DEVICE_PUSHED;
  d->pushTimer = kPushFrames;
  UnitPush(d, false);
  StartMotion(d, motion, keys, 0);
  SetRoutine(d, DEVICE_ROUTINE_MOVING);
}

int ObjDeviceFallStartFrame(float angle) {
  // The bounds run from nearly flat to steep and the first one passed wins, so their order
  // matters. An angle of -1.1 fails the first five, passes -1.2217305 and starts the fall at frame
  // 8; kDeviceRaised passes none and starts it at 0.
  for (const FallStart& f : kFallStarts)
    if (angle > f.above) return f.frame;
  return 0;
}

void ObjDeviceFall(ObjDevice* d) {
  if (!d) return;
  d->state = DEVICE_FALLING;
  // Stops the timer of an earlier push, which would otherwise show DEVICE_FALLING a second time.
  d->pushTimer = 0;
  UnitPush(d, false);
  const ModelPart* frame = Frame(d);
  // Without a movable part the angle counts as 0, which gives start frame 14.
  StartMotion(d, DEVICE_PUSH_FALL, DEVICE_KEYS_FALL, ObjDeviceFallStartFrame(frame ? frame->rotation.x : 0.0f));
  SetRoutine(d, DEVICE_ROUTINE_MOVING);
}

void ObjDevicePlay(ObjDevice* d, int set) {
  if (!d) return;
  d->state = DEVICE_ANIMATING;
  // Any number but 1 plays set 2, the one the player's raise asks for. Either set ends with the
  // device standing.
  if (set == 1)
    StartMotion(d, DEVICE_SET1, DEVICE_KEYS_SET1, 0);
  else
    StartMotion(d, DEVICE_SET2, DEVICE_KEYS_SET2, 0);
  SetRoutine(d, DEVICE_ROUTINE_SET);
}

void ObjDeviceHide(ObjDevice* d) {
  if (!d) return;
  d->control |= DEVICE_HIDDEN;
  d->flags &= ~UNIT_DATA_BOUND;
}

void ObjDeviceShow(ObjDevice* d) {
  if (!d) return;
  d->control &= ~DEVICE_HIDDEN;
  d->flags |= UNIT_DATA_BOUND;
}

void ObjDeviceSetDelay(ObjDevice* d) {
  if (d) d->promptDelay = kPromptDelay;
}

void ObjDeviceSetRaiseDelay(ObjDevice* d) {
  if (d) d->raiseDelay = kRaiseDelay;
}

bool ObjDeviceCanBeClimbed(const ObjDevice* d) {
  return d && d->state == DEVICE_STANDING && d->promptDelay == 0 && !(d->control & DEVICE_HIDDEN);
}

bool ObjDeviceIsLyingFree(const ObjDevice* d) { return d && d->state == DEVICE_LYING && d->raiseDelay == 0; }

bool ObjDeviceIsVisible(const ObjDevice* d) { return d && !(d->control & DEVICE_HIDDEN); }

bool ObjDeviceUsableByEnemy(const ObjDevice* d, int) {
  if (!ObjDeviceCanBeClimbed(d)) return false;
  const EnemyBase* user = d->user.Get();
  // A holder without hit points no longer blocks the device, even if it was never released. The
  // asker is not known here, so ask before reserving: afterwards a living holder gets false for
  // its own device.
  return !user || user->hp <= 0;
}

void ObjDeviceReserve(ObjDevice* d, int fromTop, EnemyBase* user) {
  if (!d) return;
  // An earlier holder is replaced without a check, so ObjDeviceUsableByEnemy has to be asked
  // first.
  d->user.Set(user);
  d->userFromTop = fromTop ? 1 : 0;
}

void ObjDeviceRelease(ObjDevice* d) {
  if (d) d->user.Clear();
}

namespace {

template <typename Visit>
void ForEachDevice(Visit visit) {
  // The next link is read after the visit, so a visitor must not take the unit out of the list.
  // The kind is tested before the cast because the pool holds other room objects too.
  for (BaseObject* u = g_ObjPool.LiveHead(); u; u = u->next) {
    auto* o = static_cast<RoomObject*>(u);
    if (UnitIsLive(o) && o->id == OBJ_KIND_DEVICE) visit(static_cast<ObjDevice*>(o));
  }
}

}  // namespace

void ObjDeviceAllHidden(int flag) {
  ForEachDevice([flag](ObjDevice* d) {
    if (flag == 1) {
      if (d->control & DEVICE_SAVED_HIDDEN)
        ObjDeviceHide(d);
      else
        ObjDeviceShow(d);
      return;
    }
    // Saves and restores must alternate: a second save before the restore would find every device
    // hidden and record that as its former state.
    if (d->control & DEVICE_HIDDEN)
      d->control |= DEVICE_SAVED_HIDDEN;
    else
      d->control &= ~DEVICE_SAVED_HIDDEN;
    ObjDeviceHide(d);
  });
}

Vec4 ObjDeviceTop(const ObjDevice* d) {
  // With 6 steps the top is about 3200 units up and 1164.7 back, or 2200 up for sub-kind 1. At yaw
  // 0 back means towards negative z, at 90 degrees towards negative x.
  const float up = kDeviceRungUp * static_cast<float>(d->steps) - (d->variant == 1 ? kDeviceSubKind1Drop : 0.0f);
  const float back = kDeviceRungBack * static_cast<float>(d->steps);
  const float yaw = d->rotation.y;
  return Vec4{d->position.x - back * std::sin(yaw), d->position.y + up, d->position.z - back * std::cos(yaw), 1.0f};
}

bool ObjDeviceNearTop(const Vec4* point) {
  bool clear = true;
  ForEachDevice([&](ObjDevice* d) {
    if (d->state != DEVICE_STANDING || !ObjDeviceIsVisible(d)) return;
    const Vec4 top = ObjDeviceTop(d);
    if (MathDistance(&top, point) <= kNearTop) clear = false;
  });
  return clear;
}

bool ObjDeviceAnyLying(const ModelObject* unit) {
  bool found = false;
  ForEachDevice([&](ObjDevice* d) {
    // Being pushed, falling or being raised counts as lying here, since just the standing state is
    // left out.
    if (d->state == DEVICE_STANDING) return;
    const float dx = d->position.x - unit->position.x, dz = d->position.z - unit->position.z;
    if (dx * dx + dz * dz <= kLyingReach * kLyingReach && std::fabs(d->position.y - unit->position.y) <= kLyingHeight)
      found = true;
  });
  return found;
}

bool ObjDeviceRaisedAhead(const ModelObject* unit) {
  bool found = false;
  ForEachDevice([&](ObjDevice* d) {
    if (found || d->state != DEVICE_STANDING || !ObjDeviceIsVisible(d)) return;
    const float dx = d->position.x - unit->position.x, dz = d->position.z - unit->position.z;
    if (dx * dx + dz * dz > kLyingReach * kLyingReach) return;
    if (std::fabs(MathWrapAngle(MathYawTo(&unit->position, &d->position) - unit->rotation.y)) > kRaisedHalfAngle) return;
    const Vec4 top = ObjDeviceTop(d);
    const float tx = top.x - unit->position.x, tz = top.z - unit->position.z;
    // The rise must be at least the level distance to the top. A unit 800 units in front of a
    // 6-step device has about 3200 against 1964.7 and passes; with 4 steps and sub-kind 1 it is
    // 1133.3 against 1576.5, which fails.
    found = top.y - unit->position.y >= std::sqrt(tx * tx + tz * tz);  // 45 degrees or steeper
  });
  return found;
}

int ObjDeviceFindForPartner(ModelObject* partner) {
  if (!ObjDeviceFindForPartnerReady(partner)) return 0;
  ObjDevice* found = nullptr;
  ForEachDevice([&](ObjDevice* d) {
    // The first match in pool order is taken, which need not be the nearest.
    if (!found && ObjDevicePartnerMayClimb(d, partner)) found = d;
  });
  if (!found) return 0;
  ObjDevicePartnerStart(found, partner);
  return 1;
}
