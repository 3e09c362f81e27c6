/*
 * Supplies the short scripted steps that several rooms of the stage call, from bringing enemies in
 * and placing the player to an endless lightning loop. Most functions act at once and return,
 * while the partner's swing, the animated door pair and the lightning loop advance through EvtWait
 * and so have to run inside an event task. No state is kept here: parts and set objects are
 * changed in place, and storage that must last, such as the chase motions, belongs to the caller.
 * A missing data block is either reported through RoomFault or passed over, depending on the step.
 */
#include "prog/room/st1/st1_script.h"

#include <cstring>

#include "dwr/files/dwr_stream.h"
#include "prog/effect/data/eff_registry.h"
#include "prog/effect/data/eff_mode.h"
#include "prog/effect/data/eff_system.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/carried/em_carried_prop.h"
#include "prog/objem/carried/em_carried_sequence.h"
#include "prog/objem/door/em_door.h"
#include "prog/room/frame/room_script.h"
#include "prog/runtime/maths/random.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/camera/cam_follow.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {
enum : int { kSsEventMode = 1 };  // the item screen opened from an event
constexpr float kDegree = 0.017453292f;
}  // namespace

EnemyBase* St1BringIn(int entry, uint8_t tag) {
  RoomTrace("ActorFindEnemy %d", entry);
  return ActorFindEnemy(entry, -1, tag, 1, 1);
}

void St1BringIn(std::initializer_list<int> entries, uint8_t tag) {
  for (int entry : entries) St1BringIn(entry, tag);
}

void St1EntriesEnable(std::initializer_list<int> entries, int on) {
  for (int entry : entries) EmSetEntrySetFlag(entry, on);
}

void St1CameraOnPlayer() {
  ModelObject* player = g_PlayerUnit;
  if (!player) return;
  player->Update();
  // The normal is passed on only when the player stands on a floor; without one the camera gets
  // null and the upright vector here goes unused.
  const Vec4 floor = player->floor ? HitNormalAt(player->floor) : Vec4{0.0f, 1.0f, 0.0f, 0.0f};
  CamSetTargetMatrix(&player->world, player->floor ? &floor : nullptr);
  ROOM_CALL(CamInitRoom);
}

void St1PlayerSetDown(const Vec4& at, float yaw) {
  if (ModelObject* player = g_PlayerUnit) {
    const Vec4 turn{0.0f, yaw, 0.0f, 0.0f};
    ModelSetPos(player, &at);
    ModelSetRot(player, &turn);
  }
  St1CameraOnPlayer();
}

void St1FightMusicOn() { ROOM_CALL(BgmRoomPlay, 1, 3, 1); }
void St1FightMusicOff() { ROOM_CALL(BgmRoomStop, 3); }

void St1UseItHere(int message, int camera, int sound, bool holdsKey) {
  SceMessageEx(message, camera, sound, AREA_MESSAGE_KEEP_CAMERA);
  if (holdsKey)
    ROOM_CALL(SsRequest, SS_REQUEST_ITEMS, kSsEventMode);
  else
    CamReturnToArea(0);
}

void St1DoorBar(int door, int modelBlock, int textureBlock) {
  EnemyBase* d = nullptr;
  if (!EtcGetDoor(door, &d)) return;
  uint32_t modelLength = 0, textureLength = 0;
  uint8_t* model = RoomDataBlock(modelBlock, &modelLength);
  uint8_t* texture = RoomDataBlock(textureBlock, &textureLength);
  if (!model || !texture) return RoomFault("door bar blocks %d and %d", modelBlock, textureBlock);
  ROOM_CALL(EmDoorAddBar, d, PlacementData{model, modelLength, texture, textureLength}, 0, 0, 0);
}

void St1PartnerSwing(ModelPart* part, int axis, float sign, bool close) {
  constexpr float kOpen = 1.692f;
  float* angle = part ? (axis == 0 ? &part->rotation.x : axis == 1 ? &part->rotation.y : &part->rotation.z) : nullptr;
  RoomSound(close ? 19 : 20, nullptr, g_PartnerUnit);
  if (!angle) return;
  // Multiplying by `sign` lets one test serve both sides. From 1.692 the ninth step gives -0.108,
  // which ends the loop, and the angle is then set to 0.
  if (close) {
    while (*angle * sign >= 0.0f) {
      *angle -= 0.2f * sign;
      EvtWait(1);
    }
    *angle = 0.0f;
    return;
  }
  // The growing step adds up to 0.1, 0.3, 0.6, 1.0, 1.5 and 2.1, so from a closed part the loop
  // takes six frames before the angle is brought back to the limit.
  for (float step = 0.1f; *angle * sign <= kOpen; step += 0.1f) {
    *angle += step * sign;
    EvtWait(1);
  }
  *angle = kOpen * sign;
}

void St1DoorPairTurn(int left, int right, bool animated) {
  ModelPart* a = RoomSetObjPart(left);
  ModelPart* b = RoomSetObjPart(right);
  constexpr float kOpen = 110.0f * kDegree;
  if (!animated) {
    if (a) a->rotation.y = -kOpen;
    if (b) b->rotation.y = kOpen;
    return;
  }
  RoomSound(26);
  // Each frame adds about 3.67 degrees to the present angle, so the pair ends at 110 degrees only
  // when it starts closed at 0. The immediate form above sets the angle outright and does not
  // depend on the start.
  for (int k = 0; k < 30; ++k) {
    if (a) a->rotation.y -= kOpen / 30.0f;
    if (b) b->rotation.y += kOpen / 30.0f;
    EvtWait(1);
  }
}

void St1SpawnInPlace(const St1Placement& p, uint8_t* e, bool keeper) {
  // The caller's buffer must hold EM_SET_ENTRY_SIZE bytes. Clearing it first makes every field not
  // written below zero, including the x and z rotation.
  std::memset(e, 0, EM_SET_ENTRY_SIZE);
  e[EM_SET_ENTRY_ID] = p.id;
  e[EM_SET_ENTRY_VARIANT] = p.variant;
  e[EM_SET_ENTRY_START_KIND] = p.startKind;
  DwrStoreLE16(e + EM_SET_ENTRY_HP, static_cast<uint16_t>(p.hp));
  if (keeper) e[EM_SET_ENTRY_HP + 2] = 1;
  // The casts keep the bit pattern of negative values, so an x of -2 is stored as 0xFFFE, low byte
  // first.
  DwrStoreLE16(e + EM_SET_ENTRY_POSITION, static_cast<uint16_t>(p.x));
  DwrStoreLE16(e + EM_SET_ENTRY_POSITION + 2, static_cast<uint16_t>(p.y));
  DwrStoreLE16(e + EM_SET_ENTRY_POSITION + 4, static_cast<uint16_t>(p.z));
  DwrStoreLE16(e + EM_SET_ENTRY_ROTATION + 2, static_cast<uint16_t>(p.yaw));
  DwrStoreLE32(e + EM_SET_ENTRY_SIZE - 4, p.last);
  RoomTrace("EmSpawnFromEntry 0x%x", p.id);
  EmSpawnFromEntry(e);
}

namespace {

constexpr int kDebrisModel = 32, kCarriedBank = 204;

// The chase's sixteen words in the order of CarriedChaseMotions; an absent block leaves its word empty.
void ChaseMotions(St1CarriedChase* chase, EnemyBase* prop) {
  CarriedChaseMotions c;
  int motion = 0, table = 0;
  // The slot index moves on even when the block is absent, so each block keeps a fixed place in
  // `chase`. The words point into that storage, not into a local copy.
  const auto bindMotion = [&](int block) -> const MotionData* {
    MotionData* m = &chase->motions[motion++];
    return RoomMotionBind(m, block) ? m : nullptr;
  };
  const auto bindTable = [&](int block) -> const MotFrameTable* {
    MotFrameTable* t = &chase->tables[table++];
    uint32_t length = 0;
    const uint8_t* bytes = RoomDataBlock(block, &length);
    return bytes && MotFrameTableBind(t, bytes, length, "carried prop") == 1 ? t : nullptr;
  };
  c.approach = bindMotion(29);
  c.approachTable = bindTable(30);
  c.run = bindMotion(31);
  // With the approach table these eight fill all nine entries of `tables`; another table would
  // need a larger array.
  for (int k = 0; k < 8; ++k) c.runTables[k] = bindTable(32 + k);
  c.dodge = bindMotion(40);
  c.spare = RoomDataBlock(41, nullptr);
  for (int k = 0; k < 3; ++k) c.enemy[k] = bindMotion(43 + k);
  EmCarriedPropSetChaseMotions(prop, &c);
}

}  // namespace

bool St1CarriedPropSetUp(St1CarriedChase* chase, int effectBlock, int modelBlock, const Vec4& at, const Vec4& turn,
                         EnemyBase** prop) {
  *prop = nullptr;
  uint32_t effectLength = 0;
  // The effect data is optional: without its block the set-up goes on and reports no fault.
  if (const uint8_t* effects = RoomDataBlock(effectBlock, &effectLength))
    SceEffectPortGet().EffDataRegister(effects, effectLength, kCarriedBank, 0);
  const uint8_t* debris = nullptr;
  uint32_t debrisLength = 0;
  if (!EffModelGet(kDebrisModel, &debris, &debrisLength) || !debris) {
    RoomFault("no debris model %d", kDebrisModel);
    return false;
  }
  uint32_t modelLength = 0;
  uint8_t* model = RoomDataBlock(modelBlock, &modelLength);
  if (!model) {
    RoomFault("carried prop block %d", modelBlock);
    // A missing model block still returns true, so the result only tells whether the debris model
    // was there; callers have to test *prop before using it.
    return true;
  }
  *prop = ROOM_CALL(EmCarriedPropCreate, EmBlock{model, modelLength},
                    EmBlock{const_cast<uint8_t*>(debris), debrisLength}, &at, &turn, 1, 1);
  if (*prop) {
    ChaseMotions(chase, *prop);
    EmCarriedPropSetScale(*prop, 4.2f);
  }
  return true;
}

// The result runs from 90 frames (18 x 5) to 235 frames (47 x 5), in steps of 5.
int St1LightningFrames() { return static_cast<int>((MathRand() % 30 + 18) * 5); }

void St1SetObjColour(int n, uint8_t r, uint8_t g, uint8_t b) {
  ModelObject* o = SetObjGet(n);
  if (!o || !o->dataList) return;
  o->dataList->colour[0] = r, o->dataList->colour[1] = g, o->dataList->colour[2] = b;
}

void St1LightningRun(const St1Lightning& sky) {
  EvtWait(1);
  EffRoomHookSet(0, sky.flash, sky.rest);
  // The wait sits in the loop's step, so the `continue` below also gives up the frame. A count of
  // 80 strikes on the 80th pass, and a count of 1 or less strikes on the next pass.
  for (int n = static_cast<int>(MathRand() % 30) * sky.firstFactor + sky.firstBase;; EvtWait(1)) {
    if (--n > 0) continue;
    // The mode bit holds back only the effect; the sound and the new countdown follow either way.
    if (sky.modeBit < 0 || EffModeTest(sky.modeBit)) RoomEffect(nullptr, 1, sky.effect, 1, 0);
    RoomSound(29);
    n = static_cast<int>(MathRand() % 30) * sky.factor + sky.base;
  }
}
