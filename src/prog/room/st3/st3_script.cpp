/*
 * Reads and copies placement entries, packs a small count into room flags, and runs shared props,
 * latches and music. Entry access goes through one bounds check, and failed lookups come back as
 * false or null. A lamp takes two calls: St3LampMake stores the prop's reference, which
 * St3LampFell then polls for the hit. The latch turn and the music watch wait frames, so they must
 * run inside an event script.
 */
#include "prog/room/st3/st3_script.h"

#include <cstring>

#include "dwr/files/dwr_stream.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/room/frame/room_script.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/mover/mover.h"
#include "prog/world/objects/model_object.h"

namespace {
constexpr int kEntries = static_cast<int>(sizeof(SystemWorkGame::enemySet) / sizeof(SystemWorkGame::enemySet[0]));
// A word of 8192 is a quarter turn, about 1.571 radians; the signed word spans about a full turn
// either way.
constexpr float kYawStep = 6.2831855f / 32768.0f;

// The result points into the live list, so writing through it, as St3PlacementCopy does, changes
// the entry itself.
uint8_t* Entry(int n) {
  if (!g_SystemWork || n < 0 || n >= kEntries) return nullptr;
  return g_SystemWork->game.enemySet[n];
}
// The cast to int16_t keeps the sign: bytes F6 FF read as -10, which becomes -100 as a position.
float Word(const uint8_t* e, int offset) {
  return static_cast<float>(static_cast<int16_t>(DwrLoadLE16(e + offset)));
}
}  // namespace

bool St3PlacementPlace(int entry, Vec4* at, float* yaw) {
  const uint8_t* e = Entry(entry);
  if (!e) return false;
  *at = Vec4{Word(e, EM_SET_ENTRY_POSITION) * 10.0f, Word(e, EM_SET_ENTRY_POSITION + 2) * 10.0f,
             Word(e, EM_SET_ENTRY_POSITION + 4) * 10.0f, 1.0f};
  *yaw = Word(e, EM_SET_ENTRY_ROTATION + 2) * kYawStep;
  return true;
}

void St3PlaceAtEntry(const ActorHandle* handle, int entry) {
  Vec4 at{};
  float yaw = 0.0f;
  if (!St3PlacementPlace(entry, &at, &yaw)) return;
  const Vec4 turn{0.0f, yaw, 0.0f, 0.0f};
  ActorSetPos(handle, &at);
  ActorSetRot(handle, &turn);
}

bool St3PlacementCopy(int to, int from) {
  uint8_t* a = Entry(to);
  const uint8_t* b = Entry(from);
  if (!a || !b) return false;
  // memmove stays defined when both indices name the same entry.
  std::memmove(a, b, EM_SET_ENTRY_SIZE);
  return true;
}

int St3CountGet(uint32_t low, uint32_t full) {
  // `full` wins over the low flags, which are not read then.
  if (RoomFlagIs(full)) return 8;
  return (RoomFlagIs(low) ? 1 : 0) | (RoomFlagIs(low + 1) ? 2 : 0) | (RoomFlagIs(low + 2) ? 4 : 0);
}

void St3CountSet(uint32_t low, uint32_t full, int count) {
  // A count of 5 sets low and low + 2; 8 or more leaves no bits and raises `full`; a negative
  // count stores 0. All four flags are rewritten, so nothing of the earlier count remains.
  const int bits = count >= 8 ? 0 : count < 0 ? 0 : count;
  for (uint32_t k = 0; k < 3; ++k) {
    if (bits & (1 << k))
      RoomFlagOn(low + k);
    else
      RoomFlagOff(low + k);
  }
  if (count >= 8)
    RoomFlagOn(full);
  else
    RoomFlagOff(full);
}

EnemyBase* St3CommonProp(const Vec4& at, const Vec4& rotation, int variant) {
  uint32_t modelLength = 0, textureLength = 0;
  const uint8_t* model = CoreDataSlot(CORE_SLOT_COMMON_MODEL, &modelLength);
  const uint8_t* texture = CoreDataSlot(CORE_SLOT_COMMON_TEXTURE, &textureLength);
  if (!model || !texture) {
    RoomFault("prop model");
    return nullptr;
  }
  const PlacementData data{const_cast<uint8_t*>(model), modelLength, const_cast<uint8_t*>(texture), textureLength};
  EnemyBase* prop = ROOM_CALL(EmAnimPropCreate, data, &at, &rotation, variant);
  if (!prop) RoomFault("prop");
  return prop;
}

namespace {
enum : uint32_t { kLampEffectId = 1, kLampGroup = 2, kWreckGroup = 0 };
enum : int { kLampFallSound = 8 };
}  // namespace

void St3LampMake(int object, int light, RoomUnitRef* lamp) {
  ModelObject* o = SetObjGet(object);
  if (!o) return RoomFault("no set object %d", object);
  RoomEffect(o, 1, light, kLampEffectId, kLampGroup);
  EnemyBase* prop = St3CommonProp(o->position, o->rotation, ST3_PROP_ENDS_AT_HIT);
  // The light has already been started here; without a prop it stays and `lamp` is not set.
  if (!prop) return;
  HitShapeInitEx(prop, 0.0f, -250.0f, 0.0f, 450.0f, 450.0f, 450.0f, 0, 1);
  RoomUnitSet(lamp, prop);
}

bool St3LampFell(const RoomUnitRef& lamp, int object, int wreck) {
  EnemyBase* prop = RoomUnit<EnemyBase>(lamp);
  if (!prop || EmAnimPropGetHit(prop) != 1) return false;
  prop->hp = 0;
  // The wreck effect shares the light's effect id but sits in group 0, outside the group ended
  // here.
  RoomEffectsEnd(kLampGroup);
  ModelObject* o = SetObjGet(object);
  RoomEffect(o, 1, wreck, kLampEffectId, kWreckGroup);
  // A missing object skips only the sound; the fall is still reported.
  if (o) {
    const Vec4 at{o->position.x, o->position.y, o->position.z, 1.0f};
    RoomSound(kLampFallSound, &at);
  }
  return true;
}

bool St3LatchAttach(int door, int latch) {
  ModelObject* d = RoomSetObjMoved(door);
  ModelObject* l = RoomSetObjMoved(latch);
  if (!d || !l) return false;
  const Vec4 offset{l->position.x - d->position.x, l->position.y - d->position.y, l->position.z - d->position.z,
                    1.0f};
  const Vec4 none{};
  ModelAttachRoot(l, d, &offset, &none);
  return true;
}

void St3LatchTurn(int latch, const Vec4& by) {
  ModelObject* l = SetObjGet(latch);
  if (!l) return;
  // The mover is a local that must outlive every step, so the function returns only after the turn
  // is over.
  Mover turn{};
  MoverInit(&turn);
  MoverStartEx(&turn, l, 40, &by, 20.0f, 20.0f, MOVER_TURN_ROOT_PART);
  while (MoverStep(&turn)) EvtWait(1);
  EvtWait(15);
}

void St3PartnerCommand(int command) {
  RoomTrace("PartnerCommand %d", command);
  ScePlayerPortGet().PartnerCommand(command, 0);
}

void St3MusicWatch(uint32_t) {
  // `playing` makes each call happen once per change rather than every frame.
  for (bool playing = false;; EvtWait(1)) {
    const bool live = ActorNearestToPlayer(nullptr);
    if (live && !playing) {
      ROOM_CALL(BgmRoomPlay, 1, 0, 1);
      playing = true;
    } else if (!live && playing) {
      ROOM_CALL(BgmRoomStop, 3);
      playing = false;
    }
  }
}
