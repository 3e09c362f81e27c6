// Room 0x216: taking the item of area 128 (after a question) starts the fight. The exit gate (set
// object 10) drops and lock 86 shuts; three turntables of three set objects each turn out with an
// enemy apiece, and once three are down turn in and come back with three more. Six down raise the gate,
// open lock 86 and set room flag 0; later visits show the turntables out and the gate up.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/room/frame/room_part.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/objects/model_object.h"

namespace {

// Runs the room's fight from event tasks that start a movement and then wait, while the per-frame
// function carries it out. A task calls RoomPartStart on the gate or a turntable and polls the
// part's state until GateFrame or TableFrame settles it. Area128Item stages the opening, and
// OpeningEnd then starts DefeatWatch, which counts fallen enemies through the slots in g_work and
// launches SecondWave and Finale. OpeningEnd and FinaleEnd double as skip handlers, so they set
// the end states outright when the skip flag is on. R216Init must take g_work before the tasks can
// run.
enum : uint32_t { kFlagWon = 0, kGlobalSkipped = 2, kGlobalSecondWave = 3, kGlobalTourDone = 4, kLockExit = 86 };
enum : int { kAreaItem = 128, kAreaGate = 1, kObjGate = 10, kObjGateMark = 11, kEntryKeeper = 232 };
enum : uint32_t { kEffectId = 1, kEffectGroup = 5 };
enum : uint32_t { kStatusLoose = 1 };
enum : int { kAnswerDecline = 2 };
constexpr float kPi = 3.1415927f;
constexpr float kGateRise = 2400.0f, kGateUp = 22.0f, kGateFall = -20.0f, kGateFallGrowth = 5.0f;
constexpr float kGateShake = 20.0f, kTurn = 0.03f, kRiderY = 91.5f;
constexpr int kShakeFrames = 5;

struct Turntable {
  int parts[3];
  // The enemy's yaw while the table is turned in. Turned out it faces riderYaw + kPi, because it
  // rides along through the half turn.
  float riderYaw;
};
constexpr Turntable kTables[3] = {{{47, 91, 102}, kPi}, {{48, 92, 101}, 0.0f}, {{49, 90, 103}, 1.5708f}};
// The waves' entries and slots, per turntable 0, 1, 2.
struct WaveRow {
  int entry, slot;
};
constexpr WaveRow kWave1[3] = {{185, 7}, {184, 6}, {186, 8}};
constexpr WaveRow kWave2[3] = {{180, 2}, {178, 0}, {179, 1}};
constexpr int kSlots = 9, kDownForSecond = 3, kDownForFinale = 6;

struct Slot {
  ActorHandle handle;
  // Set once the enemy is set loose. DefeatWatch passes over the slot until then, so an enemy that
  // is bound but still inactive is not taken for a fallen one.
  uint8_t activated;
  uint8_t down;  // counted once, when first seen down (the family releases corpses as they sink)
};
struct Gate {
  RoomPart part;
  ModelObject* object;
  Vec4 restPos;
  float fallSpeed;
  int32_t timer;
};
struct Table {
  RoomPart part;
  int8_t rider;  // the slot standing on it, -1 none
};
struct R216Work {
  Slot slots[kSlots];
  ActorHandle keeper;
  Gate gate;
  Table tables[3];
  EventTaskSlot* cameraTask;
};
R216Work* g_work = nullptr;

// ---- The gate --------------------------------------------------------------------------------------

void GateHeight(float y) {
  // Copying the whole rest position, not just y, also drops the x and z offsets left by a landing
  // shake that a skip cut short.
  if (ModelObject* o = g_work->gate.object) {
    o->position = g_work->gate.restPos;
    o->position.y = y;
  }
}
void GateUpNow() {
  Gate& g = g_work->gate;
  GateHeight(g.restPos.y + kGateRise);
  AreaEnable(kAreaGate, 0);
  RoomSetObjShow(kObjGateMark, false);
  RoomPartSettle(&g.part, ROOM_PART_AT_END1);
}
void GateDownNow() {
  Gate& g = g_work->gate;
  GateHeight(g.restPos.y);
  AreaEnable(kAreaGate, 1);
  RoomSetObjShow(kObjGateMark, true);
  RoomPartSettle(&g.part, ROOM_PART_AT_END0);
}
uint32_t GateSound(int n) {
  ModelObject* o = g_work->gate.object;
  return RoomSound(n, o ? &o->position : nullptr, o);
}

void GateRise(Gate& g) {
  if (g.part.step == 0) {
    g.part.sound = GateSound(36);
    RoomSetObjShow(kObjGateMark, false);
    g.part.step = 1;
  }
  const float top = g.restPos.y + kGateRise;
  // At 22 a frame the climb of 2400 takes 110 frames: after 109 the gate has risen 2398, and the
  // next step makes 2420, which is cut back to the top.
  g.object->position.y += kGateUp;
  if (g.object->position.y <= top) return;
  g.object->position.y = top;
  AreaEnable(kAreaGate, 0);
  RoomSoundStop(&g.part.sound);
  GateSound(37);
  RoomPartSettle(&g.part, ROOM_PART_AT_END1);
}

void GateFall(Gate& g) {
  if (g.part.step == 0) {
    GateSound(38);
    AreaEnable(kAreaGate, 1);
    g.fallSpeed = kGateFall;
    g.part.step = 1;
  }
  if (g.part.step == 1) {
    // The steps grow by 5 a frame: 20, 25, 30 and so on. From 2400 up, 27 frames cover 2295 and
    // the 28th makes 2450, so the gate passes its rest height and is put back on it.
    g.object->position.y += g.fallSpeed;
    g.fallSpeed -= kGateFallGrowth;
    if (g.object->position.y >= g.restPos.y) return;
    g.object->position.y = g.restPos.y;
    g.part.step = 2;
    g.timer = kShakeFrames;
    GateSound(39);
    RoomSetObjShow(kObjGateMark, true);
    return;
  }
  // A timer of 5 gives four shaken frames and settles on the fifth. Each frame starts again from
  // the rest position, so the random offsets do not add up.
  if (--g.timer > 0) {
    g.object->position = g.restPos;
    g.object->position.x += kGateShake * MathRandSF();
    g.object->position.y += kGateShake * MathRandF();
    g.object->position.z += kGateShake * MathRandSF();
    return;
  }
  g.object->position = g.restPos;
  RoomPartSettle(&g.part, ROOM_PART_AT_END0);
}

void GateFrame() {
  Gate& g = g_work->gate;
  // R216Init marks the part valid only when the gate object was found, which is why GateRise and
  // GateFall use the pointer without a test.
  if (!g.part.valid) return;
  if (g.part.routine == ROOM_PART_TO_END1) GateRise(g);
  if (g.part.routine == ROOM_PART_TO_END0) GateFall(g);
}

// ---- The turntables ------------------------------------------------------------------------------------

ModelObject* Part(int t, int k) { return SetObjGet(kTables[t].parts[k]); }
ActorHandle* Rider(const Table& table) { return table.rider >= 0 ? &g_work->slots[table.rider].handle : nullptr; }
void TableYaw(int t, float yaw) {
  for (int k = 0; k < 3; ++k)
    if (ModelObject* o = Part(t, k)) o->rotation.y = yaw;
}
void RiderYaw(const ActorHandle* rider, float yaw) {
  const Vec4 turn{0.0f, yaw, 0.0f, 0.0f};
  ActorSetRot(rider, &turn);
}

void TableOutNow(int t) {
  Table& table = g_work->tables[t];
  TableYaw(t, 0.0f);
  // A table that finished its turn in TableFrame has no rider any more, so a skip after that point
  // does not turn an enemy that has already been released.
  if (const ActorHandle* rider = Rider(table)) RiderYaw(rider, kTables[t].riderYaw + kPi);
  RoomPartSettle(&table.part, ROOM_PART_AT_END1);
}

void TableFrame(int t) {
  Table& table = g_work->tables[t];
  if (!table.part.valid || table.part.routine == ROOM_PART_IDLE) return;
  ModelObject* first = Part(t, 0);
  if (table.part.step == 0) {
    table.part.sound = RoomSound(2 * t + 1, &first->position, first);
    table.part.step = 1;
  }
  for (int k = 0; k < 3; ++k)
    if (ModelObject* o = Part(t, k)) o->rotation.y += kTurn;
  if (const ActorHandle* rider = Rider(table)) RiderYaw(rider, ActorGetYaw(rider) + kTurn);
  const bool out = table.part.routine == ROOM_PART_TO_END1;
  // Both directions turn the same way. Out runs from -pi to 0 and in from 0 to pi, at 0.03 a
  // frame: 104 steps give 3.12, just short, and the 105th gives 3.15.
  if (first->rotation.y <= (out ? 0.0f : kPi)) return;
  // After turning in, the yaw is written as -pi instead of pi: the same facing, but the start
  // value the next outward turn has to count up from.
  TableYaw(t, out ? 0.0f : -kPi);
  RoomSoundStop(&table.part.sound);
  RoomSound(2 * t + 2, &first->position, first);
  RoomPartSettle(&table.part, out ? ROOM_PART_AT_END1 : ROOM_PART_AT_END0);
  table.rider = -1;
}

void TablesStart(uint8_t routine) {
  for (Table& t : g_work->tables) RoomPartStart(&t.part, routine);
}
// One table stands for all three, as TablesStart starts them together and they turn at one speed.
// If table 0 is not valid the wait ends at once.
void WaitTable0(int32_t state) {
  while (g_work->tables[0].part.valid && g_work->tables[0].part.state != state) EvtWait(1);
}

// ---- The waves -----------------------------------------------------------------------------------------

void PutRider(int t, int slot) {
  const ModelObject* first = Part(t, 0);
  g_work->tables[t].rider = static_cast<int8_t>(slot);
  if (!first) return;
  ActorPlace(&g_work->slots[slot].handle, first->position.x, kRiderY, first->position.z, kTables[t].riderYaw);
}
// With keepRunning the enemies are marked to run through a pause, for the opening scene;
// OpeningEnd takes the mark off again.
void WaveBind(const WaveRow (&wave)[3], bool keepRunning) {
  for (int t = 0; t < 3; ++t) {
    ActorHandle* h = &g_work->slots[wave[t].slot].handle;
    ActorBindEnemy(h, wave[t].entry, -1, 0, 1, 1);
    PutRider(t, wave[t].slot);
    if (keepRunning) ActorSetPauseRun(h, 1);
  }
}
void Loose(int slot) {
  ActorSetStatus(&g_work->slots[slot].handle, kStatusLoose);
  g_work->slots[slot].activated = 1;
}

void SecondWave(uint32_t) {
  if (EventTaskSlot* self = EvtCurrent()) Task::SetSystemPauseRun(self->control, 0);
  TablesStart(ROOM_PART_TO_END0);
  WaitTable0(ROOM_PART_AT_END0);
  EvtWait(60);
  WaveBind(kWave2, false);
  TablesStart(ROOM_PART_TO_END1);
  WaitTable0(ROOM_PART_AT_END1);
  EvtWait(15);
  for (const WaveRow& row : kWave2) {
    // DefeatWatch is running alongside here, so the slot is marked activated a frame after the
    // status change. Marked at once, an enemy not yet active could be counted as down.
    ActorSetStatus(&g_work->slots[row.slot].handle, kStatusLoose);
    EvtWait(1);
    g_work->slots[row.slot].activated = 1;
  }
  EvtTaskEnd();
}

void FinaleEnd(uint32_t) {
  // Only a skip needs this. On the normal path Finale has already waited until the gate reached
  // the top.
  if (FlagArrayTest(kGlobalSkipped)) GateUpNow();
  CamReturnToArea(0);
  RoomFlagOn(kFlagWon);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Finale(uint32_t) {
  EvtWait(30);
  RoomDoorUnlockOn(kLockExit);
  SceEventLock(0);
  RoomCamera(1);
  RoomSkipArm(FinaleEnd, kGlobalSkipped);
  RoomPartStart(&g_work->gate.part, ROOM_PART_TO_END1);
  while (g_work->gate.part.valid && g_work->gate.part.state != ROOM_PART_AT_END1) EvtWait(1);
  RoomCameraWait();
  // Disarmed before the direct call, so that a late skip cannot start FinaleEnd a second time.
  RoomSkipDisarm();
  FinaleEnd(0);
}

// Each slot counts once, when first seen live, set loose and no longer active.
void DefeatWatch(uint32_t) {
  for (;;) {
    int down = 0;
    for (Slot& s : g_work->slots) {
      if (!s.down && s.activated && ActorIsLive(&s.handle) && !ActorIsActive(&s.handle)) s.down = 1;
      down += s.down;
    }
    // The waves use six of the nine slots, so 6 means both are beaten. The count is summed anew
    // each frame from the lasting down marks.
    if (down >= kDownForFinale) {
      RoomStart(Finale);
      return EvtTaskEnd();
    }
    // The count stays at 3 or more from here on, so the game flag is what keeps the second wave
    // from starting again every frame.
    if (down >= kDownForSecond && !FlagArrayTest(kGlobalSecondWave)) {
      RoomGlobalOn(kGlobalSecondWave);
      RoomStart(SecondWave);
    }
    EvtWait(1);
  }
}

// ---- The opening ---------------------------------------------------------------------------------------

void CameraTour(uint32_t) {
  for (int camera : {3, 4, 5, 10, 6}) {
    RoomCamera(camera);
    RoomCameraWait();
  }
  RoomGlobalOn(kGlobalTourDone);
  EvtTaskEnd();
}

void OpeningEnd(uint32_t) {
  if (FlagArrayTest(kGlobalSkipped)) {
    // The slot is checked to be still running CameraTour before it is killed, since the tour may
    // have ended by itself.
    if (RoomTaskRuns(g_work->cameraTask, CameraTour)) EvtTaskKill(g_work->cameraTask);
    g_work->cameraTask = nullptr;
    for (int t = 0; t < 3; ++t) TableOutNow(t);
    for (const WaveRow& row : kWave1) Loose(row.slot);
    GateDownNow();
    RoomEffectsEnd(kEffectGroup);
    // Gives the enemies just set loose a frame before DefeatWatch starts to judge whether they are
    // active.
    EvtWait(1);
  }
  CamReturnToArea(0);
  RoomStart(DefeatWatch);
  for (const WaveRow& row : kWave1) ActorSetPauseRun(&g_work->slots[row.slot].handle, 0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Area128Item(uint32_t) {
  RoomMessage(0, 0);
  // Declining leaves the callback in place, so the question can be asked again. Accepting removes
  // it before AreaTrigger, which would otherwise lead back into this script.
  if (SceWaitAnswer() == kAnswerDecline) return EvtTaskEnd();
  AreaClearCallback(kAreaItem);
  AreaTrigger(kAreaItem);
  while (!AreaIsItemTaken(kAreaItem)) EvtWait(1);
  RoomDoorUnlockOff(kLockExit);
  SceEventLock(0);
  // Must come before the skip is armed: OpeningEnd turns and releases these enemies, so they have
  // to be bound whenever a skip arrives.
  WaveBind(kWave1, true);
  RoomCamera(1);
  RoomSkipArm(OpeningEnd, kGlobalSkipped);
  RoomEffect(nullptr, 1, 6, kEffectId, kEffectGroup);
  RoomPartStart(&g_work->gate.part, ROOM_PART_TO_END0);
  while (g_work->gate.part.valid && g_work->gate.part.state != ROOM_PART_AT_END0) EvtWait(1);
  RoomCameraWait();
  // Cleared before the tour starts, because the wait below polls this flag and a value left set
  // would end it early.
  RoomGlobalOff(kGlobalTourDone);
  g_work->cameraTask = RoomStart(CameraTour);
  TablesStart(ROOM_PART_TO_END1);
  WaitTable0(ROOM_PART_AT_END1);
  EvtWait(90);
  for (const WaveRow& row : kWave1) Loose(row.slot);
  while (g_work->cameraTask && !FlagArrayTest(kGlobalTourDone)) EvtWait(1);
  RoomSkipDisarm();
  OpeningEnd(0);
}

void AreaSilent(uint32_t) { EvtTaskEnd(); }

}  // namespace

void R216Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  Gate& g = g_work->gate;
  g.object = RoomSetObjMoved(kObjGate);
  if (g.object) {
    // Taken before GateUpNow moves the object; read later, it would make the raised height the
    // rest height.
    g.restPos = g.object->position;
    g.part.valid = 1;
  } else {
    RoomFault("no set object %d", kObjGate);
  }
  for (int t = 0; t < 3; ++t) {
    Table& table = g_work->tables[t];
    table.rider = -1;
    // One missing piece makes the whole table invalid. TableFrame then leaves it alone, and so can
    // use the first piece without a test.
    table.part.valid = 1;
    for (int k = 0; k < 3; ++k)
      if (!RoomSetObjMoved(kTables[t].parts[k])) table.part.valid = 0;
    if (!table.part.valid) RoomFault("turntable %d", t);
  }
  GateUpNow();
  if (RoomFlagIs(kFlagWon)) {
    for (int t = 0; t < 3; ++t) TableOutNow(t);
    return;
  }
  RoomAreaSet(kAreaItem, Area128Item);
  ActorBindEnemy(&g_work->keeper, kEntryKeeper, -1, 0, 1, 1);
  RoomAreaSet(5, AreaSilent);
  RoomAreaSet(6, AreaSilent);
}

void R216Frame() {
  if (!g_work) return;
  GateFrame();
  for (int t = 0; t < 3; ++t) TableFrame(t);
}
