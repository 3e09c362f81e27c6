// Room 0x500, the wave square of stage 5 (also rows 0x520 to 0x52f of the stage's table). The first
// visit plays two scenes, the map screen and the room music; enemies then come in waves chosen by the
// first set one of global flags 70 to 76. Eight areas start the main event (the movie, new enemies,
// a new route network, harder waves), after which a timed cut-in shows an item. Route areas replay a
// scripted figure's motion and open small ambushes, item 59 at area 25 opens lock 129, and a player
// who lingers in area 24 draws thrown parts.
#include <initializer_list>
#include <span>

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/object/device/obj_device.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/object/model/obj_flying_model.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/objem/door/em_door.h"
#include "prog/objem/toppler/em_toppler.h"
#include "prog/objem/vault/em_vault_panel.h"
#include "prog/room/frame/room_common.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st5/st5_middle.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/route/route.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/ambience/snd_ambience.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/areas/area_shape.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr uint16_t kRoom = 0x500;
constexpr char kFile[] = "st5/r500.dat";
// Room flags.
enum : uint32_t { kFlagVisited = 0, kFlagMainEvent = 1, kFlagDoorsHeld = 2, kFlagSkipped03 = 3, kFlagAmbush52 = 5,
                  kFlagAmbush56 = 6 };
// Global flags: the waves and the sweep run, the clock runs, set object 30 hidden, waves A to G.
enum : uint32_t { kGlobalWaves = 8, kGlobalClock = 9, kGlobalHidden = 10, kGlobalWaveA = 70, kWaves = 7 };
enum : uint32_t { kStatusRoom = 83, kStatusMapClosed = 6, kLockItem59 = 129 };
// The handle array must cover the highest handle named in the tables below, 67 in kAmbush51; a row
// with a higher one needs a larger kHandles.
enum : int { kHandles = 68, kLiveCap = 7, kEnemyFirst = 0x10, kEnemyLast = 0x20, kPickKeep = 4, kCutinArea = 148 };
// The clock value stops the visit's frame count, which then stays at 10800. The throw values work
// together: the first throw comes on frame 600 and the next on 750 and 900, as the count must be a
// multiple of 150.
enum : uint32_t { kCullFrames = 300, kClockStop = 10800, kSpawnDelay = 150, kCutinSpawns = 6, kThrowStart = 600,
                  kThrowEvery = 150 };
enum : uint16_t { kItemKey = 59 };
enum : uint32_t { kEffCutin = 0xC01 };
constexpr uint32_t kTopplerAlert = 0x80000000u;
constexpr char kScene10[] = "event/evd/r500s10.evd", kScene03[] = "event/evd/r500s03.evd";
constexpr char kMovie[] = "movie/r500_ev.sfd";
constexpr Vec4 P(float x, float y, float z) { return Vec4{x, y, z, 1.0f}; }
constexpr Vec4 kHum = P(-2880, 1550, 2810), kThrowFrom = P(15307, 2800, -1931);

// The waves A to G: their entries and first handles (one handle an entry, in order).
constexpr uint8_t kWaveA[] = {25, 26, 27, 30, 31, 32, 33}, kWaveB[] = {34, 35, 36, 37}, kWaveC[] = {38, 39, 40, 41, 42},
                  kWaveD[] = {43, 44, 46, 47, 48, 49, 50}, kWaveE[] = {54, 55, 56, 57}, kWaveF[] = {58, 59, 60, 62},
                  kWaveG[] = {71, 72, 73, 74};
struct Wave {
  std::span<const uint8_t> entries;
  int firstHandle;
};
// The handle ranges join without overlapping: A's seven entries take 13 to 19, B starts at 20, and
// G ends at 47, just below the handles 48 to 55 that MainEvent binds. An entry added to a wave
// moves the first handle of the waves after it.
constexpr Wave kWaveTable[kWaves] = {{kWaveA, 13}, {kWaveB, 20}, {kWaveC, 24}, {kWaveD, 29},
                                     {kWaveE, 36}, {kWaveF, 40}, {kWaveG, 44}};
// A limit counts the spawns made since the count was last cleared, not the characters alive. Wave
// A's later limit of 10 is above its seven entries, so it can be reached only when ReleaseHandles
// has freed some entries to be made a second time.
constexpr uint32_t kLimitsFirst[kWaves] = {5, 2, 3, 4, 2, 3, 2}, kLimitsAfter[kWaves] = {10, 4, 6, 8, 3, 4, 3};
// The sound point of the ambient task by the selecting wave flag.
constexpr Vec4 kSoundPoint[kWaves] = {P(-6400, 0, -20274), P(-8165, 0, 16478), P(16611, 0, -1563), P(28778, 2151, -22141),
                                      P(-15897, 0, -8607), P(956, 0, 2907),  P(-40052, 114, 12523)};

// The ambushes: an entry, its handle, its point and the live cap under which it comes.
struct AmbushRow {
  // The cap is compared with the common enemies alive at that moment. With seven alive, a row with
  // cap 9 still comes and a row with cap 7 is refused, which is why the last row of an ambush has
  // the lower cap.
  int entry, handle;
  Vec4 point;
  int cap;
};
// Only the first `count` rows are used. The code letter goes into the trace and decides nothing.
struct Ambush {
  int motionBlock;
  char code;
  AmbushRow rows[3];
  int count;
};
constexpr Ambush kAmbush52 = {54, '(', {{81, 59, P(-1274, 0, -2943), 9}, {82, 60, P(-1274, 0, -2943), 7}}, 2};
constexpr Ambush kAmbush54 = {56, '5', {{16, 2, P(-12743, 0, -5781), 9}, {14, 0, P(-11696, 0, 2453), 9},
                                        {15, 1, P(-11696, 0, 2453), 7}}, 3};
constexpr Ambush kAmbush56 = {55, '7', {{98, 63, P(-6021, 0, 7963), 9}, {99, 64, P(-6021, 0, 7963), 7}}, 2};
constexpr Ambush kAmbush51 = {52, ')', {{103, 65, P(-1528, 0, -12730), 9}, {106, 66, P(-4971, 0, 4177), 9},
                                        {116, 67, P(-4971, 0, 4177), 7}}, 3};
constexpr Ambush kAmbush50 = {53, '*', {{19, 5, P(670, 0, 3868), 9}, {17, 3, P(6670, 0, 2025), 9},
                                        {18, 4, P(5057, 0, 738), 7}}, 3};

// The state shared by the room's tasks and its frame function. The spawn threshold is the number
// of common enemies that may still be alive when a wave comes: 0 at set-up, 1 from the main event
// on. afterEventSpawns counts wave spawns only and can bring the cut-in forward.
struct R500Work {
  RoomUnitRef device[3];
  RoomUnitRef figure;
  ActorHandle handles[kHandles];
  uint32_t cullTimer, elapsed;
  uint32_t waveCount[kWaves], waveLimit[kWaves];
  uint32_t spawnThreshold, spawnDelay, afterEventSpawns;
  uint8_t cutinEffectGroup;
  MotionData figureMotion;
  MotionData traverseMotions[2];
};
// Stays null when R500Init gets no work block. No task is started in that case and R500Frame
// returns at once, so the tasks use it without a test.
R500Work* g_work = nullptr;

ActorHandle* H(int n) { return &g_work->handles[n]; }
bool Global(uint32_t n) { return FlagArrayTest(n) != 0; }
int LiveCommon() { return SceCountEnemies(kEnemyFirst, kEnemyLast); }
ModelObject* Figure() { return RoomUnit<ModelObject>(g_work->figure); }
Vec4 PlayerAt() { return g_PlayerUnit ? g_PlayerUnit->position : P(0, 0, 0); }
void BlackAtOnce() { SceEffectPortGet().FadeSet(1, 0x00000000u, 0xff000000u, 0, 0); }

// The first set one of global flags 70 to 76 (A to G), -1 when none is.
int WaveSelected() {
  // The lowest flag wins: with flags 71 and 74 both set, wave B is chosen and E is ignored.
  for (uint32_t w = 0; w < kWaves; ++w)
    if (Global(kGlobalWaveA + w)) return static_cast<int>(w);
  return -1;
}

// ---- Spawns ------------------------------------------------------------------------------------------

// A character made from entry n (set number n) and bound to handle h, under a live cap; with a count
// (the waves) also under the wave's limit and only for an entry not already present. An empty entry
// is refused (no character is made of it).
bool Spawn(uint32_t limit, uint32_t* count, int n, int h, int cap) {
  // Ambushes pass a null count and so skip both the limit and the test for an entry already
  // present; for them the live cap alone decides.
  if (count && (*count >= limit || RoomEntryCreated(n))) return false;
  if (LiveCommon() >= cap) return false;
  uint8_t* entry = g_SystemWork->game.enemySet[n];
  if (entry[EM_SET_ENTRY_ID] == 0) return false;
  EnemyBase* unit = EmSpawnFromEntry(entry);
  if (!unit) return false;
  // The number is kept in one byte, so an entry above 255 could not be told from a lower one.
  // CutinEnd and FirstVisitTask look characters up by such numbers.
  unit->setNumber = static_cast<uint8_t>(n);
  ActorBindUnit(H(h), unit, 1);
  RoomTrace("Spawn %d %d", n, h);
  if (count) {
    // Reached only with a count, so an ambush after the main event does not bring the cut-in
    // nearer.
    if (RoomFlagIs(kFlagMainEvent)) ++g_work->afterEventSpawns;
    ++*count;
  }
  return true;
}

// Clearing the counts gives waves A to F their full new limit. G carries its count over: if it had
// used both of its first two spawns, the later limit of 3 leaves it one more.
void Limits(const uint32_t (&limits)[kWaves]) {
  for (uint32_t w = 0; w < kWaves; ++w) {
    g_work->waveLimit[w] = limits[w];
    if (w + 1 < kWaves) g_work->waveCount[w] = 0;  // wave G's count is kept
  }
}

// A refused entry does not stop the loop, so one that is still present leaves the turn to the
// next. With nobody alive and every entry usable, the first run of wave A makes 25, 26, 27, 30 and
// 31, and the limit of 5 then refuses 32 and 33.
void WaveRun(int w) {
  const Wave& wave = kWaveTable[w];
  for (size_t i = 0; i < wave.entries.size(); ++i)
    Spawn(g_work->waveLimit[w], &g_work->waveCount[w], wave.entries[i], wave.firstHandle + static_cast<int>(i),
          kLiveCap);
}

// Every live handle (those whose unit answers its finished query, or all) back to the pool, its entry
// free to be made again.
void ReleaseHandles(bool finishedOnly) {
  for (ActorHandle& h : g_work->handles) {
    EnemyBase* unit = ActorGetEnemy(&h);
    if (!unit || (finishedOnly && !ActorCallOp18(&h))) continue;
    // The entry is looked up through the unit, so its created bit has to be cleared before the
    // handle is released. The wave's count is left alone: a freed entry may come again, but only
    // within the limit.
    if (uint8_t* entry = EmGetSetEntry(unit)) entry[EM_SET_ENTRY_STATE] &= static_cast<uint8_t>(~EM_SET_STATE_CREATED);
    ActorRelease(&h);
  }
}

// ---- The figure ------------------------------------------------------------------------------------

void FigureRelease() {
  if (BaseObject* f = RoomUnitGet(g_work->figure)) ObjRelease(&g_SetObjPool, f);
  g_work->figure = RoomUnitRef{};
}

// The old figure is released first, so there is at most one. A part whose model block is missing
// is left out and the rest still stands.
void FigureBuild() {
  FigureRelease();
  const Vec4 origin{0.0f, 0.0f, 0.0f, 1.0f}, still{};
  ModelObject* figure = RoomSetObjFromBlocks(47, 48, origin, still, "XFile\\Em\\pl00\\pl0000.pmd");
  if (!figure) return;
  uint32_t tl = 0;
  uint8_t* textures = RoomDataBlock(48, &tl);
  constexpr struct {
    int block;
    const char* drawing;
  } kParts[3] = {{49, "XFile\\Em\\pl00\\pl0001.pmd"}, {50, "XFile\\Em\\pl00\\rh01.pmd"}, {51, "XFile\\Em\\pl00\\lh03.pmd"}};
  for (const auto& part : kParts) {
    uint32_t ml = 0;
    uint8_t* model = RoomDataBlock(part.block, &ml);
    ModelData* node = model && textures ? ModelDataCreate(g_DataPool, model, ml, textures, tl) : nullptr;
    if (!node) continue;
    ModelAddData(figure, node);
    ModelPmdAttach(part.drawing, figure, node, MODEL_PMD_CLASS_ROOM);
  }
  // UNIT_DATA_BOUND stays off here and is set by FigurePlay, so a figure built by a route area
  // waits unseen until an ambush plays it.
  figure->flags = (figure->flags | UNIT_FIXED_BOUND | UNIT_ROOM_LIT) & ~UNIT_DATA_BOUND;
  figure->volume.flags = 4;
  // The reference is stored last, so Figure() gives null until the figure is complete.
  RoomUnitSet(&g_work->figure, figure);
  RoomTrace("FigureBuild");
}

void FigureReleaseTask(uint32_t) {
  // The figure is fetched again on every pass because FigureEnd or a new FigureBuild can release
  // it during the wait; a null ends the loop, and the release below accepts that too.
  for (ModelObject* f; (f = Figure()) && !RoomMotionEnded(f) && !RoomMotionWrapped(f);) EvtWait(1);
  FigureRelease();
  EvtTaskEnd();
}

// The figure shown playing room block `block`'s motion, released at its end; no figure ends the task.
void FigurePlay(int block) {
  ModelObject* figure = Figure();
  if (!figure) return EvtTaskEnd();
  figure->flags |= UNIT_DATA_BOUND;
  if (RoomMotionBind(&g_work->figureMotion, block))
    ModelMotSet(figure, &g_work->figureMotion, 0, 0, 1, nullptr);
  RoomTrace("FigurePlay %d", block);
  RoomStart(FigureReleaseTask);
}

// ---- Ambushes and route areas -------------------------------------------------------------------------

void AmbushGuard(uint32_t h) {
  // Waits for the character's action to become 0, then sends it to where the player stands at that
  // moment, not to where the player was when the ambush began. The handle is tested again after
  // the loop, since losing the character also ends the wait.
  ActorHandle* handle = H(static_cast<int>(h));
  while (ActorGetEnemy(handle) && ActorGetAction(handle) != 0) EvtWait(1);
  if (ActorGetEnemy(handle)) {
    ActorCallOp12(handle);
    const Vec4 at = PlayerAt();
    ActorCallOp16(handle, &at, 11);
  }
  EvtTaskEnd();
}

void AmbushRun(const Ambush& a) {
  FigurePlay(a.motionBlock);
  // Done before the spawns, so that a crowded square can make room under the rows' live caps.
  ActorCullFarthest(kPickKeep, kHandles, 1, g_work->handles);
  RoomTrace("Ambush %c", a.code);
  for (int i = 0; i < a.count; ++i) {
    const AmbushRow& r = a.rows[i];
    // The first refusal ends the whole ambush, unlike in WaveRun, so the order of the rows
    // matters. For kAmbush54 with eight common enemies alive, entry 16 passes its cap of 9; if it
    // counts as the ninth, entry 14 is refused and 15 is not tried.
    if (!Spawn(0, nullptr, r.entry, r.handle, r.cap)) break;
    ActorCallOp16(H(r.handle), &r.point, 13);
    RoomStart(AmbushGuard, static_cast<uint32_t>(r.handle));
  }
}
void Ambush52(uint32_t) {
  AmbushRun(kAmbush52);
  RoomAreasEnable({52, 58, 67}, 0);
  // From now on route area 55 no longer opens area 40 again, the area that leads to this ambush.
  RoomFlagOn(kFlagAmbush52);
  EvtTaskEnd();
}
void Ambush54(uint32_t) {
  AmbushRun(kAmbush54);
  EvtTaskEnd();
}
void Ambush56(uint32_t) {
  AmbushRun(kAmbush56);
  RoomAreasEnable({56, 57}, 0);
  // The counterpart of flag 5: it keeps route area 40 from opening area 55 again.
  RoomFlagOn(kFlagAmbush56);
  EvtTaskEnd();
}
void Ambush51(uint32_t) {
  AmbushRun(kAmbush51);
  EvtTaskEnd();
}
void Ambush50(uint32_t) {
  AmbushRun(kAmbush50);
  EvtTaskEnd();
}

// Route area `area`: the figure rebuilt, then the areas it opens and closes.
void RouteArea(uint32_t area) {
  // Building here prepares the figure that the ambush areas play. Areas 41, 42 and 53 each open
  // one ambush area. Areas 40 and 55 work as a pair: each opens its own group, closes the other's,
  // and opens its partner only while the partner's ambush has not yet run.
  FigureBuild();
  switch (area) {
    case 41: AreaEnable(51, 1); break;
    case 42: AreaEnable(50, 1); break;
    case 53: AreaEnable(54, 1); break;
    case 40:
      RoomAreasEnable({52, 58, 67}, 1);
      RoomAreasEnable({56, 57}, 0);
      if (!RoomFlagIs(kFlagAmbush56)) AreaEnable(55, 1);
      break;
    case 55:
      RoomAreasEnable({52, 58, 67}, 0);
      RoomAreasEnable({56, 57}, 1);
      if (!RoomFlagIs(kFlagAmbush52)) AreaEnable(40, 1);
      break;
    default: break;
  }
  EvtTaskEnd();
}
void Route41(uint32_t) { RouteArea(41); }
void Route42(uint32_t) { RouteArea(42); }
void Route53(uint32_t) { RouteArea(53); }
void Route40(uint32_t) { RouteArea(40); }
void Route55(uint32_t) { RouteArea(55); }

void FigureEnd(uint32_t) {
  // With no figure waiting, the areas stay as they are. Otherwise the player has left the route
  // without meeting the ambush: its areas close, area 40 can start the route again and the unused
  // figure goes.
  if (!Figure()) return EvtTaskEnd();
  RoomAreasEnable({52, 58, 67}, 0);
  AreaEnable(40, 1);
  FigureRelease();
  EvtTaskEnd();
}

// ---- Doors, messages, item 59 -----------------------------------------------------------------------

// EtcModel instance n of a class (EtcGetDoor, EtcGetToppler), or null.
EnemyBase* Etc(int (*get)(int, EnemyBase**), int n) {
  EnemyBase* unit = nullptr;
  return get(n, &unit) ? unit : nullptr;
}
EnemyBase* Door(int n) { return Etc(EtcGetDoor, n); }
EnemyBase* Toppler(int n) { return Etc(EtcGetToppler, n); }

void DoorsTask(uint32_t) {
  EnemyBase* a = Door(2);
  EnemyBase* b = Door(3);
  if (!a || !b) return EvtTaskEnd();
  // The doors are set again each frame, not once, until the main event or room flag 2 ends the
  // hold.
  while (!RoomFlagIs(kFlagMainEvent) && !RoomFlagIs(kFlagDoorsHeld)) {
    for (EnemyBase* d : {a, b}) EmDoorSetOpen(d, 0);
    EvtWait(1);
  }
  EvtWait(1);
  for (EnemyBase* d : {a, b}) ROOM_CALL(EmDoorClose, d);
  // The close gets 30 frames before both doors are released.
  EvtWait(30);
  for (EnemyBase* d : {a, b}) ROOM_CALL(EmDoorRelease, d);
  EvtTaskEnd();
}

// Areas 31 and 33 are a choice between two: using one switches the other off. CloseChoiceTask
// closes both 900 frames after the main event has finished.
void Area31(uint32_t) {
  AreaEnable(33, 0);
  if (EnemyBase* d = Door(2)) EmDoorSetOpen(d, 0);
  if (EnemyBase* t = Toppler(15)) ROOM_CALL(EmTopplerCollapse, t, &t->position);
  EvtTaskEnd();
}
void Area33(uint32_t) {
  AreaEnable(31, 0);
  // ScenerySetUp fills this reference, with the device of instance 7, and only while the main
  // event is still to come.
  if (ObjDevice* d = RoomUnit<ObjDevice>(g_work->device[2])) ROOM_CALL(ObjDeviceReset, d);
  EvtTaskEnd();
}
void Area32(uint32_t) {
  ROOM_CALL(AreaTrigger, 32);
  EvtTaskEnd();
}

// Ends the calling task, so it must be an area function's last step. A negative sound number means
// the message comes without one.
void Message(int sound, int message) {
  if (sound >= 0) RoomSound(sound);
  RoomMessage(message, 0);
  EvtTaskEnd();
}
void Area0(uint32_t) { Message(38, 0); }
void Area2(uint32_t) { Message(41, 0); }
void Area1(uint32_t) { Message(39, 2); }
void Area138(uint32_t) { Message(-1, 4); }

void Item59Task(uint32_t) {
  while (!ItemTakeUsed(kItemKey)) EvtWait(1);
  // Item59Prompt only opens the item screen; the use itself is noticed by this task. Clearing the
  // callback of area 25 stops the prompt once the lock is open.
  RoomSound(37);
  RoomMessage(20, 0);
  RoomDoorUnlockOn(kLockItem59);
  AreaClearCallback(25);
  EvtTaskEnd();
}
// Area 25: the "use it here" message under its camera, then the item screen over the event when item
// 59 is carried, else the camera back to the areas'.
void Item59Prompt(uint32_t) {
  SceMessageEx(1, 14, 40, AREA_MESSAGE_KEEP_CAMERA);
  if (ItemCount(kItemKey) != 0) ROOM_CALL(SsRequest, SS_REQUEST_ITEMS, 1);
  else CamReturnToArea(0);
  EvtTaskEnd();
}

// ---- Tasks of the visit -----------------------------------------------------------------------------

// The sound point of the selecting wave flag, null when none is set.
const Vec4* SoundPoint() {
  const int w = WaveSelected();
  return w >= 0 ? &kSoundPoint[w] : nullptr;
}

void AmbientTask(uint32_t) {
  // The first wait is 10 to 109 frames, later ones 10 to 89. A low byte of 255 gives 10 + 55 = 65
  // frames in the first cycle and 10 + 15 = 25 in the others. The loop has no end of its own.
  for (uint32_t spread = 100;; spread = 80) {
    EvtWait(10 + (MathRand() & 0xffu) % spread);
    bool marked = false;
    // After the main event, one time in three, the far sound 8 and its pause (once a cycle).
    const auto far = [&marked](bool allowed) {
      if (!RoomFlagIs(kFlagMainEvent)) return;
      // Both numbers are drawn before the tests, so a refused try uses up random values as well.
      const uint32_t r = MathRand() % 3, d = 5 + MathRand() % 10;
      const Vec4* point = SoundPoint();
      if (r != 1 || !allowed || !point) return;
      RoomSound(8, point);
      EvtWait(d);
      marked = true;
    };
    far(true);
    // None to three near sounds, each followed by 5 to 14 frames. While a figure exists the sound
    // is left out but its pause is kept.
    for (uint32_t n = MathRand() & 3u; n > 0; --n) {
      if (const Vec4* point = SoundPoint(); point && !Figure()) RoomSound(10, point);
      EvtWait(5 + MathRand() % 10);
    }
    // A second try only if the first made no sound. With even chances and a wave flag set, the two
    // tries give 1/3 + 2/3 × 1/3, or five cycles in nine.
    far(!marked);
  }
}

void FigureIntroTask(uint32_t) {
  FigureBuild();
  FigurePlay(60);
  // The figure's motion gets 80 frames before the ambient sounds begin.
  EvtWait(80);
  RoomStart(AmbientTask);
  EvtTaskEnd();
}

void Throw() {
  const AreaRecord* area = AreaFind(21);
  if (!area) return RoomFault("%s: no area 21", kFile);
  const AreaShape shape = AreaWorldShape(area);
  Vec4 to{};
  // A new random point in area 21 for each throw, so the parts land in different places although
  // they all leave from the same one.
  AreaShapeRandomPoint(&to, &shape);
  Vec4 velocity{};
  MathJumpVelocity(&velocity, &kThrowFrom, &to, 2000.0f);
  uint32_t ml = 0, tl = 0;
  uint8_t* model = RoomDataBlock(33, &ml);
  uint8_t* texture = RoomDataBlock(34, &tl);
  if (!model || !texture) return RoomFault("%s: no blocks 33 and 34", kFile);
  const Vec4 still{};
  ModelObject* part = ROOM_CALL(ObjCreateFlyingModel, model, ml, texture, tl, &kThrowFrom, &still, &velocity, 20.0f,
                                50.0f, 210, 5, OBJ_FLYING_PROP);
  // The settings and the effect below both need the part, so a failed creation ends the throw
  // here.
  if (!part) return;
  ObjFlyingModelSetParams(part, 1, 18, OBJ_FLYING_BURST, 1, 17, 0, 20, 0, 0);
  RoomEffect(part, 1, 16, 0, 0, part);
}

void ThrowerTask(uint32_t) {
  // The wait is the loop's step, so each `continue` passes through it; moved to the end of the
  // body, it would be skipped and the task would never give up the frame.
  for (uint32_t i = 0;; EvtWait(1)) {
    // With no common enemy alive the count only pauses, whereas leaving area 24 sets it back to 0.
    if (LiveCommon() == 0) continue;
    if (!AreaIsTouched(24)) {
      i = 0;
      continue;
    }
    if (++i >= kThrowStart && i % kThrowEvery == 0) Throw();
  }
}

void BindTask(uint32_t) {
  EvtWait(1);
  // These handles lie outside the waves' range of 13 to 47 and MainEvent's 48 to 55, so no later
  // spawn in those ranges takes them over.
  constexpr struct {
    int handle, entry;
  } kBinds[] = {{6, 20}, {7, 21}, {8, 22}, {9, 23}, {10, 24}, {12, 29}, {56, 75}};
  for (const auto& b : kBinds) {
    RoomTrace("ActorBindEnemyEx %d", b.entry);
    ActorBindEnemyEx(H(b.handle), b.entry, -1, 1);
  }
  EvtTaskEnd();
}

void FirstVisitTask(uint32_t) {
  SceEventLock(0);
  EvtWait(1);
  // Only a later playthrough opens the shop before the first scene.
  if (g_SystemWork->game.playthroughCount != 0) {
    BlackAtOnce();
    ROOM_CALL(SsRequest, SS_REQUEST_SHOP, 0);
    EvtWait(1);
  }
  SceEventUnlock(0);
  SceEventLock(0);
  RoomPlayScene(kScene10, 0);
  // Scene10 sets this flag when the player skips the first scene, and the second is then left out
  // as well.
  if (!RoomFlagIs(kFlagSkipped03)) RoomPlayScene(kScene03, 0);
  SceEventUnlock(0);
  BlackAtOnce();
  ROOM_CALL(AreaTrigger, 172);
  const struct {
    int set;
    Vec4 point;
  } kSent[2] = {{20, P(-1673, 0, -11091)}, {21, P(-3709, 0, -7346)}};
  for (const auto& s : kSent) {
    // A handle for this one order; the character is found by its set number, so the task does not
    // depend on the work block's handles.
    ActorHandle h{};
    if (EnemyBase* e = EmFindBySetNo(s.set)) ActorBindUnit(&h, e, 1), ActorCallOp16(&h, &s.point, 12);
  }
  for (int set : {22, 23}) {
    ActorHandle h{};
    if (EnemyBase* e = EmFindBySetNo(set)) ActorBindUnit(&h, e, 1), ActorCallOp12(&h);
  }
  RoomStart(FigureIntroTask);
  // Set after the scenes, so that R500Init starts this task again if the room is entered before
  // they have finished.
  RoomFlagOn(kFlagVisited);
  RoomGlobalOn(kGlobalWaves);
  EvtWait(1);
  BlackAtOnce();
  ROOM_CALL(SsRequest, SS_REQUEST_MAP, 1);
  EvtWait(1);
  ROOM_CALL(BgmSetRoomSoundSet, kRoom, 1);
  ROOM_CALL(SndAmbienceStart, 0, 0);
  while (!StatFlagTest(kStatusMapClosed)) EvtWait(1);
  RoomSound(88, &kHum);
  ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  // Started after the map has closed, so that `elapsed`, which CutinWaitTask reads, leaves out the
  // scenes and the map screen.
  RoomGlobalOn(kGlobalClock);
  EvtTaskEnd();
}

void CutinEnd(uint32_t) {
  // Also runs as the skip function, where nothing local to CutinTask is at hand. The character is
  // therefore found again by its set number and the effect group is read from the work block.
  ActorHandle marked{};
  if (EnemyBase* e = EmFindBySetNo(78)) ActorBindUnit(&marked, e, 1);
  ActorSetPauseRun(&marked, 0);
  RoomPauseRun(AreaGetItemUnit(kCutinArea), 0);
  RoomEffectsEnd(g_work->cutinEffectGroup);
  AreaEnable(28, 1);
  SceEventUnlock(0);
  CamReturnToArea(0);
  EvtTaskEnd();
}

void CutinTask(uint32_t) {
  while (!ScePlayerIsFree()) EvtWait(1);
  AreaEnable(kCutinArea, 1);
  ActorHandle marked{};
  RoomTrace("ActorFindEnemy 78");
  if (EnemyBase* e = ActorFindEnemy(78, -1, 0, 1, 1)) {
    ActorBindUnit(&marked, e, 1);
    ActorSetPauseRun(&marked, 1);
    e->flags &= ~EM_FLAG_BUILT_2;
  }
  if (ModelObject* item = AreaGetItemUnit(kCutinArea)) {
    RoomPauseRun(item, 1);
    g_work->cutinEffectGroup = static_cast<uint8_t>(RoomEffectGroup());
    RoomEffect(item, 0, 45, kEffCutin, g_work->cutinEffectGroup);
  }
  SceEventLock(1);
  // Armed only after the pause settings, the effect and the lock are in place, since CutinEnd
  // undoes them all.
  EvtSetSkip(1, CutinEnd, 0, -1, 1);
  RoomCamera(27);
  RoomCameraWait();
  // Disarmed before the direct call, so that a late skip cannot run CutinEnd a second time.
  RoomSkipDisarm();
  CutinEnd(0);
}

void CutinWaitTask(uint32_t) {
  // Read once, at the start: an elapsed count of 3629 allows up to 1800 frames of waiting, 3630
  // only 900. Six wave spawns after the main event end the wait early in both cases.
  const uint32_t n = g_work->elapsed < 3630 ? 1800 : 900;
  for (uint32_t f = 0; f < n && g_work->afterEventSpawns < kCutinSpawns; ++f) EvtWait(1);
  RoomStart(CutinTask);
  EvtTaskEnd();
}

void CloseChoiceTask(uint32_t) {
  EvtWait(900);
  RoomAreasEnable({31, 33}, 0);
  EvtTaskEnd();
}

// One list for both uses: R500Init gives these areas the main event, and MainEvent switches them
// off together.
constexpr int kMainEventAreas[] = {44, 45, 46, 47, 48, 49, 68, 69, 70};

void MainEvent(uint32_t) {
  R500Work& w = *g_work;
  // Several areas can start this task. The flag is set before the first wait, so a second one
  // finds it and ends.
  if (RoomFlagIs(kFlagMainEvent)) return EvtTaskEnd();
  RoomFlagOn(kFlagMainEvent);
  for (int a : kMainEventAreas) AreaEnable(a, 0);
  AreaEnable(138, 0);
  w.spawnThreshold = 1;
  // The waves stop while handles are released and bound again; R500Frame then returns before it
  // spawns anything.
  RoomGlobalOff(kGlobalWaves);
  SceEventLock(0);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  if (EnemyBase* t = Toppler(15)) {
    RoomPauseRun(t, 0);
    Vec4 at = t->position;
    // Only x and z change; the height is kept.
    at.x = 7201.0f, at.z = -7280.0f;
    ModelSetPos(t, &at);
    ModelSetRot(t, &t->rotation);
    t->placeFlags &= ~kTopplerAlert;
  }
  // All the handles this time, finished or not, so that the square is cleared before the new route
  // network is loaded and the next characters are bound.
  ReleaseHandles(false);
  EvtWait(2);
  uint32_t rl = 0;
  const uint8_t* route = RoomDataBlock(59, &rl);
  if (!route) RoomFault("%s: no block 59", kFile);
  RoomTrace("RouteLoad 59");
  RouteLoad(route, rl, kFile);
  SysFlagClear(ROOM_SYS_FLAG_SCENE);
  RoomTrace("MovieStart %s", kMovie);
  SceSoundPortGet().MovieStart(kMovie, MOVIE_PLAIN);
  EvtWait(1);
  constexpr int kEventEntries[8] = {61, 63, 64, 65, 66, 67, 69, 70};
  // Entries 61 to 70 of the list go to handles 48 to 55, in order.
  for (int i = 0; i < 8; ++i) {
    RoomTrace("ActorBindEnemy %d", kEventEntries[i]);
    ActorBindEnemy(H(48 + i), kEventEntries[i], -1, 1, 1, 1);
  }
  EnemyBase* panel = nullptr;
  if (EtcGetVaultPanel(0, &panel) && panel) ROOM_CALL(EmVaultPanelDestroy, panel);
  // Shows the devices that ScenerySetUp hid.
  for (const RoomUnitRef& ref : w.device)
    if (ObjDevice* d = RoomUnit<ObjDevice>(ref)) ROOM_CALL(ObjDeviceShow, d);
  if (ModelObject* player = g_PlayerUnit) {
    // Updated first, so that the camera is set from the player's current matrix and floor. The
    // floor's normal is passed on only when there is a floor.
    player->Update();
    const Vec4 floor = player->floor ? HitNormalAt(player->floor) : Vec4{0.0f, 1.0f, 0.0f, 0.0f};
    CamSetTargetMatrix(&player->world, player->floor ? &floor : nullptr);
    ROOM_CALL(CamInitRoom);
  }
  SceEventUnlock(0);
  RoomStart(CloseChoiceTask);
  RoomAreaSet(40, Route40);
  RoomAreaSet(52, Ambush52);
  RoomAreaSet(58, FigureEnd);
  RoomAreaSet(67, FigureEnd);
  // Closed until route area 40 opens them, as 56 and 57 below are until route area 55 does.
  RoomAreasEnable({52, 58, 67}, 0);
  RoomAreaSet(55, Route55);
  RoomAreaSet(56, Ambush56);
  RoomAreaSet(57, Ambush56);
  RoomAreasEnable({56, 57}, 0);
  RoomAreasEnable({41, 42, 53}, 1);
  Limits(kLimitsAfter);
  RoomStart(CutinWaitTask);
  // Switched on last, when the routes and the new limits are in place for the next frame's wave.
  RoomGlobalOn(kGlobalWaves);
  EvtTaskEnd();
}

// ---- Scene callbacks ----------------------------------------------------------------------------------

void Scene03(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_END) BlackAtOnce();
}
void Scene10(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_SKIPPED) RoomFlagOn(kFlagSkipped03);
}

// ---- The set-up's steps --------------------------------------------------------------------------

// The square's topplers: their zones, toppler 17 put at its place; 15 is held alert (status bit 31)
// until room flag 2.
struct TopplerRow {
  // `at` counts only when `placed` is set; the other topplers stay where they are.
  int instance;
  float zone[4];
  bool placed;
  Vec4 at;
};
constexpr TopplerRow kTopplers[3] = {{13, {0.0f, 1000.0f, 0.0f, 2000.0f}, false, {}},
                                     {15, {2000.0f, 2000.0f, 0.0f, 2600.0f}, false, {}},
                                     {17, {2000.0f, 800.0f, 0.0f, 4400.0f}, true, P(6656, 902, 8925)}};

void ScenerySetUp() {
  uint32_t ml = 0, tl = 0;
  uint8_t* bar = RoomDataBlock(26, &ml);
  uint8_t* barTexture = RoomDataBlock(27, &tl);
  if (EnemyBase* door = Door(11); door && bar && barTexture)
    ROOM_CALL(EmDoorAddBar, door, PlacementData{bar, ml, barTexture, tl}, 0, 0, 0);
  else if (door)
    RoomFault("%s: no blocks 26 and 27", kFile);
  for (const TopplerRow& row : kTopplers) {
    EnemyBase* t = Toppler(row.instance);
    if (!t) continue;
    if (row.placed) ModelSetPos(t, &row.at);
    EmTopplerSetZone(t, row.zone[0], row.zone[1], row.zone[2], row.zone[3]);
    if (row.instance == 15 && !RoomFlagIs(kFlagDoorsHeld)) t->placeFlags |= kTopplerAlert;
  }
  // After the main event the devices remain visible, so they are neither hidden nor stored, and
  // their references stay empty.
  if (RoomFlagIs(kFlagMainEvent)) return;
  for (int i = 0; i < 3; ++i) {
    ObjDevice* d = nullptr;
    if (!EtcGetDevice(5 + i, &d) || !d) continue;
    RoomUnitSet(&g_work->device[i], d);
    ROOM_CALL(ObjDeviceHide, d);
  }
}

// The devices' motion lists in scenario kind 2, and the vault panel's motions for the event system.
void DeviceMotions() {
  for (int instance : {5, 6, 7}) St5SquareDeviceMotions(instance);
  RoomAuxMotionsSet(44);
}

// Traversal row 1: room blocks 58 and 57 as its first two motions (bound into the work block), the six
// others kept.
void TraverseSet() {
  MotionData* rows = g_work->traverseMotions;
  const MotionData* motions[AREA_TRAVERSE_MOTIONS] = {};
  for (int i = 0; i < 2; ++i)
    if (RoomMotionBind(&rows[i], i == 0 ? 58 : 57)) motions[i] = &rows[i];
  AreaSetTraverseSet(1, motions);
}

}  // namespace

void R500Init() {
  // Taken before anything else, as the set-up steps and the tasks below all write to it.
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  R500Work& w = *g_work;
  StatFlagSet(kStatusRoom);
  RoomStart(BindTask);
  RoomAreaSet(32, Area32);
  ScenerySetUp();
  if (RoomFlagIs(kFlagVisited)) {
    ROOM_CALL(BgmSetRoomSoundSet, kRoom, 1);
    ROOM_CALL(SndAmbienceStart, 0, 0);
    RoomSound(88, &kHum);
  } else {
    EvtRegisterFunc("evt_r600s03_func", Scene03);
    EvtRegisterFunc("evt_r600s10_func", Scene10);
    RoomStart(FirstVisitTask);
  }
  // The choice of areas 31 and 33, the doors and the event's areas belong to the time before the
  // main event. Areas 148 and 28 are closed here until CutinTask and CutinEnd open them.
  if (RoomFlagIs(kFlagMainEvent)) {
    AreaEnable(138, 0);
  } else {
    RoomStart(DoorsTask);
    RoomAreaSet(31, Area31);
    RoomAreaSet(33, Area33);
    for (int a : kMainEventAreas) RoomAreaSet(a, MainEvent);
    RoomAreasEnable({148, 28}, 0);
    RoomAreaSet(138, Area138);
  }
  Limits(kLimitsFirst);
  RoomAreaSet(41, Route41);
  RoomAreaSet(51, Ambush51);
  // Closed until route area 41 opens it; area 50 waits for 42 and area 54 for 53 in the same way.
  AreaEnable(51, 0);
  RoomAreaSet(42, Route42);
  RoomAreaSet(50, Ambush50);
  AreaEnable(50, 0);
  RoomAreaSet(53, Route53);
  RoomAreaSet(54, Ambush54);
  AreaEnable(54, 0);
  DeviceMotions();
  RoomAreaSet(0, Area0);
  RoomAreaSet(2, Area2);
  RoomAreaSet(1, Area1);
  // Once the lock is open, neither the prompt nor the task that waits for the item is needed.
  if (!RoomDoorUnlockIs(kLockItem59)) {
    RoomAreaSet(25, Item59Prompt);
    RoomStart(Item59Task);
  }
  RoomStart(ThrowerTask);
  w.spawnThreshold = 0;
  w.spawnDelay = kSpawnDelay;
  TraverseSet();
}

void R500Frame() {
  if (!g_work) return;
  R500Work& w = *g_work;
  const int camera = CamGetCurrentId();
  const bool hide = camera == 24 || camera == 26;
  // The global flag holds the last state, so set object 30 is switched only when the camera
  // changes to or from 24 or 26.
  if (hide != Global(kGlobalHidden)) {
    hide ? RoomGlobalOn(kGlobalHidden) : RoomGlobalOff(kGlobalHidden);
    RoomSetObjShow(30, !hide);
  }
  if (Global(kGlobalClock) && w.elapsed < kClockStop) ++w.elapsed;
  if (!Global(kGlobalWaves)) return;
  if (++w.cullTimer > kCullFrames) {
    // Restarting at 1 makes the sweep come every 300 frames; only the first, counted from 0, takes
    // 301.
    w.cullTimer = 1;
    ReleaseHandles(true);
  }
  // The threshold itself still lets a wave through: at 0 nobody may be alive, at 1 a single
  // survivor is allowed.
  if (static_cast<uint32_t>(LiveCommon()) > w.spawnThreshold) return;
  if (w.spawnThreshold == 0) {
    // Before the main event, 150 frames with nobody alive count down and the next one spawns. The
    // countdown pauses while an enemy lives and does not start over. With the threshold at 1 there
    // is no delay.
    if (w.spawnDelay != 0) {
      --w.spawnDelay;
      return;
    }
    w.spawnDelay = kSpawnDelay;
  }
  if (const int wave = WaveSelected(); wave >= 0) WaveRun(wave);
}
