// Room 0x21d, the machine hall: area 19's question raises shutters 19 and 33 and starts five stamping
// presses that crush a player under them; the valve of area 21 stops three; the generator switches of
// areas 14 and 15 light the hall, the second with the movie and a final rush; the elevator (set object
// 7) leaves through area 12, ending the chapter the first time, and comes down on an entry from room
// 0x225. Spent enemies of type 0x2D come back at points chosen by the player's height.
#include <algorithm>

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_family.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/object/common/obj_kinds.h"
#include "prog/effect/light/light_manager.h"
#include "prog/player/base/pl_motion.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/room/st2/st2_script.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/input/vibration.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_game_port.h"
#include "prog/scenario/seam/sce_item_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/ambience/snd_ambience.h"
#include "prog/sound/movie/movie.h"
#include "prog/sound/music/bgm.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/mover/mover.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/target/render_tex.h"

namespace {

enum : uint32_t {
  kFlagShutters = 0, kFlagElevator = 4, kFlagAmbush = 5, kFlagRush = 6, kFlagGenerator0 = 7, kFlagGenerator1 = 8,
  kFlagValve = 9,
};
enum : uint32_t { kGlobalSkip = 0, kGlobalValveStop = 1, kLockShutters = 73, kStatMovieQueued = 115, kStatGameOver = 11 };
constexpr uint32_t kSysFlagsNoArrival = 0x80100u;
enum : int { kObjScreen = 4, kObjElevator = 7, kObjShutterA = 19, kObjScroll = 26, kObjDark = 31, kObjLit = 32,
             kObjShutterB = 33, kObjGeneratorA = 35, kObjGeneratorB = 36, kObjValve = 38 };
enum : int { kAreaElevator = 12, kAreaShutterGuard = 18, kAreaShutters = 19, kAreaValve = 21, kAreaLift = 23, kAreaItem = 133 };
enum : int { kBlockCrushMotion = 30, kCoreVibration = 6, kActors = 16, kPresses = 5, kType2d = 45 };
enum : uint16_t { kRoomBelow = 0x225 };
constexpr float kPressTop = 2800.0f, kPressLow = 1600.0f;

struct R21dPress {
  uint8_t state;
  int32_t object;
  float baseY, fallSpeed;
  int32_t timer;
  uint8_t low;
  int32_t area, crushArea, delay;
  uint8_t holdLow;
  int32_t pause;
  uint8_t holdHigh;
};
struct R21dWork {
  int32_t enemyLimit, actorCount, spawnCount, spawnLimit, respawnDelay, hurry;
  ActorHandle actors[kActors];
  uint8_t respawning[kActors];
  Mover shutterMoverA, shutterMoverB;
  uint32_t effGroup;
  R21dPress presses[kPresses];
  int32_t bgmChannel;
  RenderTexSlot* screenSlot;
  Mover* generatorMover;
  Mover valveMover, generatorMoverA, generatorMoverB;
  MotionData crushMotion;
  uint8_t actorsFull;  // the bound of `actors` was reached and said
};
R21dWork* g_work = nullptr;

// ---- The enemies and their respawns ---------------------------------------------------------------------

// The next handle bound to a set entry; past the 16 handles nothing is bound, said once.
void BindNext(int entry) {
  R21dWork& w = *g_work;
  if (w.actorCount >= kActors) {
    if (!w.actorsFull) RoomFault("all %d enemy handles taken, entry %d not bound", kActors, entry);
    w.actorsFull = 1;
    return;
  }
  ActorBindEnemy(&w.actors[w.actorCount], entry, -1, 0, 1, 1);
  ++w.actorCount;
  ++w.spawnCount;
}

struct RespawnPoint {
  Vec4 at;
  float yaw;
};
constexpr RespawnPoint kPoints[6] = {{},
                                     {{-13483.0f, 5500.0f, -13353.0f, 1.0f}, 0.243f},
                                     {{-12250.0f, -400.0f, -13718.0f, 1.0f}, 0.243f},
                                     {{1086.0f, 16068.0f, -22091.0f, 1.0f}, -0.7f},
                                     {{-1827.0f, 16068.0f, 29113.0f, 1.0f}, 3.0f},
                                     {{-28387.0f, 16068.0f, 25333.0f, 1.0f}, 2.371f}};
// The point a respawn takes, by the player's height.
int RespawnPointFor(float y) {
  if (y < -3850.0f) return 1;
  if (y < 4028.0f) return MathRand() % 2 == 0 ? 5 : 3;
  static constexpr int kAmbush[3] = {5, 4, 3}, kQuiet[3] = {2, 5, 3};
  const int r = static_cast<int>((MathRand() & 0xff) % 3);
  return RoomFlagIs(kFlagAmbush) ? kAmbush[r] : kQuiet[r];
}

void Respawn(uint32_t i) {
  R21dWork& w = *g_work;
  if (i >= kActors) return EvtTaskEnd();
  for (int f = 0; f < w.respawnDelay; ++f) {
    if ((w.hurry & 0xff) == 1) {
      EvtWait(static_cast<int>(MathRand() & 31));
      break;
    }
    EvtWait(1);
  }
  const float y = g_PlayerUnit ? g_PlayerUnit->position.y : 0.0f;
  const int n = RespawnPointFor(y);
  const Vec4 turn{0.0f, kPoints[n].yaw, 0.0f, 0.0f};
  RoomTrace("Respawn %u point %d", i, n);
  ActorCallOp11Ex(&w.actors[i], &kPoints[n].at, &turn);
  w.respawning[i] = 0;
  EvtTaskEnd();
}

// The first spent handle is respawned (a later one waits while it is).
void RespawnNext() {
  R21dWork& w = *g_work;
  for (int i = 0; i < w.actorCount; ++i) {
    if (ActorIsSpent(&w.actors[i]) != 1) continue;
    if (w.respawning[i] == 1) return;
    w.respawning[i] = 1;
    RoomStart(Respawn, static_cast<uint32_t>(i));
    ++w.spawnCount;
    return;
  }
}

void RespawnLoop(uint32_t) {
  EvtWait(10);
  for (;;) {
    if (g_work->spawnCount < g_work->spawnLimit && SceCountEnemies(kType2d, -1) < g_work->enemyLimit) RespawnNext();
    EvtWait(1);
  }
}

void Area13Ambush(uint32_t) {
  RoomFlagOn(kFlagAmbush);
  RoomAreasEnable({13, 16}, 0);
  BindNext(29);
  BindNext(30);
  EvtTaskEnd();
}

void Rush(uint32_t) {
  R21dWork& w = *g_work;
  RoomFlagOn(kFlagRush);
  w.enemyLimit = 8, w.spawnLimit = 6, w.spawnCount = 0, w.respawnDelay = 450, w.hurry = 1;
  EvtWait(300);
  w.hurry = 0;
  EvtTaskEnd();
}

void EnemiesInit() {
  R21dWork& w = *g_work;
  w.enemyLimit = 3, w.spawnLimit = 9, w.respawnDelay = 450;
  for (int entry : {20, 22, 23, 25}) BindNext(entry);
  RoomStart(RespawnLoop);
  RoomAreaSet(13, Area13Ambush);
  RoomAreaSet(16, Area13Ambush);
}

// ---- The presses ------------------------------------------------------------------------------------------

struct PressRow {
  int object, area, crushArea, delay;
};
constexpr PressRow kPressTable[kPresses] = {{15, 1, 5, 0}, {16, 2, 6, 0}, {17, 3, 7, 10}, {40, 4, 8, 5}, {18, 17, 20, 0}};

void Crush() {
  RoomSound(10);
  if (const uint8_t* table = CoreDataSlot(kCoreVibration)) PadVibratePattern(table, 11, 1);
  auto* player = static_cast<EnemyBase*>(g_PlayerUnit);
  if (player) {
    EmHitSetTimer(&player->hitRecord, 0, EM_HIT_TIMER_HOLD);
    RoomPauseRun(player, 1);
    player->Reserved1(0);  // the script state
    if (g_work->crushMotion.base) ModelMotSet(player, &g_work->crushMotion, 10, 0, 0x101, nullptr);
  }
  RoomTrace("Crush");
  ROOM_CALL(SceGamePortGet().GameOverStart, 30, GAME_OVER_KIND_AUTO);
}
bool CrushDue(const R21dPress& p) { return p.low && AreaIsTouched(p.crushArea) && !StatFlagTest(kStatGameOver); }

void PressStep(R21dPress* p) {
  if (p->delay >= 1) {
    --p->delay;
    return;
  }
  ModelObject* o = RoomSetObjMoved(p->object);
  if (!o) return;
  float& y = o->position.y;
  switch (p->state) {
    case 0:
      RoomSound(2, &o->position);
      p->state = 1;
      [[fallthrough]];
    case 1:
      y += 35.0f;
      if (p->low) {
        if (y - p->baseY >= kPressLow) {
          AreaEnable(p->area, 0);
          p->low = 0;
        }
        if (CrushDue(*p)) Crush();
      }
      if (y > p->baseY + kPressTop) {
        y = p->baseY + kPressTop;
        p->fallSpeed = 0.0f;
        p->timer = p->pause + 12;
        p->state = 2;
      }
      break;
    case 2:
      if (!p->holdHigh && --p->timer <= 0) p->state = 3;
      break;
    case 3:
      y -= p->fallSpeed;
      p->fallSpeed += 40.0f;
      if (!p->low && y - p->baseY <= kPressLow) {
        AreaEnable(p->area, 1);
        p->low = 1;
      }
      if (y < p->baseY) {
        const Vec4 at{o->position.x, o->position.y - 4400.0f, o->position.z, 1.0f};
        RoomTrace("Press %d down", p->object);
        RoomTrace("EffSpawn 1 0");
        SceEffectPortGet().EffSpawn(nullptr, -1, &at, nullptr, 1, 0, 1, 0, nullptr, nullptr);
        RoomSound(3, &o->position);
        y = p->baseY;
        p->timer = 30;
        p->state = 4;
      }
      break;
    default:
      if (!p->holdLow && --p->timer <= 0) p->state = 0;
      break;
  }
  if (CrushDue(*p)) Crush();
}

void PressesStop3(uint32_t) {
  for (int k : {0, 1, 3}) g_work->presses[k].holdHigh = 1;
  EvtTaskEnd();
}

void Presses(uint32_t) {
  for (int k = 0; k < kPresses; ++k) {
    R21dPress& p = g_work->presses[k];
    const PressRow& r = kPressTable[k];
    p = R21dPress{};
    p.object = r.object, p.area = r.area, p.crushArea = r.crushArea, p.delay = r.delay, p.low = 1;
    if (ModelObject* o = RoomSetObjMoved(r.object)) p.baseY = o->position.y;
  }
  EvtWait(1);
  if (RoomFlagIs(kFlagValve)) RoomStart(PressesStop3, 0, ROOM_TASK_SYSTEM_PAUSE);
  while (!RoomFlagIs(kFlagElevator)) {
    for (R21dPress& p : g_work->presses) PressStep(&p);
    EvtWait(1);
  }
  for (R21dPress& p : g_work->presses) p.holdHigh = 1;
  EvtTaskEnd();
}
void PressesStart() { RoomStart(Presses, 0, ROOM_TASK_SYSTEM_PAUSE | ROOM_TASK_GAME_PAUSE); }

// ---- The shutters and the valve ------------------------------------------------------------------------------

bool SkipPressed() { return (g_PadWork.TRG & PADW_SKIP) || FlagArrayTest(kGlobalSkip); }
void FadeBack() {
  SceEffectPortGet().FadeSet(0, 0xff000000u, 0, 10, 0x80000000u);
  SceItemPortGet().SsSetOpenDelay(20);
}

void ValveEnd(uint32_t) {
  if (FlagArrayTest(kGlobalSkip)) {
    MoverFinish(&g_work->valveMover);
    if (!FlagArrayTest(kGlobalValveStop)) RoomStart(PressesStop3, 0, ROOM_TASK_SYSTEM_PAUSE);
  }
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Area21Valve(uint32_t) {
  ROOM_CALL(SndSeMuteAll, 1);
  RoomMessage(4, 0);
  const int answer = static_cast<int8_t>(SceWaitAnswer());
  ROOM_CALL(SndSeMuteAll, 0);
  if (answer == 2 || answer == -1) return EvtTaskEnd();
  RoomFlagOn(kFlagValve);
  AreaEnable(kAreaValve, 0);
  RoomGlobalOff(kGlobalValveStop);
  RoomSkipArm(ValveEnd, kGlobalSkip);
  SceEventLock(1);
  RoomCamera(25);
  EvtWait(15);
  RoomSound(9);
  while (MoverStep(&g_work->valveMover)) EvtWait(1);
  RoomGlobalOn(kGlobalValveStop);
  RoomStart(PressesStop3, 0, ROOM_TASK_SYSTEM_PAUSE);
  EvtWait(150);
  RoomCameraWait();
  RoomSkipDisarm();
  ValveEnd(0);
}

void ValveInit() {
  const Vec4 turn{0.0f, 0.0f, 1.3f, 0.0f};
  MoverStartEx(&g_work->valveMover, SetObjGet(kObjValve), 8, &turn, 30.0f, 0.0f, MOVER_TURN_ROOT_PART);
  MoverSetParams(&g_work->valveMover, 2, 2, 3.0f, 0.0f, 3.0f);
  if (RoomFlagIs(kFlagValve)) MoverFinish(&g_work->valveMover);
}

void ShuttersOpen() {
  R21dWork& w = *g_work;
  RoomEffect(nullptr, 1, 8, 1, 0);
  RoomSound(5);
  RoomCamera(16);
  for (;;) {
    if (SkipPressed()) {
      RoomGlobalOn(kGlobalSkip);
      MoverFinish(&w.shutterMoverA);
      MoverFinish(&w.shutterMoverB);
      break;
    }
    MoverStep(&w.shutterMoverB);
    if (!MoverStep(&w.shutterMoverA)) break;
    EvtWait(1);
  }
  RoomSound(6);
  bool skipped = false;
  for (int i = 0; i < 15 && !skipped; ++i) {
    skipped = SkipPressed();
    if (!skipped) EvtWait(1);
  }
  if (skipped) {
    RoomGlobalOn(kGlobalSkip);
    FadeBack();
  }
  CamReturnToArea(0);
}

void Area21Arm() {
  if (!RoomFlagIs(kFlagValve)) RoomAreaSet(kAreaValve, Area21Valve);
}

void Area19Shutters(uint32_t) {
  RoomMessage(3, 0);
  const int answer = static_cast<int8_t>(SceWaitAnswer());
  if (answer == 2 || answer == -1) return EvtTaskEnd();
  RoomFlagOn(kFlagShutters);
  RoomDoorUnlockOn(kLockShutters);
  AreaEnable(kAreaShutters, 0);
  RoomGlobalOff(kGlobalSkip);
  SceEventLock(1);
  ShuttersOpen();
  CamReturnToArea(0);
  SceEventUnlock(0);
  AreaEnable(kAreaShutterGuard, 0);
  PressesStart();
  Area21Arm();
  RoomSnapshotSave();
  EvtTaskEnd();
}

void ShuttersInit() {
  R21dWork& w = *g_work;
  ModelObject* a = SetObjGet(kObjShutterA);
  ModelObject* b = SetObjGet(kObjShutterB);
  if (a && b) {
    const Vec4 rise{0.0f, kPressTop, 0.0f, 0.0f};
    MoverStart(&w.shutterMoverA, a, 60, &rise, 20.0f, 0.0f);
    MoverStart(&w.shutterMoverB, b, 60, &rise, 20.0f, 0.0f);
  }
  if (RoomFlagIs(kFlagShutters)) {
    MoverSetReverse(&w.shutterMoverA, 1);
    MoverSetReverse(&w.shutterMoverB, 1);
    AreaEnable(kAreaShutterGuard, 0);
    PressesStart();
    Area21Arm();
  } else {
    RoomAreaSet(kAreaShutters, Area19Shutters);
  }
  ValveInit();
}

// ---- The generators -----------------------------------------------------------------------------------------

void PowerState(bool on);

struct GeneratorRow {
  int camera, effect;
  uint32_t lights;
  int area;
  uint32_t flag;
};
constexpr GeneratorRow kGenerators[2] = {{19, 13, 1, 14, kFlagGenerator0}, {20, 15, 2, 15, kFlagGenerator1}};
Mover* GeneratorMover(uint32_t n) { return n ? &g_work->generatorMoverB : &g_work->generatorMoverA; }

// Up to n frames, left early on the skip.
void WaitOrSkip(int n) {
  for (int i = 0; i < n && !SkipPressed(); ++i) EvtWait(1);
}

// The group's first light brought up from dark while the camera moves (a thirtieth of its level a
// frame, not past it), its level given back once the move is done or on the skip.
void LightFadeIn(uint32_t group) {
  LightNode* light = LightFindByGroup(group);
  if (!light) return;
  const float level = LightParamF(light, 0);
  float now = 0.0f;
  LightParamSetF(light, 0, now);
  RoomTrace("LightFadeIn %u", group);
  while (!CamMoveDone() && !SkipPressed()) {
    EvtWait(1);
    if (LightFindByGroup(group) != light) return;  // the lights went with the room
    if (now < level) LightParamSetF(light, 0, now = std::min(level, now + level / 30.0f));
  }
  LightParamSetF(light, 0, level);
}

void GeneratorOn(uint32_t n, bool instant) {
  const GeneratorRow& g = kGenerators[n & 1];
  Mover* mover = GeneratorMover(n & 1);
  g_work->generatorMover = mover;
  ModelObject* scroll = SetObjGet(kObjScroll);
  if (!scroll) return;
  if (instant) {
    MoverFinish(mover);
  } else {
    RoomCamera(g.camera);
    WaitOrSkip(10);
  }
  RoomEffect(nullptr, 1, g.effect, 1, g_work->effGroup);
  if (!instant) {
    while (!CamMoveDone()) {
      if (SkipPressed()) {
        RoomGlobalOn(kGlobalSkip);
        break;
      }
      MoverStep(mover);
      EvtWait(1);
    }
    RoomCamera(g.camera + 2);
    WaitOrSkip(10);
  }
  RoomEffect(nullptr, 1, g.effect + 1, 1, g_work->effGroup);
  if (ModelData* d = scroll->dataList) {
    d->drawFlags |= MODEL_DRAW_UV_SCROLL;
    d->uvScroll[2] = 0.01677f, d->uvScroll[3] = 0.01343f;
  }
  LightGroupEnable(g.lights);
  if (!instant) LightFadeIn(g.lights);
}

void GeneratorEnd(uint32_t d) {
  R21dWork& w = *g_work;
  CamReturnToArea(0);
  SceEventUnlock(0);
  SndAmbienceDuck(0, 0);
  if (FlagArrayTest(kGlobalSkip)) {
    FadeBack();
    if (w.bgmChannel != -1) ROOM_CALL(BgmControl, w.bgmChannel, BGM_STOP, 0, 0);
    if (w.generatorMover) MoverFinish(w.generatorMover);
  }
  if (d == 1) {
    BindNext(21);
    BindNext(24);
    w.enemyLimit += 2;
  } else if (d == 2) {
    RoomStart(Rush);
    PowerState(true);
    RoomEffectsEnd(w.effGroup);
  }
}

void Area14Generator(uint32_t n) {
  R21dWork& w = *g_work;
  const GeneratorRow& g = kGenerators[n & 1];
  AreaEnable(g.area, 0);
  RoomMessage(2, 0);
  const int answer = static_cast<int8_t>(SceWaitAnswer());
  if (answer == 2 || answer == -1) {
    AreaEnable(g.area, 1);
    return EvtTaskEnd();
  }
  RoomFlagOn(g.flag);
  if ((n & 1) == 0) {
    for (int entry : {38, 39}) ActorFindEnemy(entry, -1, 0, 1, 1);
    w.spawnCount += 2;
  }
  const uint32_t d = (RoomFlagIs(kFlagGenerator0) ? 1 : 0) + (RoomFlagIs(kFlagGenerator1) ? 1 : 0);
  w.bgmChannel = -1;
  RoomGlobalOff(kGlobalSkip);
  SceEventLock(1);
  if (d == 1) {
    w.bgmChannel = ROOM_CALL(BgmPlay, 1, 46, BGM_RESUME, 0, 0);
    GeneratorOn(n & 1, false);
  } else {
    ROOM_CALL(BgmPlay, 1, 45, BGM_RESUME, 0, 0);
    GeneratorOn(n & 1, false);
    ROOM_CALL(MovieStart, "movie/r21dc00.sfd", MOVIE_FLAG_KEEP_SYS21);
    EvtWait(1);
    StatFlagSet(kStatMovieQueued);
  }
  GeneratorEnd(d);
  EvtTaskEnd();
}

// The screen's material record: enabled, value 247 (any texture), the slot's id at byte 5.
uint8_t g_screenOverride[16] = {1, 0, 0, 0, RENDER_TEX_ANY_TEXTURE};
void ScreenInit() {
  St2ScreenTexture(kObjScreen, g_screenOverride, sizeof g_screenOverride, 18, 1, &g_work->screenSlot);
}

void PowerState(bool on) {
  if (on) {
    RoomSetObjShow(kObjDark, false);
    RoomSetObjsShow({kObjLit, kObjScreen}, true);
    RoomAreasEnable({0, 10}, 0);
    ScreenInit();
  } else {
    RoomSetObjsShow({kObjDark, kObjLit}, true);
    RoomSetObjShow(kObjScreen, false);
  }
}

void GeneratorsInit() {
  R21dWork& w = *g_work;
  w.effGroup = RoomEffectGroup();
  const auto toPoint = [](Mover* m, int object, const Vec4& point) {
    ModelObject* o = SetObjGet(object);
    const Vec4 offset = o ? Vec4{point.x - o->position.x, point.y - o->position.y, point.z - o->position.z, 0.0f} : Vec4{};
    MoverStart(m, o, 2, &offset, 0.0f, 0.0f);
  };
  toPoint(&w.generatorMoverA, kObjGeneratorA, Vec4{-43739.0f, 1389.0f, -11530.0f, 1.0f});
  toPoint(&w.generatorMoverB, kObjGeneratorB, Vec4{32504.002f, 5980.0f, 8967.0f, 1.0f});
  if (RoomFlagIs(kFlagGenerator0) && RoomFlagIs(kFlagGenerator1)) {
    LightGroupDisable(1);
    LightGroupDisable(2);
    GeneratorOn(0, true);
    GeneratorOn(1, true);
    RoomEffectsEnd(w.effGroup);
    PowerState(true);
    return;
  }
  for (uint32_t n = 0; n < 2; ++n) {
    const GeneratorRow& g = kGenerators[n];
    if (RoomFlagIs(g.flag)) {
      GeneratorOn(n, true);
    } else {
      AreaSetCallback(g.area, ROOM_TASK_LEVEL, 0, Area14Generator, n, ROOM_TASK_PLAIN);
      LightGroupDisable(g.lights);
    }
  }
  RoomSetObjsShow({kObjDark, kObjLit}, true);
  RoomSetObjShow(kObjScreen, false);
}

// ---- The elevator ---------------------------------------------------------------------------------------------

void Elevator(uint32_t arrival) {
  static constexpr St2Platform kElevator{kObjElevator, {0.0f, 3000.0f, 0.0f, 0.0f}, 14, 15, 0};
  St2PlatformRide(kElevator, arrival != 0);
  if (arrival == 0) EvtTaskEnd();
}

void Area12Elevator(uint32_t) {
  Elevator(1);
  if (RoomFlagIs(kFlagElevator)) {
    AreaTrigger(kAreaElevator);
  } else {
    RoomFlagOn(kFlagElevator);
    SceItemPortGet().SsSetOpenDelay(20);
    EvtWait(16);
    ROOM_CALL(SceChapterEnd, 11, 12);
  }
  EvtTaskEnd();
}

void Music(uint32_t) {
  while (!ActorNearestToPlayer(nullptr)) EvtWait(1);
  ROOM_CALL(BgmRoomPlay, 1, 3, 1);
  while (SceCountEnemies(kType2d, -1) > 0) EvtWait(1);
  ROOM_CALL(BgmRoomStop, 3);
  EvtTaskEnd();
}

}  // namespace

void R21dInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  g_work->bgmChannel = -1;
  St2MotionBind(&g_work->crushMotion, kBlockCrushMotion);
  EnemiesInit();
  GeneratorsInit();
  ShuttersInit();
  if (!AreaIsItemTaken(kAreaItem)) {
    if (ModelObject* car = SetObjGet(kObjElevator)) AreaAttach(kAreaLift, car, 0);
    AreaEnable(kAreaItem, 1);
    if (ModelObject* pickup = AreaGetItemUnit(kAreaItem)) {
      RoomPauseRun(pickup, 1);
      pickup->volume.flags |= OBJ_VOLUME_STATIC;
    }
  }
  RoomAreaSet(kAreaElevator, Area12Elevator);
  if (g_SystemWork->game.previousRoom == kRoomBelow && !(g_SystemWork->sysFlags & kSysFlagsNoArrival))
    RoomStart(Elevator, 0);
  PlBlock hooks[12] = {};
  for (auto [field, block] : {std::pair{0, 27}, std::pair{1, 28}, std::pair{8, 31}, std::pair{9, 32}, std::pair{10, 33},
                              std::pair{11, 34}})
    hooks[field].block = RoomDataBlock(block, &hooks[field].length);
  PlSetEventHooks(hooks);
  RoomStart(Music);
  ROOM_CALL(ReadModuleGet, EmSetEntryGetType(20), nullptr, 0);
}

void R21dFrame() {}
