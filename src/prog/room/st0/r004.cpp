// Room 0x004, a test room: held at entry, pad 1's select button puts a render-texture surface on the
// player and its R1 button builds a showcase of object enemies and devices; without either it builds
// nothing. While the surface stands, the skip combination turns on a tuning of the player's surface
// bytes by the second stick.
#include <algorithm>

#include "prog/effect/data/eff_registry.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/object/device/obj_device.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/props/obj_noise_maker.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/objem/door/em_door.h"
#include "prog/objem/door/em_door_barricade.h"
#include "prog/objem/explosive/em_explosive.h"
#include "prog/objem/gate/em_gate.h"
#include "prog/objem/itembox/em_item_box.h"
#include "prog/objem/lever/em_lever.h"
#include "prog/objem/toppler/em_toppler.h"
#include "prog/room/frame/room_frame.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/frame/room_surface.h"
#include "prog/room/st0/st0_rooms.h"
#include "prog/runtime/debug/debug_text.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// Pad 1's raw buttons read at entry.
enum : uint32_t { kButtonSurface = PAD_SELECT, kButtonShowcase = PAD_R1 };
enum : uint32_t { kStatusSurface = 36 };
// Nodes count from 0, so 2 is the third in the player's list; the two debris numbers are slots for
// EffModelGet.
enum : int { kPlayerSurfaceNode = 2, kDebrisBox = 9, kDebrisExplosive = 11 };
enum : int { kTuningStart = 64, kTuningStep = 10, kSurfaceByteMost = 255 };
constexpr float kPi = 3.14159265f;

// The room's work block: the surface's render-texture slot.
struct R004Work {
  RenderTexSlot* slot;
};
// R004Frame does nothing while this is null, which is how a refused work block switches the room
// off.
R004Work* g_work = nullptr;

// Kept outside the work block because models go on pointing at it, whatever becomes of the room's
// memory.
RoomSurfaceRecord g_record;
bool g_tuning = false;
// The player's three surface bytes as the tuning leaves them (the model renderer has no fields for
// them yet: the values are kept here and handed to the debug print).
uint8_t g_surfaceBytes[3] = {};

// ---- The showcase ----------------------------------------------------------------------------------------

bool Data(int model, int texture, PlacementData* d) {
  // Both blocks are looked up before either is tested, so one fault line can name the pair. After
  // a false return the record may be half filled and must not be used.
  d->model = RoomDataBlock(model, &d->modelLength);
  d->texture = RoomDataBlock(texture, &d->textureLength);
  if (d->model && d->texture) return true;
  RoomFault("blocks %d and %d", model, texture);
  return false;
}

// The bank number is the link between effects and objects: the SetEffectBank calls below pass the
// same number. A missing block is reported and the caller carries on.
void Effects(int block, int bank) {
  uint32_t length = 0;
  const uint8_t* data = RoomDataBlock(block, &length);
  if (!data) return RoomFault("effect block %d", block);
  EffDataRegister(data, length, bank, 0);
}

// A made object traced with its record index ("Showcase EmDoorCreate 0"); a refused one is a fault.
template <class T>
T* Made(const char* what, int record, T* unit) {
  // Hands the pointer straight through, null included, so a creation can be wrapped in place;
  // callers still test the result.
  if (unit)
    RoomTrace("Showcase %s %d", what, record);
  else
    RoomFault("%s %d not made", what, record);
  return unit;
}

constexpr Vec4 At(float x, float y, float z) { return Vec4{x, y, z, 1.0f}; }
constexpr Vec4 kTurned{0.0f, kPi, 0.0f, 0.0f};

void Doors() {
  PlacementData d;
  if (Data(17, 18, &d)) {
    const Vec4 left = At(-1300, 0, 3000), right = At(1300, 0, 3000);
    EnemyBase* a = Made("EmDoorCreate", 0, EmDoorCreate(d, &left, &kTurned, 0, 0));
    const Vec4 still{};
    EnemyBase* b = Made("EmDoorCreate", 0, EmDoorCreate(d, &right, &still, 0, 0));
    // The comma keeps both calls under the one test. Each door that was made is readied by itself,
    // but the link needs both.
    for (EnemyBase* door : {a, b})
      if (door) EmDoorInitParts(door), EmDoorSetEffectBank(door, 91);
    if (a && b) EmDoorLinkPair(a, b);
  }
  PlacementData bar;
  if (Data(24, 25, &d)) {
    const Vec4 at = At(-4000, 0, -4000);
    EnemyBase* door = Made("EmDoorCreate", 0, EmDoorCreate(d, &at, nullptr, 2, 0));
    if (door) {
      EmDoorSetEffectBank(door, 91);
      if (Data(21, 22, &bar)) EmDoorAddBar(door, bar, 0, 0, 1);
    }
  }
}

void Topplers() {
  struct Row {
    int model, texture, effects, bank, kind, record;
    Vec4 at;
  };
  // The bank in a row is used twice, to register the effect block and to point the object at it.
  // The record number likewise goes both to the creation and to the trace line.
  const Row rows[] = {{29, 30, 31, 93, 1, 3, At(0, 0, -5000)}, {26, 27, 28, 92, 0, 4, At(5000, 0, -5000)}};
  for (const Row& r : rows) {
    PlacementData d;
    if (!Data(r.model, r.texture, &d)) continue;
    EnemyBase* t = Made("EmTopplerCreate", r.record, EmTopplerCreate(d, &r.at, nullptr, r.kind, r.record));
    Effects(r.effects, r.bank);
    if (t) EmTopplerSetEffectBank(t, r.bank);
  }
}

void Devices() {
  // Entries 0 to 19 are blocks 47 to 66, but for entries 5 and 6, which take blocks 53 and 52.
  ObjDeviceBlocks motions;
  // Filled once ahead of the rows, since both devices are given the same motions.
  for (int i = 0; i < OBJ_DEVICE_MOTIONS; ++i) {
    const int block = i == 5 ? 53 : i == 6 ? 52 : 47 + i;
    motions.data[i] = RoomDataBlock(block, &motions.length[i]);
  }
  struct Row {
    int model, texture, effects, bank, record, subKind, steps;
    const char* drawing;
    Vec4 at;
  };
  const Row rows[] = {{32, 33, 34, 94, 5, 0, 6, "XFile\\EtcModel\\Et0600.pmd", At(-5000, 0, 5000)},
                      {35, 36, 37, 96, 6, 1, 8, "XFile\\EtcModel\\Et0800.pmd", At(5000, 0, 5000)}};
  for (const Row& r : rows) {
    PlacementData d;
    if (!Data(r.model, r.texture, &d)) continue;
    ObjDevice* device = Made("ObjCreateDevice", r.record, ObjCreateDevice(d, &r.at, nullptr, static_cast<uint32_t>(r.record)));
    // A refused device skips its effect block too, whereas the topplers and item boxes register
    // theirs before testing the object.
    if (!device) continue;
    ModelPmdAttach(r.drawing, device, nullptr, MODEL_PMD_CLASS_ROOM);
    ObjDeviceSetSteps(device, r.steps, r.subKind);
    Effects(r.effects, r.bank);
    ObjDeviceSetMotions(device, motions);
  }
}

void ItemBoxes() {
  struct Row {
    int model, texture, effects, bank, kind, record, item;
    Vec4 at;
  };
  const Row rows[] = {{41, 42, 43, 89, 0, 7, 6, At(2000, 0, 3000)}, {44, 45, 46, 90, 1, 9, -1, At(-2000, 0, 3000)}};
  for (const Row& r : rows) {
    PlacementData d;
    if (!Data(r.model, r.texture, &d)) continue;
    EnemyBase* box = Made("EmItemBoxCreate", r.record, EmItemBoxCreate(d, &r.at, nullptr, r.kind, r.record));
    Effects(r.effects, r.bank);
    if (!box) continue;
    EmItemBoxSetEffectBank(box, r.bank);
    // A negative item means none is put in: the second row's -1 leaves its box as created.
    if (r.item >= 0) EmItemBoxSetItem(box, r.item, 0, 0, 0);
  }
}

void GateAndLevers() {
  PlacementData d;
  EnemyBase* gate = nullptr;
  if (Data(70, 71, &d)) {
    const Vec4 at = At(0, 0, 7000);
    gate = Made("EmGateCreate", 10, EmGateCreate(d, &at, &kTurned, 10, 1));
    Effects(72, 103);
  }
  if (!Data(67, 68, &d)) return;
  const Vec4 places[2] = {At(-2500, 1500, 9800), At(2500, 1500, 9800)};
  EnemyBase* levers[2] = {};
  // Both levers are made before the loop below, because each is linked to the other.
  for (int i = 0; i < 2; ++i) levers[i] = Made("EmLeverCreate", 11 + i, EmLeverCreate(d, &places[i], &kTurned, 11 + i));
  Effects(69, 102);
  for (int i = 0; i < 2; ++i) {
    if (!levers[i]) continue;
    if (gate) EmLeverDrive(levers[i], gate);
    // 1 - i is the other lever: the first pass links 0 to 1 and the second 1 to 0, so the link
    // runs both ways. A lever without its partner can still drive the gate.
    if (levers[1 - i]) EmLeverLink(levers[i], levers[1 - i]);
  }
}

// An object on a room block and the textures of a debris-model slot, when the slot holds data.
bool DebrisData(int model, int slot, PlacementData* d) {
  const uint8_t* textures = nullptr;
  d->model = RoomDataBlock(model, &d->modelLength);
  // An empty debris slot is no fault and ends quietly; only a missing room block is reported.
  if (!EffModelGet(slot, &textures, &d->textureLength)) return false;
  d->texture = const_cast<uint8_t*>(textures);
  if (d->model) return true;
  RoomFault("block %d", model);
  return false;
}

void DebrisObjects() {
  PlacementData d;
  Effects(74, 105);
  if (DebrisData(73, kDebrisBox, &d)) {
    const Vec4 at = At(4000, 0, 0);
    if (EnemyBase* box = Made("EmItemBoxCreate", 13, EmItemBoxCreate(d, &at, nullptr, 3, 13))) {
      EmItemBoxSetEffectBank(box, 105);
      EmItemBoxSetItem(box, 5, 0, 0, 0);
    }
  }
  Effects(76, 106);
  if (DebrisData(75, kDebrisExplosive, &d)) {
    const Vec4 at = At(-4000, 0, 0);
    if (EnemyBase* e = Made("EmExplosiveCreate", 14, EmExplosiveCreate(d, &at, nullptr, 0, 14))) EmExplosiveSetEffectBank(e, 106);
  }
}

void Showcase() {
  // Bank 91 is registered ahead of Doors, which gives that bank to the doors it makes.
  Effects(19, 91);
  Effects(23, 205);
  Doors();
  Topplers();
  Devices();
  ItemBoxes();
  GateAndLevers();
  DebrisObjects();
  PlacementData d;
  if (Data(78, 79, &d)) {
    const Vec4 at = At(-9158, 2000, -1533), turn{0.0f, 1.5708f, 0.0f, 0.0f};
    Made("ObjCreateNoiseMaker", 0, ObjCreateNoiseMaker(d, &at, &turn));
  }
}

// The player's model data node n (from 0), or null.
ModelData* PlayerNode(int n) {
  ModelData* node = g_PlayerUnit ? g_PlayerUnit->dataList : nullptr;
  // Stops early when the list runs out: for n = 2 and a list of two nodes, the second step yields
  // null, which RoomSurfaceWear ignores.
  for (int i = 0; node && i < n; ++i) node = node->nextNode;
  return node;
}

// The sum is clamped as an int before it is narrowed, so 250 + 12 stays at 255 and does not wrap
// to 6. The cast of the upper limit gives std::clamp three arguments of one type.
uint8_t Clamp(int v) { return static_cast<uint8_t>(std::clamp(v, 0, static_cast<int>(kSurfaceByteMost))); }

}  // namespace

void R004Init() {
  // A static outlives the visit, so the tuning is switched off by hand, and before the work block
  // is asked for, so that it holds even when the block is refused.
  g_tuning = false;
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  // Read once, so pressing a button later has no effect. The two tests are independent: holding
  // both buttons gives both the surface and the showcase.
  const uint32_t held = g_PadChannels[0].button;
  if (held & kButtonSurface) {
    RoomSurfaceSlot(&g_work->slot, &g_record, 0);
    RoomSurfaceWear(PlayerNode(kPlayerSurfaceNode), g_record);
  }
  if (held & kButtonShowcase) Showcase();
}

void R004Frame() {
  if (!g_work) return;
  if (g_work->slot) {
    StatFlagSet(kStatusSurface);
    BaseObject* first = g_ObjPool.UnitAt(0);
    // Repeated every frame, so a unit that takes the pool's first place after set-up wears the
    // surface too. The downcast relies on that unit being a ModelObject.
    if (first && UnitIsLive(first)) RoomSurfaceWear(static_cast<ModelObject*>(first)->dataList, g_record);
  }
  if (SceSkipKeyHeld(1)) {
    if (!g_tuning) RoomTrace("Tuning on");
    g_tuning = true;
    // Written on each frame the combination is held, so this byte restarts from 64 until release;
    // the trace line appears only on the first.
    g_surfaceBytes[1] = kTuningStart;
  }
  if (!g_tuning) return;
  const PadChannel& pad = g_PadChannels[0];
  // Added every frame, so a held stick keeps moving the value until it meets a limit. A reading of
  // 25 adds 2, and one of 9 adds nothing.
  g_surfaceBytes[1] = Clamp(g_surfaceBytes[1] + pad.SUB_STICK_Y / kTuningStep);
  g_surfaceBytes[2] = Clamp(g_surfaceBytes[2] + pad.SUB_STICK_X / kTuningStep);
  g_surfaceBytes[0] = 2;
  SysDbgPrint(32, 350, 0, 0, "pow  = %d", g_surfaceBytes[1]);
  SysDbgPrint(32, 375, 0, 0, "alpha= %d", g_surfaceBytes[2]);
}

// Points at the live array of three bytes, so a caller that keeps the pointer sees later tuning as
// well.
const uint8_t* R004SurfaceBytes() { return g_surfaceBytes; }
