/*
 * Builds one enemy type and runs its frame, from models, worn and hand-held objects and hit shapes
 * to timers, sight, head, face, sounds and fades. Move is the path through it: damage is checked,
 * the flags that last one frame are dropped, timers run down, and Em39Perceive refreshes yaws and
 * routes, so that the routine picked by routine[0] acts on current values. Pushing, background
 * collision, fades, cues and the saved hp follow, since they depend on where that routine left the
 * body. Scripts steer it from outside through Em39RunScript, which changes scriptMode, the flags
 * or the state for the next Move to carry on.
 */
#include "prog/em/em39.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_hit_test.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/route/route.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"

const char EM39_MODULE_FILE[] = "rel\\em39.rel";

// The attack records (reach, word 8, damage, no flags, word 10).
const EmAttackParam Em39AttackTable[EM39_ATTACKS] = {
    {300.0f, 8, 800, 0, 0, 10},  {300.0f, 8, 1500, 0, 0, 10}, {200.0f, 8, 800, 0, 0, 10}, {6000.0f, 8, 1000, 0, 0, 10},
    {200.0f, 8, 1000, 0, 0, 10}, {200.0f, 8, 1000, 0, 0, 10}, {200.0f, 8, 1500, 0, 0, 10}, {200.0f, 8, 1500, 0, 0, 10},
    {200.0f, 8, 500, 0, 0, 10},  {200.0f, 8, 500, 0, 0, 10},  {200.0f, 8, 500, 0, 0, 10},
};

namespace {

constexpr float kPi = kMathPi;
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION;
enum : uint32_t { kEffects = 3, kHandTextures = 19 };
// The effects of every id; the background attribute that blocks its sight; its body's start flags.
enum : uint32_t { kAllEffects = 0xFFFFFFFFu, kSightBlock = 0x4000 };
enum : uint16_t { kBodyFlags = 0x2000 };
const char kMask[] = "XFile\\Em\\em39\\em3905.pmd";

struct Part {
  uint32_t model, textures;
  const char* draw;
};
// extras must match the rows filled in extra, because Init loops by it. kEarly leaves its fourth
// row zeroed, and a count of 4 there would ask for model 0 with a null draw path.
struct Body {
  Part main;
  Part extra[4];
  int extras;
};
const Body kEarly{{20, 22, "XFile\\Em\\em39\\em3900a.pmd"},
                  {{4, 15, "XFile\\Em\\em39\\em3901.pmd"}, {5, 23, "XFile\\Em\\em39\\em3902.pmd"},
                   {6, 17, "XFile\\Em\\em39\\em3903.pmd"}},
                  3};
// This form fills the whole extra array. A fifth part needs a wider array here and room in
// u->extraParts, which Init fills with the same index.
const Body kLateA{{25, 28, "XFile\\Em\\em39\\em3900b.pmd"},
                  {{4, 15, "XFile\\Em\\em39\\em3901.pmd"}, {5, 29, "XFile\\Em\\em39\\em3902.pmd"},
                   {26, 30, "XFile\\Em\\em39\\em3906a.pmd"}, {27, 31, "XFile\\Em\\em39\\em3907.pmd"}},
                  4};
const Body kLateB{{305, 308, "XFile\\Em\\em39\\em3910.pmd"},
                  {{306, 308, "XFile\\Em\\em39\\em3911.pmd"}, {307, 308, "XFile\\Em\\em39\\em3912.pmd"}},
                  2};

// second is read for the late rows alone: above 0 it sends the row to HitShapeAddEx, at 0 to plain
// HitShapeAdd.
struct ShapeRow {
  float x, y, z, radius, length, second;
  // The first row of kShapes holds 5, which is joint 4, the joint Em39PlayVoice speaks from.
  uint16_t joint;  // joint + 1
  uint8_t kind;
};
// Row 0 goes to HitShapeInit and rows 1 to 9 to u->shapes[0] to [8], so the first row is not
// interchangeable with the others.
constexpr ShapeRow kShapes[10] = {
    {0, 0, 0, 130, 100, 0, 5, 1},      {0, -30, 0, 200, 300, 0, 2, 1},   {-20, -400, 0, 150, 400, 0, 20, 1},
    {20, -400, 0, 150, 400, 0, 24, 1}, {-300, 0, 0, 100, 400, 0, 9, 3},  {0, 0, 0, 100, 400, 0, 15, 3},
    {-20, -300, 0, 170, 300, 0, 19, 1}, {20, -300, 0, 170, 300, 0, 23, 1}, {-300, 0, 0, 120, 300, 0, 8, 3},
    {0, 0, 0, 120, 300, 0, 14, 3},
};
// The late forms' ten (a second radius marks the wide ones).
constexpr ShapeRow kLateShapes[10] = {
    {0, 0, 0, 50, 60, 0, 98, 3},           {0, 0, 0, 50, 60, 0, 99, 3},
    {200, -50, 0, 450, 70, 100, 100, 3},   {0, 0, 0, 50, 60, 0, 101, 3},
    {-120, -30, -50, 250, 60, 100, 102, 3}, {-120, -30, 0, 250, 60, 50, 123, 3},
    {-120, -30, 0, 300, 60, 50, 124, 3},   {-120, -30, 0, 300, 60, 50, 125, 3},
    {-120, -30, 0, 400, 60, 50, 126, 3},   {-120, -30, 0, 250, 60, 50, 127, 3},
};

// The joint order of the body (120 joints).
struct JointOrder {
  // Two bytes per entry: the joint number, then a zero.
  uint8_t bytes[240];
  constexpr JointOrder() : bytes() {
    int n = 0;
    const auto put = [&](int j) { bytes[2 * n] = static_cast<uint8_t>(j), bytes[2 * n + 1] = 0, ++n; };
    const auto run = [&](int a, int b) {
      for (int j = a; j <= b; ++j) put(j);
    };
    // The runs swap blocks of joints: entry 5 holds 11 and entry 11 holds 5, entry 34 holds 49 and
    // entry 49 holds 34, while 0 to 4, 17 and 64 to 119 stand for themselves. The lengths must add
    // up to 120 (34 + 30 + 56). One more would write past bytes and fail to compile, as
    // kJointOrder is constexpr; one fewer would quietly leave a zero entry at the end.
    run(0, 4), run(11, 16), run(5, 10), put(17), run(22, 25), run(18, 21), run(26, 31), put(33), put(32);
    run(49, 63), run(34, 48), run(64, 119);
  }
};
constexpr JointOrder kJointOrder{};

void SetupShapes(Em39* u) {
  const ShapeRow& h = kShapes[0];
  HitShapeInit(u, h.x, h.y, h.z, h.radius, h.length, h.joint, h.kind);
  // n runs on through both loops, so the late rows land in u->shapes[9] to [18] and the array
  // needs 19 places for a late form.
  int n = 0;
  for (int i = 1; i < 10; ++i) {
    const ShapeRow& r = kShapes[i];
    HitShapeAdd(u, &u->shapes[n++], r.x, r.y, r.z, r.radius, r.length, r.joint, r.kind);
  }
  if (!u->Late()) return;
  for (const ShapeRow& r : kLateShapes) {
    if (r.second > 0.0f)
      HitShapeAddEx(u, &u->shapes[n++], r.x, r.y, r.z, r.radius, r.length, r.second, r.joint, r.kind);
    else
      HitShapeAdd(u, &u->shapes[n++], r.x, r.y, r.z, r.radius, r.length, r.joint, r.kind);
  }
}

// Returns null when a block is missing or the object can't be made. Init stores the result either
// way, so later users must test what Get returns.
ModelObject* HeldObject(Em39* u, uint32_t model, uint32_t textures, int kind, const char* draw, int joint) {
  const EmBlock m = EmPackSlot(u, model), t = EmPackSlot(u, textures);
  if (!m || !t) {
    // With both blocks missing the report names the model slot.
    EmTypeReport(u, m ? textures : model, "(a hand-held object's block) is absent: it goes without it");
    return nullptr;
  }
  const Vec4 zero{0.0f, 0.0f, 0.0f, 1.0f};
  EmObjemPort& objem = EmObjemPortGet();
  ModelObject* o = objem.EmHeldObjectCreate(m, t, &zero, &zero, 0, kind);
  if (!o) return nullptr;
  ModelPmdAttach(draw, o, nullptr, MODEL_PMD_CLASS_ROOM);
  objem.EmHeldObjectAttach(o, u, joint, 0);
  return o;
}

void CreateWorn(Em39* u) {
  const EmBlock m = EmPackSlot(u, 21), t = EmPackSlot(u, 24);
  if (!m || !t) {
    EmTypeReport(u, m ? 24 : 21, "(the worn object's block) is absent: it goes without it");
    return;
  }
  const Vec4 offset{0.0f, 146.0f, 22.6f, 1.0f}, zero{0.0f, 0.0f, 0.0f, 0.0f};
  EmObjectPort& objects = EmObjectPortGet();
  ModelObject* o = objects.ObjCreateDoorBar(m, t, &offset, &zero);
  // Stored before the null test, so the reference agrees with what was created even when that is
  // nothing; Move and the destructor both test it.
  u->wornObject.Set(o);
  if (!o) return;
  objects.ObjSetFollow(o, u, 4, 1);
  ModelPmdAttach("XFile\\Em\\em39\\em3904a.pmd", o, nullptr, MODEL_PMD_CLASS_ROOM);
}

// The form and startKind choose the state, but the first motion depends on the form alone: 245
// without keys when late, 114 with keys 115 when early. The same startKind can differ between
// them: 4 idles in an early form and falls to the default case in a late one.
void FirstState(Em39* u) {
  const uint8_t mode = u->startKind;
  uint8_t sub;
  uint32_t motion, keys;
  if (u->Late()) {
    switch (mode) {
      case 1: sub = EM39_IDLE; break;
      case 2: sub = EM39_OPENING_A; break;
      case 3: sub = EM39_OPENING_B; break;
      case 5: case 6: sub = EM39_SCRIPT_POSE_A; break;
      default:
        // Reached by startKind 0, 4 or anything above 6. The room and the variant must both match
        // for the pose; otherwise it idles.
        sub = g_SystemWork->game.currentRoom == EM39_ROOM_AGAIN && u->variant == EM39_LATE_B ? EM39_SCRIPT_POSE_B
                                                                                               : EM39_IDLE;
    }
    motion = 245, keys = EM_NO_KEYS;
  } else {
    sub = mode == 1 || mode == 4 ? EM39_IDLE : EM39_VANISH;
    motion = 114, keys = 115;
  }
  EmSetRoutine(u, EM_ROUTINE_NORMAL, sub);
  EmTypePlay(u, motion, keys, 0, kPlay1);
}

// The aim blend's motion work: a block of its own (208 bytes, or the work's size) in the current area;
// without room the gun states play their base motions alone.
enum : uint32_t { kAimBlock = 208 };
void TakeAimLayer(Em39* u) {
  // The larger of the two sizes, because a MotWork is built in place in this block and must fit if
  // the type ever grows past 208 bytes.
  constexpr uint32_t bytes = sizeof(MotWork) > kAimBlock ? static_cast<uint32_t>(sizeof(MotWork)) : kAimBlock;
  void* block = MemAlloc(bytes, "em39", 0, 0, MEM_AREA_CURRENT, 16);
  if (!block) {
    EmTypeReport(u, 123, "(the aim blend's block) has no room: the gun states aim without the blend");
    return;
  }
  u->aimLayer = new (block) MotWork();
}

void Init(Em39* u) {
  // These pointers are emptied before the body is set, since a failure there leaves Init at once.
  // Em39SetHands also removes whatever non-null node it finds here, so a stale value would be
  // taken for a real hand.
  u->handNodes[0] = u->handNodes[1] = nullptr;
  u->maskNode = nullptr;
  for (ModelData*& e : u->extraParts) e = nullptr;
  u->wornObject.Clear();
  const Body& body = u->variant == EM39_LATE_A ? kLateA : u->variant == EM39_LATE_B ? kLateB : kEarly;
  // On failure FirstState isn't reached, and it is what moves the routine to EM_ROUTINE_NORMAL;
  // InitAndRun tests for that before running a state.
  if (!EmTypeSetBody(u, body.main.model, body.main.textures, body.main.draw)) return;
  for (int i = 0; i < body.extras; ++i)
    u->extraParts[i] = EmTypeAddModel(u, body.extra[i].model, body.extra[i].textures, body.extra[i].draw);
  if (u->variant != EM39_LATE_B) u->maskNode = EmTypeAddModel(u, 8, 15, kMask);
  if (!u->Late()) CreateWorn(u);
  // 255 equals no real pose, so the call below isn't turned away as a repeat and the hands do get
  // built.
  u->handPose = 255;
  Em39SetHands(u, 1);
  if (!u->Late()) {
    u->heldPole.Set(HeldObject(u, 36, 37, 260, "XFile\\Em\\wep\\wep2600.pmd", 10));
    u->heldGun.Set(HeldObject(u, 42, 43, 270, "XFile\\Em\\wep\\wep2700.pmd", 10));
    u->heldRifle.Set(HeldObject(u, 48, 49, 280, "XFile\\Em\\wep\\wep2800.pmd", 16));
    Em39PlayHeld(u, u->heldPole.Get(), 38, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
    // Gun and rifle start hidden, leaving the pole as the one in view; Em39SelectHeld swaps them
    // later.
    EmObjemPort& objem = EmObjemPortGet();
    if (ModelObject* g = u->heldGun.Get()) objem.EmHeldObjectShow(g, 0);
    if (ModelObject* r = u->heldRifle.Get()) objem.EmHeldObjectShow(r, 0);
  }
  u->heldThrow.Clear();
  // The table covers joints 0 to 119. A body with more parts goes without it, as a lookup for
  // joint 120 would read past its end.
  u->mirrorTable = u->partCount <= 120 ? kJointOrder.bytes : nullptr;
  TakeAimLayer(u);
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{10000.0f, 10000.0f, 10000.0f, 1.0f};
  ModelVolumeSet(&u->volume, 0, 0, &centre, &size, 2);
  // Timers puts back the same 500 and 400 when bodyShrinkTimer runs out, so a change of size
  // belongs in both places.
  HitBodyInit(&u->body, 0.0f, 0.0f, 0.0f, 500.0f, 400.0f, 400, 900.0f, 1, kBodyFlags, 10);
  SetupShapes(u);
  u->aimPart = 2;
  u->aimOffset[0] = u->aimOffset[1] = u->aimOffset[2] = 0.0f;
  EmTypeRegisterEffects(u, kEffects, EM39_BANK);
  u->typeFlags = 0;
  u->attackPause = 0, u->rangedPause = 300, u->lungePause = 450, u->dodgePause = 0, u->slowTimer = 0;
  u->awayTimer = 0, u->areaDamagePause = 0, u->bodyShrinkTimer = 0, u->wornHits = 10;
  u->routeArea = u->lastAppear = EM39_NO_POINT;
  u->scriptMode = EM39_MODE_NONE;
  // 20 is the resting value: Em39StepFace does nothing from 20 up, until something sets a lower
  // step.
  u->faceStep = 20, u->faceMode = 0;
  EmEffectPort& fx = EmEffectPortGet();
  // Two separate groups let Em39KillEffects end one set of this creature's effects while the other
  // goes on.
  u->effectGroupA = static_cast<uint8_t>(fx.EffIdAlloc());
  u->effectGroupB = static_cast<uint8_t>(fx.EffIdAlloc());
  EmFlagSet(u, 5);
  // FirstState starts the motion and the step after it advances it once, so a pose exists before
  // InitAndRun goes on to the state in this same frame.
  FirstState(u);
  EmTypeStep(u);
}

void MoveDispatch(Em39* u);

// Move calls this ahead of the state routine, so a pause set by a state is first lowered on the
// following frame.
void Timers(Em39* u) {
  EmTimerDown(u->attackPause), EmTimerDown(u->rangedPause), EmTimerDown(u->lungePause);
  EmTimerDown(u->dodgePause), EmTimerDown(u->slowTimer), EmTimerDown(u->awayTimer);
  EmTimerDown(u->areaDamagePause);
  // The size comes back once, on the frame the count goes from 1 to 0. A timer already at 0 is
  // left alone, so the body isn't resized every frame.
  if (u->bodyShrinkTimer > 0 && --u->bodyShrinkTimer == 0) {
    u->body.flags &= static_cast<uint16_t>(~HIT_BODY_RANK1);
    HitBodySetSize(&u->body, 500.0f, 400.0f, 10);
  }
}

// The motion's cue byte: the voices and the footfalls.
void Cues(Em39* u) {
  // Taken by reference, because writing 0 marks the cue as used and keeps it from sounding again
  // next frame. A cue that no branch below knows keeps its value.
  uint8_t& cue = u->motion.current.soundCue;
  if (!cue) return;
  const int c = cue;
  // Voice ids are the cue less one: cues 31 to 53 speak ids 30 to 52.
  if (c == 7 || c == 10 || c == 26 || (c >= 31 && c <= 53) || c == 63 || c == 64) {
    cue = 0;
    Em39PlayVoice(u, c - 1);
    return;
  }
  const bool final = g_SystemWork->game.currentRoom == EM39_ROOM_FINAL;
  const ModelPart* root = ModelGetJoint(u, 0);
  const Vec4 at = root ? root->jointWorld : u->position;
  int step = -1;
  switch (c) {
    case 1: step = 95; break;
    case 2: step = 96; break;
    case 3: step = 97; break;
    case 4: step = 98; break;
    case 15: step = 99; break;
    case 58: step = 100; break;
    default: break;
  }
  if (step >= 0) {
    cue = 0;
    // The final room has its own footfalls, numbered from the cue: cue 15 plays 14 there and 99
    // elsewhere.
    EmTypeSound(u, final ? c - 1 : step, &at);
    return;
  }
  // These cues sound at the player's joint 4, or at the creature when he or the joint is absent.
  // With scenarioByte at 2 the cues 68, 69 and 85 play 85, 87 and 86; otherwise they play 67, 68
  // and 84.
  if (c == 68 || c == 69 || c == 85) {
    cue = 0;
    EnemyBase* p = Em39Player();
    const ModelPart* joint = p ? ModelGetJoint(p, 4) : nullptr;
    const Vec4 there = joint ? joint->jointWorld : at;
    const int kindTwo = c == 68 ? 85 : c == 69 ? 87 : 86;
    EmTypeSound(u, g_SystemWork->game.scenarioByte == 2 ? kindTwo : c - 1, &there);
  }
}

// Move calls this twice. The first call handles hiding and the travel fade; the second, with
// afterMove set, handles fadeLevel, which depends on the floor under the final position.
void Fades(Em39* u, bool afterMove) {
  if (!afterMove) {
    // Hiding is immediate, while coming back takes ten frames at 0.1 each.
    if (u->typeFlags & EM39_HIDDEN) u->factors[1] = 0.0f;
    else u->factors[1] = std::fmin(1.0f, u->factors[1] + 0.1f);
    const bool travel = (EmTypeEvents(u) & EM39_EV_TRAVEL) != 0;
    // Worked out as an int so that it can be clamped before it is narrowed: 250 + 8 becomes 255,
    // where a byte would wrap to 2. A full fade from 0 takes 32 frames.
    const int fade = u->travelFade + (travel ? 8 : -8);
    u->travelFade = static_cast<uint8_t>(fade < 0 ? 0 : fade > 255 ? 255 : fade);
    return;
  }
  const uint8_t* normal = nullptr;
  // Called for the normal it hands back; the height itself goes unused. The normal arrives as
  // bytes, so it is copied into floats before it is read.
  const float floor = HitGetFloorY(&HitSysSat, &u->position, &normal, 600.0f, 100000.0f, 0);
  (void)floor;
  float slope = 1.0f;
  if (normal) {
    float n[3];
    std::memcpy(n, normal, sizeof n);
    slope = n[1];
  }
  // fadeLevel rises when forced, when there is no floor normal, on ground steeper than about 37
  // degrees (a unit normal's y below 0.8), or when the camera is lower than the creature's
  // position. A missing normal needs its own test because slope then keeps its level value of 1.
  const bool up = (u->typeFlags & EM39_FADE_UP) || !normal || slope < 0.8f || g_SystemWork->camera.eye.y < u->position.y;
  const int fade = u->fadeLevel + (up ? 8 : -8);
  u->fadeLevel = static_cast<uint8_t>(fade < 0 ? 0 : fade > 255 ? 255 : fade);
}

// Writes hp back to the set entry every frame, low byte first: 800 (0x0320) is stored as 0x20,
// 0x03. Negative hp is stored as 0, since it would otherwise read back as a large number. The
// final room leaves the entry untouched.
void KeepHp(Em39* u) {
  if (g_SystemWork->game.currentRoom == EM39_ROOM_FINAL) return;
  if (uint8_t* e = EmGetSetEntry(u)) {
    const uint16_t hp = static_cast<uint16_t>(u->hp < 0 ? 0 : u->hp);
    e[EM_SET_ENTRY_HP] = static_cast<uint8_t>(hp), e[EM_SET_ENTRY_HP + 1] = static_cast<uint8_t>(hp >> 8);
  }
}

}  // namespace

// ---- The body's helpers ----------------------------------------------------------------------------------

uint32_t Em39Rand() { return EmTypeRand() & 0xFF; }
bool Em39Coin() { return (Em39Rand() & 1) != 0; }
int Em39Rank() { return g_SystemWork->game.rank; }
EnemyBase* Em39Player() { return EmTypePlayer(); }

void Em39NoHit(EnemyBase* u, uint8_t frames) { u->hitRecord.timer = frames; }

void Em39Play(Em39* u, uint32_t motion, uint32_t keys, uint32_t blend, uint32_t flags, int start) {
  EmTypePlay(u, motion, keys, blend, flags, start);
}

void Em39PlayHeld(Em39* u, ModelObject* object, uint32_t motion, uint32_t flags) {
  if (object) EmTypePlayOn(u, object, motion, EM_NO_KEYS, 0, flags);
}

void Em39Effect(Em39* u, int number, uint8_t group) {
  EmEffectSpawn(u, -1, nullptr, nullptr, EM39_BANK, number, 0, group, u);
}

// The id mask matches every effect, so the group and the owner alone decide what ends. Particles,
// effects and objects are ended by separate calls, and leaving one out would let that kind live
// on.
void Em39KillEffects(Em39* u, uint8_t group) {
  EmEffectPort& fx = EmEffectPortGet();
  fx.EffKillParticles(kAllEffects, group, u, u);
  fx.EffKill(kAllEffects, group, u);
  fx.EffKillObjects(kAllEffects, group, u);
}

void Em39BodyFlags(Em39* u, bool on) { EmTypeCollision(u, on); }

void Em39TurnTo(Em39* u, const Vec4& point, float max) { EmTypeTurnTo(u, point, max); }

void Em39TurnToPlayer(Em39* u, float max) {
  if (EnemyBase* p = Em39Player()) EmTypeTurnTo(u, p->position, max);
}

// The shared frame of the evading moves: it steps the motion, turns to the player while turnFrames
// lasts, and marks the creature as evading until the motion's cue event. hitSeen is latched here
// and not cleared, so a state must zero it before its first call.
uint16_t Em39EvadeFrame(Em39* u, float turn, uint8_t* events) {
  const uint16_t status = EmTypeStep(u);
  *events = EmTypeEvents(u);
  if (u->turnFrames > 0) --u->turnFrames, Em39TurnToPlayer(u, turn);
  // Tested before the flag is set, so the cue's own frame already counts as no longer evading.
  if (*events & EM39_EV_CUE) u->hitSeen = 1;
  if (!u->hitSeen) u->typeFlags |= EM39_EVADING;
  return status;
}

// Measures to goalPoint while a goal is active and to the player otherwise, as Em39Perceive fills
// targetDist2.
float Em39Distance(const Em39* u) { return std::sqrt(std::fmax(0.0f, u->targetDist2)); }

void Em39WalkOrRun(Em39* u) { EmSetMoveState(u, u->slowTimer > 0 ? EM39_WALK : EM39_RUN); }

int32_t Em39LeaveThreshold(uint8_t mode) {
  switch (mode) {
    case EM39_MODE_3: return 1000;
    case EM39_MODE_GONE: return 0;
    case EM39_MODE_1: case EM39_MODE_2: case EM39_MODE_4: return 500;
    default: return 1000;
  }
}

EmBlock Em39PlayerSlot(Em39* u, uint32_t slot) { return EmTypePlayerSlot(u, slot, "the item goes without it"); }

void Em39PlayVoice(Em39* u, int id) {
  // The old voice is stopped through its handle before the handle is overwritten; afterwards there
  // would be no way left to reach it.
  EmTypeSoundStop(&u->voiceHandle);
  const ModelPart* head = ModelGetJoint(u, 4);
  const Vec4 at = head ? head->jointWorld : u->position;
  u->voiceHandle = EmTypeSound(u, id, &at);
}

void Em39CheckEscape(Em39* u) {
  const EnemyBase* p = Em39Player();
  if (!p) return;
  const Vec4 a{-8462.0f, -3150.0f, -7937.0f, 1.0f}, b{7111.0f, -3150.0f, -8987.0f, 1.0f};
  // 4000000 is 2000 squared, so the player has to be within 2000 of either point. Move applies
  // EM39_FRAME_KEPT right after this call, so the flag reaches the state routine only if that mask
  // includes it.
  if (EmDist2(p->position, a) < 4000000.0f || EmDist2(p->position, b) < 4000000.0f) u->typeFlags |= EM39_ESCAPED;
}

// heldKind is set even if the object itself is absent, so users such as Em39StepAimBeam check the
// object again. The mask's flag follows the pole: cleared while it is held, set for any other
// kind.
void Em39SelectHeld(Em39* u, uint8_t kind) {
  u->heldKind = kind;
  EmObjemPort& objem = EmObjemPortGet();
  ModelObject* pole = u->heldPole.Get();
  ModelObject* gun = u->heldGun.Get();
  ModelObject* rifle = u->heldRifle.Get();
  if (pole) objem.EmHeldObjectShow(pole, kind == EM39_HELD_POLE);
  if (gun) objem.EmHeldObjectShow(gun, kind == EM39_HELD_GUN);
  if (rifle) objem.EmHeldObjectShow(rifle, kind == EM39_HELD_RIFLE);
  if (u->maskNode) {
    if (kind == EM39_HELD_POLE) u->maskNode->flags &= ~MODEL_DATA_FLAG8;
    else u->maskNode->flags |= MODEL_DATA_FLAG8;
  }
}

void Em39SetHands(Em39* u, uint8_t pose) {
  // The upper limit protects kRight, which has four entries. A repeated pose returns early, so the
  // nodes aren't rebuilt when a state asks for the same pose every frame.
  if (pose == u->handPose || pose > 3) return;
  u->handPose = pose;
  const EmBlock textures = EmPackSlot(u, kHandTextures);
  static const char* const kRight[4] = {"XFile\\Em\\em39\\em39rh00.pmd", "XFile\\Em\\em39\\em39rh01.pmd",
                                        "XFile\\Em\\em39\\em39rh02.pmd", "XFile\\Em\\em39\\em39rh03.pmd"};
  const auto rebuild = [&](int side, uint32_t slot, const char* draw) {
    // The old node goes first and its pointer is emptied, so a missing block leaves the side
    // without a hand and not with a pointer to a removed node.
    if (u->handNodes[side]) ModelRemoveDataNode(u, u->handNodes[side]);
    u->handNodes[side] = nullptr;
    const EmBlock model = EmPackSlot(u, slot);
    if (!model || !textures) return;
    if (ModelData* d = ModelDataCreate(g_DataPool, model.data, model.length, textures.data, textures.length)) {
      d->flags |= MODEL_DATA_FLAG8;
      ModelAddData(u, d);
      ModelPmdAttach(draw, u, d, MODEL_PMD_CLASS_ROOM);
      u->handNodes[side] = d;
    }
  };
  // The right hand has a model for each pose, in slots 9 to 12. The left has two: slot 14 for pose
  // 2 and slot 13 for the rest, and a late form gets no left node.
  rebuild(0, 9u + pose, kRight[pose]);
  if (!u->Late())
    rebuild(1, pose == 2 ? 14 : 13, pose == 2 ? "XFile\\Em\\em39\\em39lh02.pmd" : "XFile\\Em\\em39\\em39lh00.pmd");
}

// ---- Perception and the head ------------------------------------------------------------------------------

void Em39Perceive(Em39* u) {
  // With no hp or no player the routine stops here, and yaws, routes and distances keep the values
  // of an earlier frame.
  if (u->hp <= 0) return;
  EnemyBase* p = Em39Player();
  if (!p) return;
  const auto route = [&](const Vec4& goal) {
    // Starts as the goal, so the creature heads straight there if the router writes no point.
    Vec4 out = goal;
    RouteAgent agent{u->position, u->body.flags, u->id, &u->route};
    // The flag is set for a goal more than 1000 above the creature: from y 0, a goal at 1200 sets
    // it and one at 900 doesn't.
    const uint32_t flags = u->position.y + 1000.0f < goal.y ? 1u : 0u;
    RouteNextPoint(agent, &goal, &out, flags, nullptr);
    return out;
  };
  u->playerRoute = route(p->position);
  u->playerYaw = MathYawStepTo(&u->position, &u->playerRoute, u->rotation.y, kPi);
  u->playerYawAbs = std::fabs(u->playerYaw);
  // On the frame that initialises the creature it gets neutral values: facing the player, at a
  // distance of 10000 (1.0e8 squared).
  if (u->routine[0] == EM_ROUTINE_INIT) {
    u->playerYaw = u->playerYawAbs = 0.0f;
    u->playerDist2 = 1.0e8f;
  }
  const Vec4 eye{u->position.x, u->position.y + 1300.0f, u->position.z, 1.0f};
  const Vec4 them{p->position.x, p->position.y + 1300.0f, p->position.z, 1.0f};
  Vec4 hit{};
  // A result of 0 means nothing blocks the line between two points 1300 above each position. The
  // flag is only ever set here; clearing it is left to the mask in Move.
  if (!HitCheckLine(&HitSysSat, &eye, &them, &hit, nullptr, 0, kSightBlock)) u->typeFlags |= EM39_SEES;
  // The target is the player by default, and an active goal then overwrites these values. States
  // can read the target fields without asking which of the two it is.
  u->targetRoute = u->playerRoute;
  u->targetYaw = u->playerYaw, u->targetYawAbs = u->playerYawAbs;
  u->targetDist2 = u->playerDist2;
  if (u->goalActive) {
    u->targetRoute = route(u->goalPoint);
    u->targetYaw = MathYawStepTo(&u->position, &u->targetRoute, u->rotation.y, kPi);
    u->targetYawAbs = std::fabs(u->targetYaw);
    u->targetDist2 = EmFlatDist2(u->position, u->goalPoint);
  }
}

void Em39HeadLook(Em39* u) {
  const EnemyBase* p = Em39Player();
  const ModelPart* pj = p ? ModelGetJoint(const_cast<EnemyBase*>(p), 4) : nullptr;
  const ModelPart* own = ModelGetJoint(u, 4);
  if ((u->typeFlags & EM39_LOOK) && p) {
    Vec4 look = pj ? pj->jointWorld : p->position;
    look.y += 50.0f;
    const Vec4 from = own ? own->jointWorld : u->position;
    // The look is limited to 60 degrees either side of the body's heading and, below, to 45
    // degrees up or down, so a player behind it doesn't twist the neck round.
    const float yaw = MathYawStepTo(&from, &look, u->rotation.y, kPi / 3.0f);
    const float flat = std::sqrt((look.x - from.x) * (look.x - from.x) + (look.z - from.z) * (look.z - from.z));
    float pitch = -std::atan2(look.y - from.y, flat);
    pitch = std::fmax(-kPi / 4.0f, std::fmin(kPi / 4.0f, pitch));
    // Each frame covers a tenth of the remaining gap, so the head eases in. Without the look flag
    // both angles shrink by the same factor and are near a third of their size after ten frames.
    u->headYaw = 0.9f * u->headYaw + 0.1f * yaw;
    u->headPitch = 0.9f * u->headPitch + 0.1f * pitch;
  } else {
    u->headYaw *= 0.9f;
    u->headPitch *= 0.9f;
  }
  // The angles are measured from joint 4 but applied to joint 3. Move links the part matrices
  // straight after this routine, which is how the turn gets into the pose.
  if (ModelPart* part = ModelGetJoint(u, 3)) {
    part->extraRotation[0] = u->headPitch, part->extraRotation[1] = u->headYaw, part->extraRotation[2] = 0.0f;
    part->partFlags |= PART_EXTRA_ROTATION;
  }
}

// The face layer's sequence: a start step plays its layer motion (chosen by the mode, some with the voice,
// sound 8/83 at joint 14) and moves on; steps 1, 5 and 9 play on to the end of their motion's cycle; the
// others play on and stay. The layer lies over the body's pose at full weight.
void Em39StepFace(Em39* u) {
  if (!u->Late() || u->faceStep >= 20) return;
  const auto start = [&](uint32_t slot, bool voice, uint8_t next, uint32_t flags = MOT_PLAY_LOOP, int frame = 0) {
    EmTypeLayerStart(u, &u->faceLayer, &u->faceData, slot, flags, frame);
    if (voice) {
      const ModelPart* j = ModelGetJoint(u, 14);
      const Vec4 at = j ? j->jointWorld : u->position;
      EmTypeSound(u, 83, &at);
    }
    u->faceStep = next;
  };
  // Copied before the switch because the cases overwrite faceMode with the new expression, while
  // the motion depends on the old one. At step 0 with mode 1, motion 259 plays with the voice;
  // when it cycles, step 2 starts 255, and step 3 keeps that going.
  const uint8_t mode = u->faceMode;
  switch (u->faceStep) {
    case 0:
      start(mode == 1 ? 259 : mode == 2 ? 261 : 255, mode != 0, 1);
      u->faceMode = 0;
      break;
    case 2: start(255, false, 3); break;
    case 4:
      start(mode == 1 ? 256 : mode == 2 ? 263 : 258, mode != 1, 5);
      u->faceMode = 1;
      break;
    case 6: start(256, false, 7); break;
    case 8:
      start(mode == 1 ? 262 : mode == 2 ? 257 : 260, mode != 2, 9);
      u->faceMode = 2;
      break;
    case 10: start(257, false, 11); break;
    case 12: case 14:
      start(u->faceStep == 12 ? 264 : 265, true, static_cast<uint8_t>(u->faceStep + 1));
      u->faceMode = 1;
      break;
    case 16:
      start(266, false, 17);
      u->faceMode = 0;
      break;
    case 18:
      // Same motion as step 16, but begun at its last frame and without the loop flag, so the
      // expression is there at once.
      start(266, false, 19, MOT_PLAY_ROOT_MOTION, EM39_LAST_FRAME);
      u->faceMode = 0;
      break;
    default: break;
  }
  const uint16_t status = EmTypeLayerRun(u, &u->faceLayer);
  const uint8_t step = u->faceStep;
  if ((step == 1 || step == 5 || step == 9) && EmCycled(status)) ++u->faceStep;
}

void Em39StepAimBeam(Em39* u) {
  if (!(u->typeFlags & EM39_AIM_BEAM)) return;
  Vec4 from{}, to{};
  if (u->heldKind == EM39_HELD_GUN) {
    // The gun's line runs along negative x of joint 10, the rifle's along positive x of the object
    // itself, hence the opposite signs of the two far points.
    from = EmTypeJointPoint(u, 10, 228.0f, -24.0f, 29.0f);
    to = EmTypeJointPoint(u, 10, -50000.0f, 0.0f, 0.0f);
  } else if (u->heldKind == EM39_HELD_RIFLE) {
    ModelObject* rifle = u->heldRifle.Get();
    if (!rifle) return;
    from = rifle->position;
    to = EmFramePoint(rifle, 50000.0f, 0.0f, 0.0f);
  } else {
    return;
  }
  // Begins as the far point and is passed by address, so the effect and the beam both stop where
  // the line test leaves it.
  Vec4 end = to;
  EmHitTestLine(&from, &end, 0, nullptr, nullptr);
  EmTypeEffectAt(u, 0, 80, end);
  EmShotPortGet().WepBeamDraw(&from, &end, g_SystemWork->game.beamImage == 1 ? 0 : 1);
}

// ---- The class ----------------------------------------------------------------------------------------------

Em39::~Em39() {
  EmObjemPort& objem = EmObjemPortGet();
  // Four hand objects are removed outright and the worn one released, before any reference is
  // cleared, since clearing first would lose the way to them. heldThrow and heldDrop are merely
  // let go, so a thrown or dropped object isn't ended here.
  for (UnitRef<ModelObject>* r : {&heldPole, &heldGun, &heldRifle, &heldShell})
    if (ModelObject* o = r->Get()) objem.EmHeldObjectRemove(o);
  if (ModelObject* w = wornObject.Get()) EmObjectPortGet().ObjReleaseOwn(w);
  for (UnitRef<ModelObject>* r : {&heldPole, &heldGun, &heldRifle, &heldShell, &heldThrow, &heldDrop, &wornObject})
    r->Clear();
  doorUnit.Clear();
}

void Em39::SetPauseRun(int on) {
  EnemyBase::SetPauseRun(on);
  // The attached objects are units of their own and have to be paused along with the creature,
  // including those already thrown or dropped.
  for (UnitRef<ModelObject>* r : {&heldPole, &heldGun, &heldRifle, &heldShell, &heldThrow, &heldDrop, &wornObject})
    if (ModelObject* o = r->Get()) o->SetPauseRun(on);
}

namespace {

void MoveDispatch(Em39* u) {
  // A row's position is its state number, so a new state must be added at the same place here as
  // in the enum. Several rows share one routine, such as the three of Em39Throw.
  static const EmStatePair<Em39> kStates[EM39_MOVE_STATES] = {
      {nullptr, Em39ScriptStand}, {nullptr, Em39ScriptStand}, {nullptr, Em39OpeningA},
      {nullptr, Em39OpeningB},    {nullptr, Em39Idle},        {nullptr, Em39Search},
      {nullptr, Em39Hesitate},    {nullptr, Em39Ambush},      {nullptr, Em39Walk},
      {nullptr, Em39Run},         {nullptr, Em39GoToPoint},   {nullptr, Em39TurnAround},
      {nullptr, Em39FacePlayer},  {nullptr, Em39Dodge},       {nullptr, Em39Recover},
      {nullptr, Em39Sidestep},    {nullptr, Em39Strafe},      {nullptr, Em39LateStep},
      {nullptr, Em39Lunge},       {nullptr, Em39DropDown},    {nullptr, Em39LeapToPoint},
      {nullptr, Em39JumpToPoint}, {nullptr, Em39JumpAcross},  {nullptr, Em39TurnAtWall},
      {nullptr, Em39PoleStrike},  {nullptr, Em39SmashDoor},   {Em39PoleSweepHit, Em39PoleSweep},
      {nullptr, Em39GrabLift},    {nullptr, Em39GrabCombo},   {nullptr, Em39GunBurst},
      {nullptr, Em39GunLower},    {nullptr, Em39GunWalkFire}, {nullptr, Em39GunTurnFire},
      {nullptr, Em39Throw},       {nullptr, Em39Throw},       {nullptr, Em39Throw},
      {nullptr, Em39RifleFire},   {nullptr, Em39Retreat},     {nullptr, Em39Vanish},
      {Em39SwingHit, Em39Swing},  {nullptr, Em39Swing},       {Em39SwingHit, Em39Swing},
      {nullptr, Em39Swing},       {Em39SlamHit, Em39Slam},    {Em39SlamHit, Em39Slam},
      {nullptr, Em39GrabCatch},   {nullptr, Em39GrabFinish},  {nullptr, Em39ScriptPose},
      {nullptr, Em39ScriptPose},
  };
  EmDispatchPairs(u, kStates);
}

void InitAndRun(Em39* u) {
  Init(u);
  if (u->routine[0] == EM_ROUTINE_NORMAL) MoveDispatch(u);
}

}  // namespace

void Em39::Move() {
  // Runs before the dispatch so that a change of routine made by damage takes effect in this
  // frame. It is skipped until Init has set up the body.
  if (routine[0] != EM_ROUTINE_INIT) Em39CheckDamage(this);
  Em39CheckEscape(this);
  // Flags outside the mask last from where they are set until this line a frame later, so a state
  // has to set them again each frame it wants them.
  typeFlags &= EM39_FRAME_KEPT;
  Timers(this);
  flags &= ~EM_FLAG_NO_LINE_TEST;
  EmFlagClear(this, 3);
  Em39Perceive(this);
  // Indexed by routine[0]; the order must follow the EM_ROUTINE values.
  static void (*const kRoutines[])(Em39*) = {InitAndRun, MoveDispatch, Em39RunDamage, Em39RunDie};
  const Vec4 before = prevPosition;
  if (!EmRunRoutine(this, kRoutines)) return;
  if (routine[0] != EM_ROUTINE_INIT) Em39StepFace(this);
  Em39HeadLook(this);
  ModelLinkPartMatrices(this);
  // The distance the state's own movement gained, taken before units and walls push back, to
  // compare with second below.
  const float first = EmPlanarDistance(before, position);
  const bool travel = (EmTypeEvents(this) & EM39_EV_TRAVEL) != 0;
  if (travel) body.flags |= HIT_BODY_RANK2;
  else body.flags &= static_cast<uint16_t>(~HIT_BODY_RANK2);
  UnitPushApart(this);
  HitBodyStep(&body);
  // Skipped while the motion's travel event is on, so the motion can carry the body through
  // background that would otherwise stop it.
  if (!travel) HitBodyCheckBg(&HitSysSat, this, 0);
  const float second = EmPlanarDistance(before, position);
  // Counts frames in a row in which collision took back more than half the move: 100 cut to 40
  // counts, 100 cut to 60 resets it. Standing still gives 0 < 0, which also resets.
  blockedFrames = second < first * 0.5f ? blockedFrames + 1 : 0;
  Fades(this, false);
  Em39StepAimBeam(this);
  Cues(this);
  if (delayedVoice > 0 && --delayedVoice == 0) Em39PlayVoice(this, delayedVoiceId);
  quietFrames = (flags & UNIT_FLAG_HITTABLE) && !(typeFlags & EM39_DAMAGED) ? quietFrames + 1 : 0;
  KeepHp(this);
  Fades(this, true);
  if (ModelObject* w = wornObject.Get()) {
    if (StatFlagTest(EM_STAT_DRAW_ALT)) w->flags &= ~EM_OBJ_DRAWN;
    else w->flags |= EM_OBJ_DRAWN;
  }
  EmTypeKeepFinite(this);
}

// ---- The script operations --------------------------------------------------------------------------------

void Em39::ScriptPlaceAtStart() {
  Em39BodyFlags(this, false);
  // prevPosition is set too, because Move measures from it and would otherwise see the jump as one
  // huge step.
  position = prevPosition = Vec4{31259.0f, 5250.0f, -14068.0f, 1.0f};
  rotation = Vec4{0.0f, 1.4660766f, 0.0f, 0.0f};
  CalcMatrix();
  routeArea = EM39_NO_POINT;
  damageTotal = 0, hitSinceFlinch = 0, damageScript = 0;
  attackPause = 30;
  scriptMode = EM39_MODE_3;
  if (ModelObject* g = heldGun.Get()) {
    // Started at its last frame, so the gun appears already in its end pose.
    EmTypePlayOn(this, g, 46, EM_NO_KEYS, 0, MOT_PLAY_ROOT_MOTION, EM39_LAST_FRAME);
  }
  EmSetMoveState(this, EM39_IDLE);
}

int Em39::IsAway() const { return (typeFlags & EM39_HIDDEN) ? 1 : 0; }

void Em39::ScriptSetMode1() { damageScript = 0, scriptMode = EM39_MODE_1; }
void Em39::ScriptSetMode4() { damageScript = 0, scriptMode = EM39_MODE_4; }

void Em39::ScriptKill() { EmSetRoutine(this, EM_ROUTINE_DYING, EM39_DIE_SCRIPTED, 0); }

void Em39::ScriptPlaceDead() {
  Em39BodyFlags(this, false);
  position = prevPosition = Vec4{9210.38f, 12050.0f, -14974.0f, 1.0f};
  rotation = Vec4{0.0f, 1.57f, 0.0f, 0.0f};
  CalcMatrix();
  // Enters the same scripted death as ScriptKill, but with 2 as the last value where that passes
  // 0.
  EmSetRoutine(this, EM_ROUTINE_DYING, EM39_DIE_SCRIPTED, 2);
}

int Em39::HasCrossedAgain() const {
  // The mute flag hides the crossing without erasing it. ScriptHoldA sets it, so a script that has
  // reacted isn't told again.
  return (typeFlags & EM39_CROSSED_AGAIN) && !(typeFlags & EM39_MUTE_CROSSED) ? 1 : 0;
}

namespace {
void Hold(Em39* u, uint32_t mute, uint8_t state) {
  EmTypeSoundStop(&u->voiceHandle);
  // Cleared along with the running voice, or Move could still start the queued one during the
  // hold.
  u->delayedVoice = 0;
  Em39NoHit(u, 30);
  u->typeFlags |= mute;
  EmSetMoveState(u, state);
}
}  // namespace

void Em39::ScriptHoldA() { Hold(this, EM39_MUTE_CROSSED, EM39_SCRIPT_STAND_A); }
void Em39::ScriptHoldB() { Hold(this, EM39_MUTE_LEFT, EM39_SCRIPT_STAND_B); }

void Em39::ScriptAttack() {
  Em39BodyFlags(this, true);
  // Within 5000 of the target it always throws; farther off the coin makes it a throw or a gun
  // burst, about half each.
  const bool shell = Em39Coin() || EmWithin(targetDist2, 5000.0f);
  EmSetRoutine(this, EM_ROUTINE_NORMAL, shell ? EM39_THROW_AT_POINT : EM39_GUN_BURST, 0, 1);
}

int Em39::HasLeftForGood() const {
  return (typeFlags & EM39_LEFT_FOR_GOOD) && !(typeFlags & EM39_MUTE_LEFT) ? 1 : 0;
}

void Em39::ScriptLeave() {
  scriptMode = EM39_MODE_GONE;
  EmSetMoveState(this, EM39_VANISH);
}

int Em39::HasFinishedMove() const { return (typeFlags & EM39_MOVE_FINISHED) ? 1 : 0; }

// Queries return 0 or 1 and actions return 0, as does an unknown slot, so a caller can't tell an
// action or a bad slot from a query that answered no.
int Em39RunScript(Em39* u, int slot) {
  switch (slot) {
    case EM39_SLOT_PLACE_AT_START: u->ScriptPlaceAtStart(); return 0;
    case EM39_SLOT_IS_AWAY: return u->IsAway();
    case EM39_SLOT_SET_MODE1: u->ScriptSetMode1(); return 0;
    case EM39_SLOT_SET_MODE4: u->ScriptSetMode4(); return 0;
    case EM39_SLOT_KILL: u->ScriptKill(); return 0;
    case EM39_SLOT_PLACE_DEAD: u->ScriptPlaceDead(); return 0;
    case EM39_SLOT_CROSSED_AGAIN: return u->HasCrossedAgain();
    case EM39_SLOT_HOLD_A: u->ScriptHoldA(); return 0;
    case EM39_SLOT_ATTACK: u->ScriptAttack(); return 0;
    case EM39_SLOT_LEFT_FOR_GOOD: return u->HasLeftForGood();
    case EM39_SLOT_HOLD_B: u->ScriptHoldB(); return 0;
    case EM39_SLOT_LEAVE: u->ScriptLeave(); return 0;
    case EM39_SLOT_FINISHED_MOVE: return u->HasFinishedMove();
    default: return 0;
  }
}

EM_TYPE_MODULE(Em39, EM39_MODULE_FILE);
