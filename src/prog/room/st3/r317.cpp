// Room 0x317: a chain of seven scenes, each with a button prompt in a window of frames; a missed prompt
// plays the link's failure scene and ends the game. Scene 03 halves the chain: once it has played, a
// retry starts there (room flag 2, with the snapshot taken right after it). The windows and the presses
// of the mash link (scene 13) follow an ease of 0 to 2 from the rank and the continues. A lift (set
// object 42) rides between two floors on areas 6 and 7 with gears 25 and 26 turning; area 9 is a
// checkpoint.
#include <cstdint>
#include <cstdio>

#include "prog/menu/subscreen/ss_comm_call.h"
#include "prog/object/set/set_obj_unit.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_music.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_game_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/sound/music/bgm.h"
#include "prog/effect/fade/fade.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/base_object.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"

namespace {

enum : uint32_t { kFlagChainDone = 0, kFlagCheckpoint = 1, kFlagHalfDone = 2, kFlagLiftUp = 3 };
enum : uint32_t { kProgressEntered = 79, kProgressChainDone = 58, kPendingMash = 6, kButtonMash = 16 };
enum : int { kAreaUp = 6, kAreaDown = 7, kAreaChain = 8, kAreaCheckpoint = 9 };
enum : int { kObjLift = 42, kObjGearA = 25, kObjGearB = 26 };
// The room's standing effect: bank 1 number 0, effect id 0x2001, group 3 (ended as each scene starts).
enum : uint32_t { kEffectId = 0x2001, kEffectGroup = 3 };
// The prompts: caption 48 in bucket 5, offered in any state and only on their own button, called
// directly. The link buttons are kinds 3 and 4, the mash buttons 2 and 13.
enum : int { kPromptCaption = 48, kPromptBucket = 5, kLinkButtonSet = 3, kLinkButtonClear = 4, kMashButtonA = 2,
             kMashButtonB = 13 };
constexpr uint32_t kPromptFlags = PROMPT_ANY_STATE | PROMPT_EXCLUSIVE;
// Game flag 23: the event lock a prompt releases while it is up.
constexpr uint32_t kGameFlagPromptBlock = 0x80000000u >> PROMPT_GAME_FLAG_BLOCK;
enum : uint32_t { kRandomButtonBit = 0x80 };
enum : int { kMashSwapCut = 10, kMashSwapFrame = 40, kHalfMusic = 117, kMusic00 = 71, kMusic03 = 72 };
constexpr int kMashPresses[3] = {17, 13, 8};
// The gears' turn: their first part turns about z.
enum : uint32_t { kGearTurnWord = 2, kGearOptionsWord = 4 };

// A window: cut `cut` from frame `from` on, and then the next cut (kNext) or every later cut (kLater).
enum : uint8_t { kAlone = 0, kNext = 1, kLater = 2 };
struct Window {
  int32_t cut, from;
  uint8_t then;
};
bool WindowOpen(const Window& w, const EventInstance* e) {
  if (e->cut == w.cut) return e->frame >= w.from;
  return (w.then == kNext && e->cut == w.cut + 1) || (w.then == kLater && e->cut > w.cut);
}

// The links in the order the chain plays them: scene, pending flag, button flag, windows by ease,
// failure scene.
struct Link {
  int scene;
  uint32_t pending, button;
  Window windows[3];
  int failure;
};
constexpr Link kLinks[7] = {
    {0x00, 0, 10, {{5, 0, kLater}, {4, 9, kLater}, {4, 3, kLater}}, 0x08},
    {0x07, 1, 11, {{7, 77, kNext}, {7, 71, kNext}, {7, 65, kNext}}, 0x10},
    {0x09, 2, 12, {{8, 16, kNext}, {8, 10, kNext}, {8, 4, kNext}}, 0x12},
    {0x11, 3, 13, {{2, 74, kAlone}, {2, 68, kAlone}, {2, 62, kAlone}}, 0x02},
    {0x01, 4, 14, {{6, 7, kAlone}, {6, 1, kAlone}, {5, 11, kNext}}, 0x04},
    {0x03, 5, 15, {{20, 24, kNext}, {20, 18, kNext}, {20, 12, kNext}}, 0x14},
    {0x13, kPendingMash, kButtonMash, {{10, 0, kAlone}, {9, 15, kNext}, {9, 0, kNext}}, 0x06},
};
enum : int { kLinkS03 = 5, kLinkMash = 6, kFirstHalf = 5 };

// A lift ride: the direction's kind (1 down, 3 up), the lift and its gears, where lift and player start
// and end, the player's turn, the cameras and the sounds (0xffff none).
struct R317LiftRide {
  uint32_t kind, liftObj, gearAObj, gearBObj;
  Vec4 liftStart, liftEnd, playerStart, playerEnd, playerRot;
  uint32_t cameraStart, cameraEnd;
  uint16_t soundStart, soundRun, soundStop;
};
enum : uint32_t { kRideDown = 1, kRideUp = 3, kRecordDown = 0, kRecordUp = 1 };
enum : uint16_t { kNoSound = 0xffff };
constexpr R317LiftRide kRides[2] = {
    {kRideDown, kObjLift, kObjGearA, kObjGearB, {0.0f, 10825.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f},
     {6860.0f, 6016.0f, 11950.0f, 0.0f}, {6860.0f, -4775.0f, 11950.0f, 0.0f}, {0.0f, 1.5707964f, 0.0f, 0.0f},
     3, 2, 2, 4, 3},
    {kRideUp, kObjLift, kObjGearA, kObjGearB, {0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 10825.0f, 0.0f, 0.0f},
     {6860.0f, -4775.0f, 11950.0f, 0.0f}, {6860.0f, 6016.0f, 11950.0f, 0.0f}, {0.0f, 3.1415927f, 0.0f, 0.0f},
     2, 3, 2, 4, 3},
};
// The ride's constants by direction (down, up).
struct RideSpeeds {
  float fade, accel, brake, extra;
};
constexpr RideSpeeds kSpeedsDown{40.0f, 1.5f, 1.0f, 0.0f}, kSpeedsUp{30.0f, 1.0f, 1.5f, 2000.0f};
constexpr float kTopSpeed = 100.0f, kLowSpeed = 10.0f, kGearStep = 0.001f, kGearTop = 0.08f;
enum : int { kShakeFrames = 10, kFadeSlot = 2, kFadeFrames = 30 };

struct R317Work {
  int32_t mash_count;
  int32_t ease;
};
R317Work* g_work = nullptr;
// The ride's speed, and the run sound kept for the lift while it rides.
float g_liftSpeed = 0.0f;
uint32_t g_liftSound = 0;

int Ease() { return g_work ? g_work->ease : 0; }

void EffectsEnd() { RoomEffectsEnd(kEffectGroup); }  // the group holds only the room's id
void Effect() { RoomEffect(nullptr, 1, 0, kEffectId, kEffectGroup); }

struct SceneFile {
  char path[32];
};
SceneFile Scene(int scene) {
  SceneFile f;
  std::snprintf(f.path, sizeof f.path, "event/evd/r317s%02x.evd", scene);  // scene numbers written in hex digits
  return f;
}
bool Play(int scene, uint32_t flags) { return RoomPlayScene(Scene(scene).path, flags); }

// ---- The chain ---------------------------------------------------------------------------------------------

// The link's miss: its failure scene, held at its end under the lock, then the game over (unless one
// runs already); the task waits out the rest of the room.
[[noreturn]] void Failure(int scene) { RoomFailureScene(Scene(scene).path, EVT_PLAY_HOLD); }
void PlayLink(const Link& link) {
  Play(link.scene, 0);
  if (FlagArrayTest(link.pending)) Failure(link.failure);
}

void Chain(uint32_t) {
  if (RoomFlagIs(kFlagChainDone)) return EvtTaskEnd();
  AreaEnable(kAreaChain, 0);
  SceEventLock(0);
  EvtHoldFont(1);
  if (!RoomFlagIs(kFlagHalfDone))
    for (int k = 0; k < kFirstHalf; ++k) PlayLink(kLinks[k]);
  Play(kLinks[kLinkS03].scene, 0);
  RoomFlagOn(kFlagHalfDone);
  RoomSnapshotSave();
  if (FlagArrayTest(kLinks[kLinkS03].pending)) Failure(kLinks[kLinkS03].failure);
  PlayLink(kLinks[kLinkMash]);
  Play(0x05, 0);
  EvtPlacePlayer(6955.22f, 3006.15f, -26407.5f, 0.04028f);
  EvtHoldFont(0);
  SceEventUnlock(0);
  if (ModelObject* player = g_PlayerUnit) {
    const Vec4 at{6970.0f, 3006.0f, -26415.0f, 1.0f}, turn{0.0f, 1.5f, 0.0f, 0.0f};
    ModelSetPos(player, &at);
    ModelSetRot(player, &turn);
  }
  RoomFlagOn(kFlagChainDone);
  RoomProgressOn(kProgressChainDone);
  // The player's scene-done step is empty in the player's own class: traced only.
  RoomTrace("PlayerSceneDone");
  ROOM_CALL(SsCommCall, 20, 0, 0.0f, 0.0f, 0.0f, 0.0f);
  Effect();
  EvtTaskEnd();
}

void Checkpoint(uint32_t) {
  if (RoomFlagIs(kFlagCheckpoint)) return EvtTaskEnd();
  RoomFlagOn(kFlagCheckpoint);
  AreaEnable(kAreaCheckpoint, 0);
  RoomSnapshotSave();
  EvtTaskEnd();
}

// ---- The scene callbacks -------------------------------------------------------------------------------------

void DrawButton(uint32_t flag) {
  if (MathRand() & kRandomButtonBit) RoomGlobalOn(flag);
  else RoomGlobalOff(flag);
}
void SceneStart(EventInstance* e) {
  EffectsEnd();
  EvtDisableSkip(e);
}
void MusicAt(const EventInstance* e, int cut, int stream) {
  if (e->cut == cut && e->frame == 1) ROOM_CALL(BgmPlay, 0, stream, BGM_RESUME, 0, 0);
}

template <int K>
void Answered(void*, int32_t) {
  RoomGlobalOff(kLinks[K].pending);
}

template <int K>
void LinkScene(EventInstance* e, uint32_t) {
  const Link& link = kLinks[K];
  if (e->phase == EVT_PHASE_START) {
    SceneStart(e);
    RoomGlobalOn(link.pending);
    DrawButton(link.button);
    if (link.scene == 0x03 && RoomFlagIs(kFlagHalfDone)) EvtSetMusicOverride(e, kHalfMusic);
    return;
  }
  if (e->phase != EVT_PHASE_FRAME) return;
  if (link.scene == 0x00) MusicAt(e, 3, kMusic00);
  if (link.scene == 0x03) MusicAt(e, 5, kMusic03);
  if (!WindowOpen(link.windows[Ease()], e)) return;
  g_SystemWork->room.gameFlags &= ~kGameFlagPromptBlock;
  if (!FlagArrayTest(link.pending)) return;
  EvtReleaseScreen(e);
  const int button = FlagArrayTest(link.button) ? kLinkButtonSet : kLinkButtonClear;
  ActionPromptAdd(g_ActionPrompts, kPromptCaption, kPromptBucket, Answered<K>, nullptr, kPromptFlags, button,
                  PROMPT_CALL, 0);
}

// The mash: its button swaps at cut 10 frame 40; each new press of it counts, and the count of the ease
// clears the pending flag. The prompt stays up for the whole window.
void MashScene(EventInstance* e, uint32_t) {
  const Link& link = kLinks[kLinkMash];
  if (e->phase == EVT_PHASE_START) {
    SceneStart(e);
    RoomGlobalOn(link.pending);
    g_work->mash_count = 0;
    DrawButton(link.button);
    return;
  }
  if (e->phase != EVT_PHASE_FRAME || !WindowOpen(link.windows[Ease()], e)) return;
  g_SystemWork->room.gameFlags &= ~kGameFlagPromptBlock;
  const bool swapped = e->cut > kMashSwapCut || (e->cut == kMashSwapCut && e->frame >= kMashSwapFrame);
  const bool set = FlagArrayTest(link.button) != 0;
  const int button = set == swapped ? kMashButtonB : kMashButtonA;
  EvtReleaseScreen(e);
  ActionPromptAdd(g_ActionPrompts, kPromptCaption, kPromptBucket, nullptr, nullptr, kPromptFlags, button,
                  PROMPT_CALL, 0);
  const uint64_t press = button == kMashButtonA ? PROMPT_BUTTON_A : PROMPT_BUTTON_B;
  if (!(g_PadWork.TRG & press)) return;
  ++g_work->mash_count;
  RoomTrace("Mash %d", g_work->mash_count);
  if (g_work->mash_count >= kMashPresses[Ease()]) RoomGlobalOff(link.pending);
}

void PlainScene(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_START) SceneStart(e);
}

// ---- The lift ----------------------------------------------------------------------------------------------

SetObjUnit* Gear(uint32_t n) { return static_cast<SetObjUnit*>(SetObjGet(static_cast<int>(n))); }

void Put(ModelObject* lift, const Vec4& liftAt, const Vec4& playerAt, const R317LiftRide& r) {
  const Vec4 l{liftAt.x, liftAt.y, liftAt.z, 1.0f};
  ModelSetPos(lift, &l);
  if (ModelObject* player = g_PlayerUnit) {
    const Vec4 p{playerAt.x, playerAt.y, playerAt.z, 1.0f};
    ModelSetPos(player, &p);
    ModelSetRot(player, &r.playerRot);
  }
}
void Move(ModelObject* lift, float dy) {
  lift->position.y += dy;
  if (ModelObject* player = g_PlayerUnit) player->position.y += dy;
}
void Shake(ModelObject* lift, const Vec4& liftAt, const Vec4& playerAt, const R317LiftRide& r) {
  for (int i = 0; i < kShakeFrames; ++i) {
    Put(lift, liftAt, playerAt, r);
    Move(lift, MathRandSF() * 10.0f);
    EvtWait(1);
  }
  Put(lift, liftAt, playerAt, r);
}
// Gear A turns one way (the other going down), gear B against it.
void GearsTurn(const R317LiftRide& r, float speed) {
  const float a = r.kind == kRideUp ? speed : -speed;
  if (SetObjUnit* g = Gear(r.gearAObj)) g->SetParam(kGearTurnWord, a);
  if (SetObjUnit* g = Gear(r.gearBObj)) g->SetParam(kGearTurnWord, -a);
}
void GearsReady(const R317LiftRide& r) {
  for (uint32_t n : {r.gearAObj, r.gearBObj})
    if (SetObjUnit* g = Gear(n)) {
      g->params[kGearOptionsWord] |= SET_OBJ_TURN_PART0;
      g->variant = SET_OBJ_TURN;
      g->flags |= UNIT_ACTIVE;
    }
}
void PlayerScripted() {
  ModelObject* player = g_PlayerUnit;
  if (!player) return;
  SceUnitEventBegin(player);
  player->flags &= ~static_cast<uint32_t>(UNIT_ROOM_LIT);
}
bool RideObjects(const R317LiftRide& r, ModelObject** lift) {
  *lift = SetObjGet(static_cast<int>(r.liftObj));
  return *lift && Gear(r.gearAObj) && Gear(r.gearBObj);
}
const R317LiftRide& Record(uint32_t index) { return kRides[index == kRecordUp ? kRecordUp : kRecordDown]; }

// The ride's end, also its skip: lift and player at their ends, gears still, the run sound stopped with
// the stop sound after it, the ride word and the lock released.
void RideEnd(uint32_t index) {
  const R317LiftRide& r = Record(index);
  ModelObject* lift = nullptr;
  if (!RideObjects(r, &lift)) return EvtTaskEnd();
  SceEffectPortGet().FadeStop(kFadeSlot);
  Put(lift, r.liftEnd, r.playerEnd, r);
  GearsTurn(r, 0.0f);
  if (g_liftSound) {
    RoomSoundStop(&g_liftSound);
    if (r.soundStop != kNoSound) RoomSound(r.soundStop, &lift->position, lift);
  }
  g_SceRideWord &= ~SCE_RIDE_RUNNING;
  if (ModelObject* player = g_PlayerUnit) player->flags |= UNIT_ROOM_LIT;
  RoomTrace("LiftAt %.0f", lift->position.y);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Ride(uint32_t index) {
  const R317LiftRide& r = Record(index);
  const bool up = r.kind == kRideUp;
  const RideSpeeds& s = up ? kSpeedsUp : kSpeedsDown;
  ModelObject* lift = nullptr;
  if (!RideObjects(r, &lift)) {
    RoomFault("no lift or gears (set objects %u, %u, %u)", r.liftObj, r.gearAObj, r.gearBObj);
    return EvtTaskEnd();
  }
  const float c = MathDecelDistance(kTopSpeed, s.brake), d = c + s.extra;
  if (up) RoomFlagOn(kFlagLiftUp);
  else RoomFlagOff(kFlagLiftUp);
  g_liftSound = 0;
  GearsReady(r);
  SceEventLock(0);
  g_SceRideWord |= SCE_RIDE_RUNNING;
  EvtSetSkip(1, RideEnd, index, -1, 1);
  RoomPauseRun(lift, 1);
  RoomPauseRun(g_PlayerUnit, 1);
  PlayerScripted();
  Put(lift, r.liftStart, r.playerStart, r);
  RoomCamera(static_cast<int>(r.cameraStart));
  g_liftSpeed = 0.0f;
  if (r.soundStart != kNoSound) g_liftSound = RoomSound(r.soundStart, &lift->position, lift);
  Shake(lift, r.liftStart, r.playerStart, r);
  SceEffectPort& fx = SceEffectPortGet();
  float gear = 0.0f;
  for (bool fading = false;; EvtWait(1)) {
    g_liftSpeed = g_liftSpeed + s.accel > kTopSpeed ? kTopSpeed : g_liftSpeed + s.accel;
    Move(lift, up ? g_liftSpeed : -g_liftSpeed);
    gear = gear + kGearStep > kGearTop ? kGearTop : gear + kGearStep;
    GearsTurn(r, gear);
    if (!fading && g_liftSpeed >= s.fade) {
      ROOM_CALL(fx.FadeSet, kFadeSlot, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, kFadeFrames, 0u);
      fading = true;
    } else if (fading && !(fx.FadeSlotFlags(kFadeSlot) & FADE_RUNNING)) {
      break;
    }
  }
  RoomPauseRun(lift, 1);
  Put(lift, r.liftEnd, r.playerEnd, r);
  PlayerScripted();
  RoomCamera(static_cast<int>(r.cameraEnd));
  g_liftSpeed = kTopSpeed;
  Move(lift, up ? -d : d);
  ROOM_CALL(fx.FadeSet, kFadeSlot, FADE_OPAQUE_BLACK, FADE_TRANSPARENT_BLACK, kFadeFrames, 0u);
  RoomSoundStop(&g_liftSound);
  if (r.soundRun != kNoSound) g_liftSound = RoomSound(r.soundRun, &lift->position, lift);
  for (;; EvtWait(1)) {
    const float gap = r.liftEnd.y - lift->position.y;
    if ((gap < 0.0f ? -gap : gap) < c) {
      g_liftSpeed = g_liftSpeed - s.brake < kLowSpeed ? kLowSpeed : g_liftSpeed - s.brake;
      gear = gear - kGearStep < kGearStep ? kGearStep : gear - kGearStep;
    }
    Move(lift, up ? g_liftSpeed : -g_liftSpeed);
    GearsTurn(r, gear);
    if (up ? lift->position.y >= r.liftEnd.y : lift->position.y <= r.liftEnd.y) break;
  }
  RoomSoundStop(&g_liftSound);
  if (r.soundStop != kNoSound) RoomSound(r.soundStop, &lift->position, lift);
  Put(lift, r.liftEnd, r.playerEnd, r);
  GearsTurn(r, 0.0f);
  Shake(lift, r.liftEnd, r.playerEnd, r);
  EvtSetSkip(0, nullptr, 0, -1, 1);
  RideEnd(index);
}

void PlaceLift() {
  ModelObject* lift = SetObjGet(kObjLift);
  if (!lift) return RoomFault("no set object %d", kObjLift);
  const Vec4 at{0.0f, RoomFlagIs(kFlagLiftUp) ? kRides[kRecordUp].liftEnd.y : 0.0f, 0.0f, 1.0f};
  ModelSetPos(lift, &at);
}

}  // namespace

void R317Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  R317Work& w = *g_work;
  const SystemWork& sw = *g_SystemWork;
  const int rank = sw.game.rank, continues = sw.game.continueCount;
  w.ease = 0;
  if (rank <= 1 || continues >= 4) w.ease = 2;
  else if (rank <= 3 || continues >= 2) w.ease = 1;
  PlaceLift();
  AreaSetCallback(kAreaUp, ROOM_TASK_LEVEL, 0, Ride, kRecordUp, ROOM_TASK_PLAIN);
  AreaSetCallback(kAreaDown, ROOM_TASK_LEVEL, 0, Ride, kRecordDown, ROOM_TASK_PLAIN);
  EvtRegisterFunc("evt_r317s00_func", LinkScene<0>);
  EvtRegisterFunc("evt_r317s01_func", LinkScene<4>);
  EvtRegisterFunc("evt_r317s02_func", PlainScene);
  EvtRegisterFunc("evt_r317s03_func", LinkScene<kLinkS03>);
  EvtRegisterFunc("evt_r317s04_func", PlainScene);
  EvtRegisterFunc("evt_r317s05_func", PlainScene);
  EvtRegisterFunc("evt_r317s06_func", PlainScene);
  EvtRegisterFunc("evt_r317s07_func", LinkScene<1>);
  EvtRegisterFunc("evt_r317s08_func", PlainScene);
  EvtRegisterFunc("evt_r317s09_func", LinkScene<2>);
  EvtRegisterFunc("evt_r317s10_func", PlainScene);
  EvtRegisterFunc("evt_r317s11_func", LinkScene<3>);
  EvtRegisterFunc("evt_r317s12_func", PlainScene);
  EvtRegisterFunc("evt_r317s13_func", MashScene);
  EvtRegisterFunc("evt_r317s14_func", PlainScene);
  EvtRegisterFunc("evt_r317s99_func", PlainScene);
  if (!RoomFlagIs(kFlagChainDone)) {
    if (RoomFlagIs(kFlagHalfDone)) RoomStart(Chain);
    else RoomAreaSet(kAreaChain, Chain);
  }
  Effect();
  if (!RoomFlagIs(kFlagCheckpoint)) RoomAreaSet(kAreaCheckpoint, Checkpoint);
  RoomProgressOn(kProgressEntered);
}

void R317Frame() {}
