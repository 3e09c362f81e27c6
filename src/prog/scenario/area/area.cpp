/*
 * Keeps the room's trigger areas and tests characters against them. AreaBuild wraps each accepted
 * entry of the two room blocks in a record and links it into a priority bucket; AreaNew adds areas
 * at run time. AreaUpdate then settles waits, clears the per-frame results and runs AreaCheckAll
 * for the player, the partner and the other eligible characters, which offers prompts or
 * dispatches an area's handler. Scripts steer areas by id through AreaFind, which sees linked
 * records only. The records, buckets and result bits live in g_AreaSystem, so AreaBuild must come
 * before the rest.
 */
#include "prog/scenario/area/area.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area_etc.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/area/area_prompt.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/scenario/route/route.h"
#include "prog/scenario/seam/sce_enemy_port.h"
#include "prog/scenario/seam/sce_item_port.h"
#include "prog/scenario/seam/sce_message_port.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"
#include "prog/world/view/camera_view.h"

AreaSystem g_AreaSystem;

namespace {

constexpr uint16_t kAevVersion = 0x104, kItaVersion = 0x105;
// Both distances are in world units: the tested point sits 250 above the unit's position, and the
// look point lies another 550 along the unit's own z axis.
constexpr float kBodyRaise = 250.0f, kLookAhead = 550.0f;
constexpr float kScreenWidth = 512.0f, kScreenHeight = 448.0f;
// Status flags the player's pad step sets: the action button newly pressed and held.
enum : uint32_t { AREA_STATUS_ACTION = 1, AREA_STATUS_ACTION2 = 2 };
// The latch is the top bit of AreaSystem's latch word; the other bits are left as they are when it
// is set or dropped.
constexpr uint32_t kLatchSet = 0x80000000u;
enum : uint8_t { AREA_PLACEMENT_ALTERNATE = 0x1, AREA_PLACEMENT_NORMAL = 0x2 };
// Character ids the area pass never tests.
bool NeverTested(uint8_t id) {
  if (id == 0 || id == 0x21 || id == 0x23 || id == 0x24 || id == 0x2E || id == 0x3B) return true;
  if (id >= 0x26 && id <= 0x2A) return true;
  // From 0x50 up, 0x55 is the one id still tested. Below that the gaps count: 0x25 lies between
  // the single ids and the range 0x26 to 0x2A, so it is tested.
  return id >= 0x50 && id != 0x55;
}

constexpr uint32_t kPlayerNoActionPrompt = 0x8000u;  // the player's status: no player-action prompt

bool g_walking = false;  // a check pass runs: removed records are not reused meanwhile
uint32_t g_passStamp = 1;  // the current pass's stamp of the decoded shapes

void NextPassStamp() {
  if (++g_passStamp == 0) g_passStamp = 1;  // 0 marks a shape never decoded
}

// ---- Blocks -------------------------------------------------------------------------------------------

// The entries of a block when its magic and version are the expected ones and its entries fit.
uint32_t BlockEntries(const uint8_t* block, uint32_t length, const char* tag, uint16_t version, uint32_t size) {
  if (!block || length < AREA_BLOCK_HEADER) return 0;
  // The tag is three letters and a zero byte, followed by the version at offset 4 and the entry
  // count at offset 6, both little-endian 16-bit. A mismatch gives 0 entries, which AreaBuild
  // treats like an absent block.
  if (std::memcmp(block, tag, 3) != 0 || block[3] != 0 || DwrLoadLE16(block + 4) != version) return 0;
  const uint32_t count = DwrLoadLE16(block + 6);
  if (!RoomBlockFits(length, AREA_BLOCK_HEADER, count, size)) {
    RoomBlockRefuse(tag, "%u entries of %u bytes from offset %u need %llu bytes, the block has %u", count, size,
                    AREA_BLOCK_HEADER, static_cast<unsigned long long>(AREA_BLOCK_HEADER + uint64_t{count} * size),
                    length);
    return 0;
  }
  return count;
}

// Inserts at the head of the bucket, so the record pushed last is visited first. The bucket number
// is kept in the record because Unlink and AreaNext need the list it was put in, even if the
// priority byte changes later.
void Push(AreaRecord* a) {
  AreaSystem& s = g_AreaSystem;
  a->bucket = a->bytes[AREA_PRIORITY] & (AREA_PRIORITIES - 1);
  a->next = s.buckets[a->bucket];
  s.buckets[a->bucket] = a;
  a->linked = true;
}

void Unlink(AreaRecord* a) {
  if (!a->linked) return;
  for (AreaRecord** link = &g_AreaSystem.buckets[a->bucket]; *link; link = &(*link)->next)
    if (*link == a) {
      *link = a->next;  // a keeps its next, so a walk standing on it goes on
      break;
    }
  a->linked = false;
}

void Link(const char* tag, uint8_t* block, uint32_t count, uint32_t size, uint8_t bias) {
  AreaSystem& s = g_AreaSystem;
  std::vector<AreaRecord*> accepted;
  for (uint32_t i = 0; i < count; ++i) {
    // The record points straight into the room block, not at a copy: state changes are written
    // into the block, which must stay in memory as long as its records are used.
    uint8_t* e = block + AREA_BLOCK_HEADER + i * size;
    if (e[AREA_PRIORITY] >= AREA_PRIORITIES || e[AREA_KIND] >= AREA_KINDS) {
      RoomBlockRefuse(tag, "entry %u: priority %u and kind %u (at most 15 and 21); the entry is left out", i,
                      e[AREA_PRIORITY], e[AREA_KIND]);
      continue;
    }
    // An item area needs the item data of the 176-byte entries.
    if (e[AREA_KIND] == AREA_KIND_ITEM && size < AREA_ITEM_ENTRY_SIZE) {
      RoomBlockRefuse(tag, "entry %u: an item area in %u-byte entries; the entry is left out", i, size);
      continue;
    }
    // The records are a deque because growing it at the end leaves existing elements in place; the
    // buckets, the spare list and the callers hold plain pointers to them.
    AreaRecord& a = s.records.emplace_back();
    a.bytes = e, a.size = size, a.idBias = bias;
    char fault[96];
    if (!AreaKindDataCheck(&a, fault, sizeof fault)) {
      RoomBlockRefuse(tag, "entry %u (area %d): %s; the area is switched off", i, AreaIdOf(&a), fault);
      // An entry with bad kind data is still linked, so its id stays taken and can be found;
      // clearing the enabled bit is what keeps the pass away from it.
      e[AREA_STATE] &= static_cast<uint8_t>(~AREA_ENABLED);
    }
    accepted.push_back(&a);
  }
  // Pushing backwards restores the block's order inside a bucket: entries A, B, C of equal
  // priority are pushed C, B, A and then walked A, B, C.
  for (auto it = accepted.rbegin(); it != accepted.rend(); ++it) Push(*it);
}

// ---- Shapes -------------------------------------------------------------------------------------------

const FrameObject* AttachedFrame(const AreaRecord* a) {
  // Null for an area without a live unit; the shape and facing then count as world values.
  ModelObject* unit = a->unit.Get();
  return unit ? ModelGetPart(unit, AreaS16(a, AREA_PART)) : nullptr;
}

// Heading of the frame's z axis, taken from the third matrix row.
float FrameYaw(const FrameObject* f) { return std::atan2(f->world.at(2, 0), f->world.at(2, 2)); }

// For a point area p[0], base and p[1] give the apex, p[2] and p[3] the rotations about x and y
// that turn +z into the axis, radius the reach and p[6] the full opening angle.
bool ConeContains(const AreaShape& s, const Vec4& point) {
  const Vec4 apex{s.p[0], s.base, s.p[1], 1.0f};
  const Vec4 angles{s.p[2], s.p[3], 0.0f, 0.0f};
  const Vec4 forward{0.0f, 0.0f, 1.0f, 0.0f};
  Vec4 axis;
  VecRotateXYZ(&forward, &angles, &axis);
  Vec4 v;
  VecSub(&point, &apex, &v);
  const float length = VecLength(&v);
  if (length > s.radius) return false;
  // A point exactly at the apex counts as inside; without this test the division below would be by
  // zero.
  if (length == 0.0f) return true;
  // An opening of 0 means no angular limit, since no angle exceeds pi. Otherwise half is used on
  // each side: an opening of 90 degrees accepts 45 degrees off the axis.
  const float half = s.p[6] == 0.0f ? kMathPi : s.p[6] * 0.5f;
  return MathAcosClamped(VecDot(&v, &axis) / length) <= half;
}

bool ApexOnScreen(const AreaShape& s) {
  const Vec4 apex{s.p[0], s.base, s.p[1], 1.0f};
  Vec4 screen{};
  if (!CamProjectPoint(&apex, &screen)) return false;
  // Accepts the middle of the 512 by 448 screen: x between 128 and 384, y between 44.8 and 403.2,
  // borders excluded.
  return screen.x > kScreenWidth * 0.25f && screen.x < kScreenWidth * 0.75f && screen.y > kScreenHeight * 0.1f &&
         screen.y < kScreenHeight * 0.9f;
}

// Tests cheap geometry first and item visibility last. Point areas use the cone and the screen
// position of the apex instead of the facing test.
bool HitTest(AreaRecord* a, const Vec4& body, ModelObject* unit, const Vec4& look) {
  const AreaShape& s = AreaPassShape(a);
  const Vec4& point = (a->bytes[AREA_OPTIONS] & AREA_OPTION_LOOK_AHEAD) ? look : body;
  if (s.type == AREA_SHAPE_POINT) {
    if (!ConeContains(s, point) || !ApexOnScreen(s)) return false;
  } else {
    if (!AreaShapeContains(&s, &point)) return false;
    if (unit && (a->bytes[AREA_OPTIONS] & AREA_OPTION_FACING)) {
      // The byte counts steps of two degrees: a stored 30 allows the unit to be turned up to 60
      // degrees either way from the area's facing. The difference is wrapped first, so 179 and
      // -179 degrees are 2 apart.
      const float half = AreaS8(a, AREA_FACING_HALF) * 2.0f * kMathDegree;
      if (std::fabs(MathWrapAngle(AreaFacing(a) - unit->rotation.y)) > half) return false;
    }
  }
  return AreaKindOf(a) != AREA_KIND_ITEM || AreaItemVisible(a);
}

// ---- The check pass's prompts ---------------------------------------------------------------------

void OfferPrompt(AreaRecord* a, ModelObject* unit, uint8_t c) {
  const SystemWork& sw = *g_SystemWork;
  uint32_t flags = 0;
  const uint8_t style = a->bytes[AREA_PROMPT_STYLE];
  if (style == 1) flags |= PROMPT_COLOUR7;
  if (style == 2) flags |= PROMPT_COLOUR11;
  if (c == AREA_KIND_DOOR) flags |= PROMPT_COLOUR7;
  if (c == AREA_KIND_TRAVERSAL) flags |= PROMPT_COLOUR11;
  int kind = 1, mode = PROMPT_AREA;
  switch (c) {
    case AREA_KIND_ITEM:
      if (sw.game.specialMode && SceItemPortGet().ItemClassGet(AreaU16(a, AREA_ITEM_ID)) != 7) return;
      break;
    case AREA_KIND_PLAYER_ACTION:
      if (ScePlayerPortGet().PlGetStatus() & kPlayerNoActionPrompt) return;
      break;
    case AREA_KIND_PARTNER:
      if (!g_PartnerUnit || AreaPartnerBusy() || !ScePlayerPortGet().PartnerIsFree()) return;
      if (g_PlayerUnit) {
        Vec4 p = g_PlayerUnit->position, q = g_PartnerUnit->position;
        p.y += 500.0f, q.y += 500.0f;
        // Written as a negated less-than so that a distance that is not a number also drops the
        // prompt.
        if (!(RouteDistance(&p, &q) < 5000.0f)) return;
      }
      // Assigns rather than adds, so the style colours gathered above do not apply to a partner
      // prompt.
      flags = PROMPT_WEAPON_OK, kind = 6;
      break;
    case AREA_KIND_TRAVERSAL:
      if (a->bytes[AREA_OPTIONS] & AREA_OPTION_LOOK_AHEAD) {
        const Vec4 target = AreaVec(a, AREA_TRAVERSAL_END);
        // With a step limit of pi the call yields the whole turn to the target, so the prompt
        // shows only when the unit faces the end point to within 60 degrees.
        if (std::fabs(MathYawStepTo(&unit->position, &target, unit->rotation.y, kMathPi)) > 60.0f * kMathDegree)
          return;
      }
      break;
    default: break;
  }
  // The unit is passed as a serial handle, not a pointer; AreaUnitFromHandle gives null for it
  // once that unit is gone.
  ActionPromptAdd(g_ActionPrompts, a->bytes[AREA_LABEL], a->bytes[AREA_PRIORITY], AreaPromptFire, a, flags, kind,
                  mode, static_cast<int32_t>(AreaUnitHandle(unit)));
}

// Finds the word by the unit's index in the character pool, growing the array if the pool has
// become larger. Growth may move the array, so the pointer must not be kept past the next call.
// Null for a unit outside the pool.
uint32_t* ContactWord(const ModelObject* unit) {
  uint32_t index = 0;
  if (!unit || !g_CharacterPool || !g_CharacterPool->Holds(unit, &index)) return nullptr;
  std::vector<uint32_t>& c = g_AreaSystem.contact;
  if (c.size() < g_CharacterPool->Capacity()) c.resize(g_CharacterPool->Capacity(), 0);
  return index < c.size() ? &c[index] : nullptr;
}

// ---- Waits ---------------------------------------------------------------------------------------------

bool ObjectDone(int number) {
  const uint16_t* word = RoomGetEtcWord(number, g_SystemWork->game.currentRoom);
  return word && (*word & 1u);
}

void Toggle(AreaRecord* a) {
  // An item area coming on leaves its waiter first, before AreaSwitch spawns its model.
  if (!AreaEnabled(a) && AreaKindOf(a) == AREA_KIND_ITEM) AreaItemWaitReleased(a);
  AreaSwitch(a, !AreaEnabled(a));
}

// Releases areas whose object or enemy is done. SetWait has already put the area in the opposite
// of its final state, so one toggle is enough, and clearing the wait kind keeps it from flipping
// back next frame.
void WaitStep() {
  for (AreaRecord* a = AreaFirst(); a; a = AreaNext(a)) {
    const uint8_t kind = a->bytes[AREA_WAIT_KIND];
    const int number = a->bytes[AREA_WAIT_NUMBER];
    if (kind == AREA_WAIT_OBJECT) {
      if (ObjectDone(number)) {
        Toggle(a);
        a->bytes[AREA_WAIT_KIND] = AREA_WAIT_NONE;
      }
    } else if (kind == AREA_WAIT_ENEMY) {
      ModelObject* enemy = AreaFindBySetNo(number);
      SceCharacter ch{};
      bool done;
      // While the enemy can be read its state bits decide: an item area waits for bit 8 to be set,
      // the other kinds for bit 5 to be clear. Without a readable enemy, the killed record of its
      // set entry decides.
      if (enemy && SceEnemyPortGet().SceCharacterRead(enemy, &ch))
        done = AreaKindOf(a) == AREA_KIND_ITEM ? (ch.stateBits & (1u << 8)) != 0 : !(ch.stateBits & (1u << 5));
      else
        done = AreaSetEntryKilled(number);
      if (done) {
        Toggle(a);
        a->bytes[AREA_WAIT_KIND] = AREA_WAIT_NONE;
      } else if (AreaKindOf(a) == AREA_KIND_ITEM && enemy) {
        AreaItemHandToWaiter(a, enemy);
      }
    }
  }
}

// Mode 1 keeps the area off until the condition is met and then on; the other modes do the
// reverse. If the condition is already met, the final state is set at once and no wait is stored.
// The number is kept in one byte, so it must be 0 to 255.
void SetWait(int id, uint8_t kind, int number, int mode, bool done) {
  AreaRecord* a = AreaFind(id);
  if (!a) return;
  if (!done) {
    a->bytes[AREA_WAIT_KIND] = kind;
    a->bytes[AREA_WAIT_NUMBER] = static_cast<uint8_t>(number);
    AreaSwitch(a, mode != 1);
  } else {
    a->bytes[AREA_WAIT_KIND] = AREA_WAIT_NONE;
    AreaSwitch(a, mode == 1);
  }
}

AreaRecord* MakeOnUnit(ModelObject* unit, uint8_t kind, const Vec4 corners[4], float height, uint8_t options,
                       uint8_t triggerBits, uint8_t checker, uint8_t priority, float facing, float facingHalf,
                       uint8_t label) {
  AreaRecord* a = AreaNew(AREA_ENTRY_SIZE, kind, priority);
  if (!a) return nullptr;
  // The corners are in the unit's own space, because AreaWorldShape passes them through the unit's
  // frame at each decoding. One base height serves the quad, the mean of the four: heights 0, 0,
  // 100, 100 give 50.
  AreaShape s{};
  s.built = 1, s.type = AREA_SHAPE_QUAD;
  float base = 0.0f;
  for (int i = 0; i < 4; ++i) {
    s.p[2 * i] = corners[i].x, s.p[2 * i + 1] = corners[i].z;
    base += corners[i].y;
  }
  s.base = base / 4.0f, s.height = height;
  AreaShapeStore(a, s);
  a->bytes[AREA_OPTIONS] = options;
  a->bytes[AREA_TRIGGER] = triggerBits;
  a->bytes[AREA_CHECKER] = checker;
  // Angles are stored in steps of two degrees: 90 degrees becomes 45. The clamp to -256 and 255
  // before halving keeps the result within -128 and 127, the range of a signed byte.
  a->bytes[AREA_FACING] = static_cast<uint8_t>(static_cast<int8_t>(AreaTruncate(facing / kMathDegree, -256, 255) / 2));
  a->bytes[AREA_FACING_HALF] =
      static_cast<uint8_t>(static_cast<int8_t>(AreaTruncate(facingHalf / kMathDegree, -256, 255) / 2));
  a->bytes[AREA_LABEL] = label;
  // Read back through AreaS16 this is -1, the part number AttachedFrame hands to ModelGetPart.
  AreaSetU16(a, AREA_PART, 0xFFFF);
  a->unit.Set(unit);
  return a;
}

}  // namespace

// ---- Records and shared steps -----------------------------------------------------------------------

void AreaUnitRef::Set(ModelObject* u) {
  unit = u;
  // The serial is noted beside the pointer so that Get can tell this unit from a later one in the
  // same slot.
  serial = u ? u->slotSerial : 0;
}

// Gives null when the unit is no longer live or its slot carries another serial, so callers must
// ask each time and not keep the result.
ModelObject* AreaUnitRef::Get() const {
  return unit && UnitIsLive(unit) && unit->slotSerial == serial ? unit : nullptr;
}

// A handle of 0 stands for no unit, and AreaUnitFromHandle turns it back into null.
uint32_t AreaUnitHandle(const ModelObject* unit) { return unit && UnitIsLive(unit) ? unit->slotSerial : 0; }

ModelObject* AreaUnitFromHandle(uint32_t handle) {
  if (handle == 0) return nullptr;
  // The player and partner are tried first, which also finds them if they are not in the character
  // pool.
  for (ModelObject* u : {g_PlayerUnit, g_PartnerUnit})
    if (u && UnitIsLive(u) && u->slotSerial == handle) return u;
  if (g_CharacterPool)
    for (BaseObject* u = g_CharacterPool->LiveHead(); u; u = u->next)
      if (UnitIsLive(u) && u->slotSerial == handle) return static_cast<ModelObject*>(u);
  return nullptr;
}

// A linear search by address. Records are not erased from the deque until AreaBuild, so an index
// holds for the room, though a spare record may be reused for another area under the same index.
uint32_t AreaRecordIndex(const AreaRecord* a) {
  const std::deque<AreaRecord>& r = g_AreaSystem.records;
  for (uint32_t i = 0; i < r.size(); ++i)
    if (&r[i] == a) return i;
  return UINT32_MAX;
}

AreaRecord* AreaRecordAt(uint32_t index) {
  std::deque<AreaRecord>& r = g_AreaSystem.records;
  // Null bytes mark a removed run-time record waiting in the spare list, so its index yields
  // nothing.
  return index < r.size() && r[index].bytes ? &r[index] : nullptr;
}

AreaShape AreaShapeOf(const AreaRecord* a) { return AreaShapeDecode(a->bytes + AREA_SHAPE); }

// Decodes the world shape once per pass and shares it among the units tested in that pass. The
// reference is good until the shape is next decoded.
const AreaShape& AreaPassShape(AreaRecord* a) {
  if (a->passStamp != g_passStamp) {
    a->passShape = AreaWorldShape(a);
    a->passStamp = g_passStamp;
  }
  return a->passShape;
}

void AreaShapeStore(AreaRecord* a, const AreaShape& s) {
  // The current stamp is never 0, so this forces AreaPassShape to decode the new bytes even in the
  // middle of a pass.
  a->passStamp = 0;
  uint8_t* b = a->bytes + AREA_SHAPE;
  b[0] = s.built, b[1] = s.type, b[2] = s.zero, b[3] = s.spare;
  const float fields[11] = {s.base, s.height, s.radius, s.p[0], s.p[1], s.p[2], s.p[3], s.p[4], s.p[5], s.p[6], s.p[7]};
  // Four single bytes, then eleven little-endian floats from offset 4: 48 bytes in all. The field
  // order has to match what AreaShapeDecode reads.
  for (int i = 0; i < 11; ++i) DwrStoreLE32(b + 4 + 4 * i, std::bit_cast<uint32_t>(fields[i]));
}

// Without a live attached unit the stored numbers are returned as world coordinates. Otherwise
// they are local to the unit's part and are moved by its matrix, or by the translation row alone
// when the area ignores rotation and scale.
AreaShape AreaWorldShape(const AreaRecord* a) {
  AreaShape s = AreaShapeOf(a);
  const FrameObject* f = AttachedFrame(a);
  if (!f) return s;
  const Mtx44& m = f->world;
  const bool translateOnly = a->bytes[AREA_STATE] & AREA_TRANSLATION_ONLY;
  auto move = [&](float x, float y, float z) {
    Vec4 in{x, y, z, 1.0f}, out{};
    if (translateOnly)
      out = Vec4{x + m.at(3, 0), y + m.at(3, 1), z + m.at(3, 2), 1.0f};
    else
      MtxApplyPoint(&m, &in, &out);
    return out;
  };
  if (s.type == AREA_SHAPE_QUAD) {
    float base = 0.0f;
    for (int i = 0; i < 4; ++i) {
      const Vec4 c = move(s.p[2 * i], s.base, s.p[2 * i + 1]);
      s.p[2 * i] = c.x, s.p[2 * i + 1] = c.z;
      base += c.y;
    }
    // A tilted frame gives the corners different heights, while the shape has room for one, so the
    // mean is taken.
    s.base = base / 4.0f;
  } else {
    // Only the centre or apex is moved: the radius, height and cone angles stay as stored.
    const Vec4 c = move(s.p[0], s.base, s.p[1]);
    s.p[0] = c.x, s.p[1] = c.z, s.base = c.y;
  }
  return s;
}

float AreaFacing(const AreaRecord* a) {
  float facing = AreaS8(a, AREA_FACING) * 2.0f * kMathDegree;
  const FrameObject* f = AttachedFrame(a);
  if (f && !(a->bytes[AREA_STATE] & AREA_TRANSLATION_ONLY)) facing = MathWrapAngle(facing + FrameYaw(f));
  return facing;
}

// Every change of the enabled bit that has side effects should go through here, since item models
// and collision walls must follow the bit.
void AreaSwitch(AreaRecord* a, bool on) {
  const bool was = AreaEnabled(a);
  if (on)
    a->bytes[AREA_STATE] |= AREA_ENABLED;
  else
    a->bytes[AREA_STATE] &= static_cast<uint8_t>(~AREA_ENABLED);
  switch (AreaKindOf(a)) {
    case AREA_KIND_ITEM:
      if (on)
        AreaItemSpawnModel(a);
      else
        AreaItemHide(a);
      break;
    case AREA_KIND_WALL:
      // Walls are added only on the step from off to on, so that switching on an enabled area does
      // not add them twice.
      if (on && !was)
        AreaWallsAdd(a);
      else if (!on)
        AreaWallsRemove(a);
      break;
    default: break;
  }
}

// Returns the lowest id no linked area uses, with 0, 1 and 3 taken it gives 2, or -1 when none is
// left. The id of a removed area is free again.
int AreaCountFreeId() {
  bool used[AREA_IDS] = {};
  for (const AreaRecord* a = AreaFirst(); a; a = AreaNext(a)) used[AreaIdOf(a)] = true;
  int id = 0;
  while (id < static_cast<int>(AREA_IDS) && used[id]) ++id;
  return id < static_cast<int>(AREA_IDS) ? id : -1;
}

AreaRecord* AreaNew(uint32_t size, uint8_t kind, uint8_t priority) {
  AreaSystem& s = g_AreaSystem;
  const int id = AreaCountFreeId();
  if (id < 0) return nullptr;
  // The bytes are allocated before a record is taken, so a failure returns null with the lists
  // unchanged.
  auto* bytes = static_cast<uint8_t*>(MemAllocClear(size, "area", 0, 0, MEM_AREA_CURRENT, 16));
  if (!bytes) return nullptr;
  AreaRecord* a;
  // During a pass a spare record may be the one the walk stands on; reusing it would overwrite its
  // next pointer, so a new record is made instead.
  if (!g_walking && !s.spare.empty()) {
    a = s.spare.back();
    s.spare.pop_back();
    *a = AreaRecord{};
  } else {
    a = &s.records.emplace_back();
  }
  a->bytes = bytes, a->size = size, a->runtime = true;
  bytes[AREA_ID] = static_cast<uint8_t>(id);
  bytes[AREA_KIND] = kind;
  bytes[AREA_PRIORITY] = priority & (AREA_PRIORITIES - 1);
  bytes[AREA_STATE] = AREA_ENABLED | AREA_MADE_AT_RUN_TIME | AREA_FREED_ON_REMOVE;
  Push(a);
  return a;
}

// Takes the record off its list, but frees the bytes only of areas made at run time; those of a
// block entry belong to the room block. The null bytes tell AreaCheckAll after a dispatch that the
// area has gone.
void AreaUnlinkFree(AreaRecord* a) {
  Unlink(a);
  if (a->runtime && (a->bytes[AREA_STATE] & AREA_FREED_ON_REMOVE)) {
    MemFree(a->bytes);
    a->bytes = nullptr;
    a->runtime = false;
    g_AreaSystem.spare.push_back(a);
  }
}

bool AreaSetEntryKilled(int setNumber) { return setNumber >= 0 && SceSetEntryKilled(static_cast<uint32_t>(setNumber)); }

ModelObject* AreaFindBySetNo(int setNumber) { return SceEnemyPortGet().SceFindBySetNo(setNumber); }

int AreaMessageY(int base) {
  return base - SceMessagePortGet().MesFontHeight(0) - SceMessagePortGet().MesFontHeight(1);
}

// ---- Build, walk and find ---------------------------------------------------------------------------

void AreaBuild(uint8_t* aev, uint32_t aevLength, uint8_t* ita, uint32_t itaLength) {
  AreaSystem& s = g_AreaSystem;
  // Destroys the former room's records, so the spare list and buckets, which point at them, have
  // to be emptied too. Area pointers from before this call are invalid.
  s.records.clear();
  s.spare.clear();
  s.contact.assign(g_CharacterPool ? g_CharacterPool->Capacity() : 0, 0);
  s.aev = s.ita = nullptr;
  for (AreaRecord*& head : s.buckets) head = nullptr;
  for (AreaDropPair& p : s.dropPairs) p = AreaDropPair{};
  for (AreaDelayedFree& d : s.delayed) d = AreaDelayedFree{};
  s.lookTarget = nullptr, s.lookArea = nullptr;
  s.partnerBusy = 0;
  s.latch = 0;
  std::memset(s.touched, 0, sizeof s.touched);
  std::memset(s.triggered, 0, sizeof s.triggered);
  uint32_t* frame = g_SystemWork->room.roomFlagBits + AREA_FRAME_FLAG_FIRST / 32;
  for (uint32_t w = 0; w < AREA_FRAME_FLAG_WORDS; ++w) frame[w] = 0;
  AreaHandlersRoomReset();
  if (const uint32_t n = BlockEntries(aev, aevLength, "AEV", kAevVersion, AREA_ENTRY_SIZE)) {
    s.aev = aev;
    Link("AEV", aev, n, AREA_ENTRY_SIZE, 0);
  }
  // Linked after the AEV block and therefore in front: at equal priority the item areas are walked
  // before the others.
  if (const uint32_t n = BlockEntries(ita, itaLength, "ITA", kItaVersion, AREA_ITEM_ENTRY_SIZE)) {
    s.ita = ita;
    Link("ITA", ita, n, AREA_ITEM_ENTRY_SIZE, AREA_ITEM_ID_BIAS);
  }
}

// The walk goes from priority 15 down to 0, so areas of high priority are offered and fired first.
AreaRecord* AreaFirst() {
  for (int b = AREA_PRIORITIES - 1; b >= 0; --b)
    if (g_AreaSystem.buckets[b]) return g_AreaSystem.buckets[b];
  return nullptr;
}

AreaRecord* AreaNext(const AreaRecord* a) {
  if (!a) return nullptr;
  // Also works from a record that was just unlinked, since it keeps both its next pointer and its
  // bucket number.
  if (a->next) return a->next;
  for (int b = a->bucket - 1; b >= 0; --b)
    if (g_AreaSystem.buckets[b]) return g_AreaSystem.buckets[b];
  return nullptr;
}

// If two areas share an id, the first in walk order wins: higher priority, then position in the
// bucket.
AreaRecord* AreaFind(int id) {
  for (AreaRecord* a = AreaFirst(); a; a = AreaNext(a))
    if (AreaIdOf(a) == id) return a;
  return nullptr;
}

uint8_t* AreaBytes(const AreaRecord* a) { return a ? a->bytes : nullptr; }
int AreaId(const AreaRecord* a) { return a ? AreaIdOf(a) : -1; }

// ---- Control by id ----------------------------------------------------------------------------------

void AreaEnable(int id, int on) {
  // Only the value 1 switches on; 0 or 2 both switch off.
  if (AreaRecord* a = AreaFind(id)) AreaSwitch(a, on == 1);
}

int AreaIsEnabled(int id) {
  const AreaRecord* a = AreaFind(id);
  return a && AreaEnabled(a) ? 1 : 0;
}

int AreaIsTouched(int id) {
  // The bits are rebuilt by each AreaUpdate pass, so this tells about the latest pass, for
  // whichever unit touched the area. Ids out of range give 0.
  return id >= 0 && id < static_cast<int>(AREA_IDS) ? FlagWordsTest(g_AreaSystem.touched, AREA_IDS / 32, id) != 0 : 0;
}

int AreaIsTriggered(int id) {
  return id >= 0 && id < static_cast<int>(AREA_IDS) ? FlagWordsTest(g_AreaSystem.triggered, AREA_IDS / 32, id) != 0
                                                    : 0;
}

void AreaMarkTriggered(int id) {
  if (id >= 0 && id < static_cast<int>(AREA_IDS)) FlagWordsSet(g_AreaSystem.triggered, AREA_IDS / 32, id);
}

int AreaTrigger(int id) {
  AreaRecord* a = AreaFind(id);
  // Runs the handler directly with no unit, whether or not the area is enabled. It uses the area's
  // own kind, not the dispatch kind, and neither marks the area triggered nor applies the once
  // bit.
  return a ? AreaDispatchRun(a, nullptr, AreaKindOf(a)) : 0;
}

void AreaSetCallback(int id, int level, uint8_t triggerBits, TaskEntry function, uint32_t argument,
                     uint8_t attributes) {
  AreaRecord* a = AreaFind(id);
  if (!a || AreaKindOf(a) == AREA_KIND_FIXED_MESSAGE) return;
  if (triggerBits) {
    // The original trigger byte is saved on the first override only: with 1 in the data, setting 2
    // and then 4 still leaves 1 for AreaClearCallback to restore. Zero trigger bits keep the
    // current ones.
    if (!a->bytes[AREA_SAVED_TRIGGER]) a->bytes[AREA_SAVED_TRIGGER] = a->bytes[AREA_TRIGGER];
    a->bytes[AREA_TRIGGER] = triggerBits;
  }
  a->bytes[AREA_TASK_LEVEL] = a->bytes[AREA_TASK_LEVEL] > 20 ? 20 : static_cast<uint8_t>(level);
  a->callback = function;
  AreaSetU32(a, AREA_CALLBACK_ARG, argument);
  a->bytes[AREA_TASK_ATTR] = attributes;
}

void AreaClearCallback(int id) {
  AreaRecord* a = AreaFind(id);
  if (!a) return;
  // A saved byte of 0 means that nothing was overridden.
  if (a->bytes[AREA_SAVED_TRIGGER]) {
    a->bytes[AREA_TRIGGER] = a->bytes[AREA_SAVED_TRIGGER];
    a->bytes[AREA_SAVED_TRIGGER] = 0;
  }
  a->bytes[AREA_TASK_LEVEL] = 0;
  a->callback = nullptr;
}

void AreaSetPromptStyle(int id, uint8_t style) {
  if (AreaRecord* a = AreaFind(id)) a->bytes[AREA_PROMPT_STYLE] = style;
}

void AreaSetPromptLabel(int id, uint8_t label) {
  if (AreaRecord* a = AreaFind(id)) a->bytes[AREA_LABEL] = label;
}

void AreaSetScriptKind(int id) {
  if (AreaRecord* a = AreaFind(id)) a->bytes[AREA_KIND] = AREA_KIND_SCRIPT;
}

void AreaSetFlagNumber(int id, uint16_t flag) {
  AreaRecord* a = AreaFind(id);
  if (a && AreaKindOf(a) == AREA_KIND_FLAG) AreaSetU16(a, AREA_FLAG_NUMBER, flag);
}

int AreaHasObject(int id, const ModelObject* unit) {
  const AreaRecord* a = AreaFind(id);
  if (!a || !unit) return 0;
  for (const ModelObject* u : a->presence)
    if (u == unit) return 1;
  return 0;
}

int AreaGetCentre(Vec4* out, int id) {
  const AreaRecord* a = AreaFind(id);
  if (!a) return 0;
  // Decoded afresh and not taken from the pass, so that the answer fits where the attached unit is
  // now.
  const AreaShape s = AreaWorldShape(a);
  AreaShapeGetCentre(out, &s);
  return 1;
}

int AreaContainsPoint(const Vec4* point, int id) {
  const AreaRecord* a = AreaFind(id);
  if (!a || !point) return 0;
  const AreaShape s = AreaWorldShape(a);
  return AreaShapeContains(&s, point) ? 1 : 0;
}

int AreaAttach(int id, ModelObject* unit, uint8_t stateBits) {
  AreaRecord* a = AreaFind(id);
  // Returns 0 without a change when the unit is already the attached one; converting the shape a
  // second time would be wrong.
  if (!a || !unit || a->unit.Get() == unit) return 0;
  // The world shape is taken while the old unit is still set, so an area can pass from one unit to
  // another and stay in place.
  AreaShape s = AreaWorldShape(a);
  if (s.type < AREA_SHAPE_QUAD || s.type > AREA_SHAPE_POINT) return 0;
  const Vec4& p = unit->position;
  const Vec4& k = unit->scale;
  // A quad has four x and z pairs to convert, the other shapes just the centre in p[0] and p[1].
  for (int i = 0; i < (s.type == AREA_SHAPE_QUAD ? 4 : 1); ++i) {
    s.p[2 * i] = AreaToLocal(s.p[2 * i], p.x, k.x);
    s.p[2 * i + 1] = AreaToLocal(s.p[2 * i + 1], p.z, k.z);
  }
  s.base = AreaToLocal(s.base, p.y, k.y);
  AreaShapeStore(a, s);
  a->bytes[AREA_STATE] |= stateBits;
  AreaSetU16(a, AREA_PART, 0xFFFF);
  a->unit.Set(unit);
  if (AreaKindOf(a) == AREA_KIND_ITEM) AreaItemAttached(a, unit);
  return 1;
}

int AreaRemove(int id) {
  AreaRecord* a = AreaFind(id);
  if (!a) return 0;
  // Switched off first, while the bytes still exist, so that the item model is hidden and the
  // walls are taken out of collision.
  AreaSwitch(a, false);
  AreaUnlinkFree(a);
  return 1;
}

void AreaWaitEnemy(int id, int setNumber, int mode) {
  SetWait(id, AREA_WAIT_ENEMY, setNumber, mode, AreaSetEntryKilled(setNumber));
}

void AreaWaitObject(int id, int objectNumber, int mode) {
  // An object with no state word in the current room could never finish, so the area is left as it
  // is.
  if (!RoomGetEtcWord(objectNumber, g_SystemWork->game.currentRoom)) return;
  SetWait(id, AREA_WAIT_OBJECT, objectNumber, mode, ObjectDone(objectNumber));
}

// After this call a held action button is ignored by AreaUpdate until the button is newly pressed.
void AreaLatchSet() { g_AreaSystem.latch |= kLatchSet; }

// Compares squared distances, which order the same as real ones. Returns 0 and leaves out
// untouched if no enabled door area exists.
int AreaFindNearestDoor(Vec4* out, const Vec4* point) {
  float best = 0.0f;
  int found = 0;
  for (const AreaRecord* a = AreaFirst(); a; a = AreaNext(a)) {
    if (!AreaEnabled(a) || AreaKindOf(a) != AREA_KIND_DOOR) continue;
    Vec4 centre{};
    const AreaShape s = AreaWorldShape(a);
    AreaShapeGetCentre(&centre, &s);
    const float d = MathDistSq(&centre, point);
    if (!found || d < best) {
      best = d, found = 1;
      *out = centre;
    }
  }
  return found;
}

uint32_t AreaUnitContact(const ModelObject* unit) {
  const uint32_t* w = ContactWord(unit);
  return w ? *w : 0;
}

// The mark lasts until the unit's next AreaCheckAll, which clears bit 0 at its start.
void AreaUnitContactSet(const ModelObject* unit) {
  if (uint32_t* w = ContactWord(unit)) *w |= 1u;
}

// ---- Areas made at run time -------------------------------------------------------------------------

int AreaAddOnUnit(ModelObject* unit, const Vec4 corners[4], float height, uint8_t options, uint8_t triggerBits,
                  uint8_t checker, uint8_t priority, float facing, float facingHalf, uint8_t label, int level,
                  TaskEntry function, uint32_t argument, uint8_t attributes) {
  AreaRecord* a = MakeOnUnit(unit, AREA_KIND_SCRIPT, corners, height, options, triggerBits, checker, priority,
                             facing, facingHalf, label);
  if (!a) return -1;
  a->bytes[AREA_TASK_LEVEL] = static_cast<uint8_t>(level);
  a->callback = function;
  AreaSetU32(a, AREA_CALLBACK_ARG, argument);
  a->bytes[AREA_TASK_ATTR] = attributes;
  return AreaIdOf(a);
}

int AreaAddStatusOnUnit(ModelObject* unit, const Vec4 corners[4], float height, uint8_t options, uint8_t triggerBits,
                        uint8_t checker, uint8_t priority, float facing, float facingHalf, uint8_t label,
                        uint32_t statusWord, uint8_t** kindData) {
  AreaRecord* a = MakeOnUnit(unit, AREA_KIND_STATUS, corners, height, options, triggerBits, checker, priority,
                             facing, facingHalf, label);
  if (!a) return -1;
  AreaSetU32(a, AREA_DATA, statusWord);
  a->statusUnit.Set(unit);
  // Points into the area's own bytes, so it is valid until the area is removed. When no area could
  // be made, it is not written and -1 is returned.
  if (kindData) *kindData = a->bytes + AREA_DATA;
  return AreaIdOf(a);
}

// ---- The pass ----------------------------------------------------------------------------------------

int AreaCheckAll(ModelObject* unit, uint8_t mask) {
  // Returns 1 if a handler reported 1, otherwise 0; offered prompts do not count. The mask chooses
  // which areas are considered by their checker byte.
  if (!unit) return 0;
  if (!g_walking) NextPassStamp();  // a check outside the pass sees the shapes as they are now
  if (uint32_t* w = ContactWord(unit)) *w &= ~1u;
  const Vec4 body{unit->position.x, unit->position.y + kBodyRaise, unit->position.z, 1.0f};
  const Vec4 ahead{0.0f, kBodyRaise, kLookAhead, 1.0f};
  Vec4 look{};
  MtxApplyPoint(&unit->world, &ahead, &look);
  uint8_t t = AREA_TRIGGER_TOUCH;
  if (mask & AREA_CHECK_PLAYER) {
    if (StatFlagTest(AREA_STATUS_ACTION)) t = AREA_TRIGGER_TOUCH | AREA_TRIGGER_ACTION;
    if (StatFlagTest(AREA_STATUS_ACTION2)) t |= AREA_TRIGGER_ACTION2;
    Vec4 hit{}, normal{};
    // A wall between the body and the look point pulls the look point back to the wall, so the
    // player cannot reach look-ahead areas behind it.
    if (HitCheckLine(&HitSysSat, &body, &look, &hit, &normal, 0, 0)) look = hit;
  }
  int result = 0;
  bool exclusiveFired = false;
  // Only the outermost check clears the walking flag; a check nested in the pass must leave it
  // set.
  const bool outer = !g_walking;
  g_walking = true;
  for (AreaRecord* a = AreaFirst(); a;) {
    // Taken before the handler runs, because the handler may remove this area.
    AreaRecord* next = AreaNext(a);
    if (!AreaEnabled(a) || !(a->bytes[AREA_CHECKER] & mask) || !HitTest(a, body, unit, look)) {
      a = next;
      continue;
    }
    const int id = AreaIdOf(a);
    // Touched is marked before any trigger test, so a script area without a callback still reports
    // contact although it does nothing else.
    FlagWordsSet(g_AreaSystem.touched, AREA_IDS / 32, id);
    if (AreaKindOf(a) == AREA_KIND_SCRIPT && !a->callback) {
      a = next;
      continue;
    }
    const uint8_t c = AreaDispatchKind(a);
    const uint8_t bits = a->bytes[AREA_TRIGGER];
    // Prompt areas run no handler here: the prompt gets AreaPromptFire and the area as its
    // callback data.
    if (bits & AREA_TRIGGER_PROMPT) {
      OfferPrompt(a, unit, c);
    } else {
      // A door without a callback that asks for the newly pressed button also accepts the held
      // one, so holding the button while walking up to it is enough.
      const bool secondButtonDoor = AreaKindOf(a) == AREA_KIND_DOOR && !a->callback && (bits & AREA_TRIGGER_ACTION) &&
                                    (t & AREA_TRIGGER_ACTION2);
      // Once a handler has returned 1, areas of exclusive kinds are passed over for the rest of
      // this unit's check; the other kinds still fire.
      if ((secondButtonDoor || (bits & t)) && c < AREA_KINDS && (!exclusiveFired || !AreaDispatchExclusive(c))) {
        FlagWordsSet(g_AreaSystem.triggered, AREA_IDS / 32, id);
        if (AreaDispatchRun(a, unit, c) == 1) exclusiveFired = true, result = 1;
        // The bytes are tested first because the handler may have removed the area and freed them.
        // A once area stays linked and is only switched off.
        if (a->bytes && (a->bytes[AREA_TRIGGER] & AREA_TRIGGER_ONCE)) AreaSwitch(a, false);
      }
    }
    a = next;
  }
  if (outer) g_walking = false;
  return result;
}

void AreaUpdate() {
  SystemWork& sw = *g_SystemWork;
  AreaSystem& s = g_AreaSystem;
  // The partner step and the waits come before the areas-off test, so they go on while area checks
  // are disabled. The touched and triggered bits then keep their last values.
  if (AreaPartnerBusy() &&
      !(sw.game.status2 & STATUS2_SYSTEM_PAUSE))
    AreaPartnerStep();
  WaitStep();
  if (sw.room.gameFlags & GAME_FLAG_AREAS_OFF) return;
  AreaItemDelayedFrees();
  std::memset(s.touched, 0, sizeof s.touched);
  std::memset(s.triggered, 0, sizeof s.triggered);
  uint32_t* frame = sw.room.roomFlagBits + AREA_FRAME_FLAG_FIRST / 32;
  for (uint32_t w = 0; w < AREA_FRAME_FLAG_WORDS; ++w) frame[w] = 0;
  // Leaves after the results were cleared, so while room code is blocked no area reads as touched
  // or triggered.
  if (sw.scriptFlags & SCRIPT_FLAG_NO_ROOM_CODE) return;
  SceItemPortGet().ItemUseBitsClear();
  // The presence lists are emptied before the pass, which fills them again with the units found
  // inside this frame.
  for (AreaRecord* a = AreaFirst(); a; a = AreaNext(a))
    if (AreaEnabled(a) && AreaKindOf(a) == AREA_KIND_PRESENCE)
      for (ModelObject*& u : a->presence) u = nullptr;
  AreaItemStep();
  AreaEtcLinksStep();
  AreaLookTargetStep();
  // While the latch is set the held flag is cleared each frame; a new press drops the latch and
  // lets both flags through in the same frame.
  if (s.latch & kLatchSet) {
    if (StatFlagTest(AREA_STATUS_ACTION))
      s.latch &= ~kLatchSet;
    else
      StatFlagClear(AREA_STATUS_ACTION2);
  }
  // One new stamp for the whole pass. Setting g_walking below keeps AreaCheckAll from taking
  // another for each unit, so the decoded shapes are shared.
  NextPassStamp();
  const bool outer = !g_walking;
  g_walking = true;
  if (g_PlayerUnit && UnitIsLive(g_PlayerUnit)) AreaCheckAll(g_PlayerUnit, AREA_CHECK_PLAYER);
  if (g_CharacterPool)
    for (BaseObject* u = g_CharacterPool->LiveHead(); u; u = u->next) {
      auto* unit = static_cast<ModelObject*>(u);
      // The player was checked above with the player mask; a second check here would fire areas
      // twice.
      if (unit == g_PlayerUnit) continue;
      if (unit == g_PartnerUnit) {
        AreaCheckAll(unit, AREA_CHECK_PARTNER);
        continue;
      }
      SceCharacter ch{};
      if (!SceEnemyPortGet().SceCharacterRead(unit, &ch) || NeverTested(ch.id)) continue;
      if (SceEnemyPortGet().EvtUnitEligible(unit)) AreaCheckAll(unit, AREA_CHECK_OTHERS);
    }
  if (outer) g_walking = false;
  // The button flags are used up by the pass, so one press cannot act again in the next frame.
  StatFlagClear(AREA_STATUS_ACTION);
  StatFlagClear(AREA_STATUS_ACTION2);
}

void AreaRoomStart() {
  // Prompt defaults go to the disabled areas too, since those may be switched on later.
  for (AreaRecord* a = AreaFirst(); a; a = AreaNext(a)) AreaPromptDefaults(a);
  const bool alternate = g_SystemWork->alternatePlacement != 0;
  for (AreaRecord* a = AreaFirst(); a; a = AreaNext(a)) {
    if (!AreaEnabled(a)) continue;
    if (AreaKindOf(a) == AREA_KIND_ITEM) {
      // This item id needs module 0x24, which is requested before the model is spawned.
      if (AreaU16(a, AREA_ITEM_ID) == AREA_ITEM_PSEUDO_ENEMY) ReadModuleGet(0x24, nullptr, 0);
      AreaItemSpawnModel(a);
    }
    const uint8_t placement = a->bytes[AREA_PLACEMENT];
    // Each bit switches the area off in one placement: with value 1 it is off in the alternate one
    // and stays in the normal one, with 2 the reverse, with 3 it is off in both. The enabled bit
    // is read again because the spawn call ran in between.
    if (AreaEnabled(a) && (placement & (alternate ? AREA_PLACEMENT_ALTERNATE : AREA_PLACEMENT_NORMAL)))
      AreaSwitch(a, false);
  }
}

// Lets the collision walls of enabled wall areas follow the units they are attached to.
void AreaUnitPass() {
  for (AreaRecord* a = AreaFirst(); a; a = AreaNext(a))
    if (AreaEnabled(a) && AreaKindOf(a) == AREA_KIND_WALL) AreaWallsFollow(a);
}

// No area kind of the "AEV" data carries a ladder (height change and rung count), so no point lies in
// a ladder area; the partner's ladder check stays quiet.
bool AreaLadderAt(const Vec4*, float*, int*) { return false; }
