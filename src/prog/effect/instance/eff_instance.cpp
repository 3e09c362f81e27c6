/*
 * Keeps the table of effect instances and runs it once a frame. A spawn takes a free record from
 * the front as a sequence; the update walks the table, and each sequence starts its elements when
 * their frame comes, as particles or as child instances taken from the back. Children carry their
 * sequence's id, group, serial and tag, so one kill reaches them all, yet they live on when the
 * sequence ends. Killing only marks a record as dying; the next update frees it, unless a new
 * instance takes it first. The draw pass relies on the marks that the update leaves.
 */
#include "prog/effect/instance/eff_instance.h"

#include <cstring>

#include "prog/effect/area/eff_water.h"
#include "prog/effect/data/eff_random.h"
#include "prog/effect/data/eff_registry.h"
#include "prog/effect/data/eff_system.h"
#include "prog/effect/instance/eff_emitter.h"
#include "prog/effect/object/eff_object.h"
#include "prog/effect/particle/eff_pool.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/model_object.h"

namespace {

constexpr uint32_t kTypeParticleOfNoFailure = 68;  // a failed particle of this type still counts as started
constexpr uint32_t kFromElementSeed = 0x12345678u;

// Owns the memory that g_table points into; pointer and count must be cleared whenever the block
// is freed.
MemOwnedBlock g_tableBlock;
EffInstance* g_table = nullptr;
uint32_t g_count = 0;
// Numbers the spawns; a record keeps only the low byte, so the serials repeat after 256.
uint32_t g_spawnCounter = 0;

// A failed allocation hands this out in place of null, so a caller may write to it without harm to
// the table. EffInstanceKill ignores it.
EffInstance& Dummy() {
  static EffInstance dummy{};
  return dummy;
}

bool InUse(const EffInstance& r) { return (r.state & (EFF_INST_IN_USE | EFF_INST_DYING)) == EFF_INST_IN_USE; }

// The block is copied into the record, so the caller's need not outlive the call, but it must be
// at least as long as overrideBlock. The pointer then leads into the record itself, so a record
// must not be copied or moved bytewise.
void SetOverride(EffInstance* r, const void* override) {
  if (override) {
    std::memcpy(&r->overrideBlock, override, sizeof r->overrideBlock);
    r->override = &r->overrideBlock;
  } else {
    r->override = nullptr;
  }
}

// A child of the sequence from its element (kind 1): the pre-run marker, or a record from the back.
bool ChildStart(EffInstance* seq, EffElement e, ModelObject* owner) {
  const uint8_t type = e.U8(EL_INSTANCE_TYPE);
  // The marker takes no record; its lifetime field carries the number of frames instead.
  if (type == EFF_INSTANCE_PREWARM) {
    EffSetPrewarmFrames(static_cast<int16_t>(e.U16(EL_LIFETIME)));
    return true;
  }
  if (type >= EFF_TYPES) return false;
  EffInstance* child = nullptr;
  if (!EffInstanceAlloc(&child, seq->head.effId, seq->head.group, seq->head.serial, seq->head.tag, seq->head.bank, 0))
    return false;
  child->type = type;
  child->subKind = e.U8(EL_SUB_KIND);
  const EffSequence& s = seq->seq;
  // Holds addresses inside the sequence's record, so it is good only for the start call below; the
  // starts must copy what they keep.
  const EffChildPlace place{owner, s.joint, &s.matrix, &s.offset, &s.rotation, (s.place & EFF_PLACE_GIVEN) != 0,
                            seq->source};
  int started = 1;
  switch (type) {
    case EFF_TYPE_EMITTER: started = EffEmitterStart(child, e, place); break;
    case EFF_TYPE_FLARE: started = EffFlareStart(child, e, place); break;
    case EFF_TYPE_PATH_EMITTER: started = EffPathEmitterStart(child, e, place); break;
    case EFF_TYPE_WATER:
    case EFF_TYPE_WATER2:
    case EFF_TYPE_FILTER_SWITCH:
    case EFF_TYPE_WATER3: started = EffWaterInstanceStart(child, e.p); break;
    default: break;
  }
  // Done after the start, so an override that the start set itself wins over the sequence's.
  if (child->override == nullptr) SetOverride(child, seq->override);
  if (!started) {
    EffInstanceKill(child);
    return false;
  }
  return true;
}

bool ElementStart(EffInstance* seq, EffElement e) {
  ModelObject* owner = seq->owner;
  // Event effects name an owner per element: a byte below 128 is an index into the event's model
  // table, a higher one means no owner.
  if (seq->head.effId & EFFID_EVENT_ACTORS) owner = e.U8(EL_OWNER) < 128 ? EvtModelTableGet(e.U8(EL_OWNER)) : nullptr;
  switch (e.ElementKind()) {
    case EFF_ELEMENT_PARTICLE: {
      EffParticle* p = nullptr;
      const bool given = seq->seq.place & EFF_PLACE_GIVEN;
      const int made = EffParticleSpawnElement(e, seq->head, &seq->seq.seed, owner, seq->seq.matrix, 0, 0.0f, &p,
                                               seq->override, given ? &seq->seq.offset : nullptr);
      // A false result makes the sequence wait and try again, so the excepted type must report
      // success even when no particle was made.
      return made != 0 || e.Kind() == kTypeParticleOfNoFailure;
    }
    case EFF_ELEMENT_INSTANCE: return ChildStart(seq, e, owner);
    default: return false;
  }
}

// Places the sequence first, since the elements started below read its matrix. A sequence on a
// joint dies when the owner or the joint is missing, even once its place is fixed.
void SequenceMove(EffInstance* r) {
  if (EffOwnerGone(r)) return EffInstanceKill(r);
  EffSequence& s = r->seq;
  const EffDefinition def{r->source};
  if (EffJointIsScreen(s.joint) || s.joint == EFF_JOINT_MATRIX) return EffInstanceKill(r);
  if (s.joint == EFF_JOINT_WORLD) {
    MtxMakeRotXYZ(&s.matrix, &s.rotation);
    s.worldPos = s.offset;
    MtxSetTrans(&s.matrix, &s.worldPos);
  } else if (!(s.place & EFF_PLACE_FIXED)) {
    if (!EffPlaceAtJoint(r, s.joint, s.offset, s.rotation, &s.matrix, &s.worldPos)) return EffInstanceKill(r);
    if (!(def.Flags() & EFF_DEF_FOLLOW_JOINT)) s.place |= EFF_PLACE_FIXED;
  } else if (!r->owner || s.joint >= r->owner->partCount) {
    return EffInstanceKill(r);
  }
  const uint32_t count = def.ElementCount();
  // Reading without a range check relies on the cursor being below the count: the spawn refuses
  // empty definitions, and the sequence is killed as soon as the cursor reaches the end.
  const uint16_t start = def.Element(s.cursor).StartFrame();
  // Start frames must not descend. With 0, 0, 5, 3 the first two elements start on frame 0 and the
  // third on frame 5; on frame 6 the last one lies in the past and the sequence is killed.
  if (start < r->frameCount) return EffInstanceKill(r);
  if (start == r->frameCount) {
    while (s.cursor < count && def.Element(s.cursor).StartFrame() == r->frameCount) {
      // On failure neither the cursor nor the frame advances, so the same element is tried again
      // on the next update. Elements already started this frame are behind the cursor and are not
      // repeated.
      if (!ElementStart(r, def.Element(s.cursor))) return;
      if (++s.cursor >= count) return EffInstanceKill(r);
    }
  }
  ++r->frameCount;
}

void TypeMove(EffInstance* r) {
  switch (r->type) {
    case EFF_TYPE_SEQUENCE: SequenceMove(r); break;
    case EFF_TYPE_EMITTER: EffEmitterMove(r); break;
    case EFF_TYPE_FLARE: EffFlareMove(r); break;
    case EFF_TYPE_PATH_EMITTER: EffPathEmitterMove(r); break;
    case EFF_TYPE_WATER:
    case EFF_TYPE_WATER2:
    case EFF_TYPE_WATER3: EffWaterInstanceMove(r); break;
    default: break;
  }
}

// Of all the types only this one acts in the draw pass: it clears the flag on each frame in which
// the instance has moved.
void TypeDraw(EffInstance* r) {
  if (r->type == EFF_TYPE_WATER3) StatFlagClear(STAT_FLAG_EFF_WATER3);
}

// Each of the two flags holds every instance whose id lacks the matching run bit; when both are
// set, both bits are needed.
bool MayMove(const EffInstance& r) {
  if (StatFlagTest(STAT_FLAG_EFF_PAUSE) && !(r.head.effId & EFFID_PAUSE_RUN)) return false;
  return !StatFlagTest(STAT_FLAG_EFF_PICKUP) || (r.head.effId & EFFID_PICKUP_RUN);
}

// Killing only marks records, so the walk stays valid while the test picks its victims.
template <typename Test>
void KillWhere(Test&& test) {
  for (uint32_t i = 0; i < g_count; ++i)
    if (InUse(g_table[i]) && test(g_table[i])) EffInstanceKill(&g_table[i]);
}

bool InWaterRoom() {
  const uint16_t room = g_SystemWork->game.currentRoom;
  return room == 0x10A || room == 0x10B || room == 0x11A || room == 0x11B;
}

// A wrapper's spawn: no owner, the default joint, no rotation, id, group and tag 0.
void SpawnAt(const Vec4* position, int bank, int number) {
  EffSpawnData(nullptr, -1, position, nullptr, EffDataFind(bank, number), 0, 0, nullptr, bank, nullptr);
}

}  // namespace

// ---- The table ----------------------------------------------------------------------------------

int EffTableCreate(uint32_t n) {
  // The old table goes first, so every pointer to an instance is void after this call, even when
  // it fails. A failure leaves an empty table, over which the walks do nothing.
  MemOwnedFree(&g_tableBlock);
  EffWaterReset();
  g_table = nullptr;
  g_count = 0;
  // Computed in 64 bits so that a large count cannot wrap round to a small block.
  const uint64_t bytes = uint64_t{n} * sizeof(EffInstance);
  if (n == 0 || bytes > UINT32_MAX) return 0;
  g_table = static_cast<EffInstance*>(MemOwnedAlloc(&g_tableBlock, static_cast<uint32_t>(bytes), "EffInstance", true));
  if (!g_table) return 0;
  g_count = n;
  return 1;
}

// Forgets the records without freeing their block, which g_tableBlock still holds; EffTableFree
// frees it first.
void EffTableReset() {
  EffWaterReset();
  g_table = nullptr;
  g_count = 0;
  g_spawnCounter = 0;
}

void EffTableFree() {
  MemOwnedFree(&g_tableBlock);
  EffTableReset();
}

uint32_t EffTableCount() { return g_count; }
EffInstance* EffTableAt(uint32_t index) { return index < g_count ? &g_table[index] : nullptr; }

int EffInstanceAlloc(EffInstance** out, uint32_t effId, uint32_t group, uint32_t serial, const void* tag, int bank,
                     int fromFront) {
  *out = &Dummy();
  for (uint32_t k = 0; k < g_count; ++k) {
    EffInstance& r = g_table[fromFront ? k : g_count - 1 - k];
    // A dying record counts as free and can be taken before the update has cleared it, so no
    // pointer to a killed instance may be kept.
    if ((r.state & EFF_INST_IN_USE) && !(r.state & EFF_INST_DYING)) continue;
    // The starts depend on this clearing, because they only add to flags such as place and leave
    // unused fields alone.
    std::memset(&r, 0, sizeof r);
    r.state = EFF_INST_IN_USE;
    r.head.effId = static_cast<uint16_t>(effId);
    r.head.group = static_cast<uint8_t>(group);
    r.head.serial = serial & 0xFF;
    r.head.tag = tag;
    r.head.bank = static_cast<uint8_t>(bank);
    *out = &r;
    return 1;
  }
  return 0;
}

// ---- Spawning -----------------------------------------------------------------------------------

void EffSpawn(ModelObject* owner, int joint, const Vec4* position, const Vec4* rotation, int bank, int number,
              uint32_t effId, uint32_t group, const void* tag, const void* override) {
  EffSpawnData(owner, joint, position, rotation, EffDataFind(bank, number), effId, group, tag, bank, override);
}

// Only prepares the sequence; its first elements start when the update reaches the record. The
// definition is kept by address and must stay loaded while the sequence lives. A spawn that fails
// does so silently.
void EffSpawnData(ModelObject* owner, int joint, const Vec4* position, const Vec4* rotation, const uint8_t* definition,
                  uint32_t effId, uint32_t group, const void* tag, int bank, const void* override) {
  if (!definition) return;
  const EffDefinition def{definition};
  if (def.ElementCount() == 0) return;
  if (StatFlagTest(STAT_FLAG_EFF_EVENT)) effId |= EFFID_EVENT;
  if (StatFlagTest(STAT_FLAG_EFF_PAUSE_SPAWN)) effId |= EFFID_PAUSE_RUN;
  EffInstance* r = nullptr;
  // The counter moves on only when a record was found, so failed spawns use up no serial.
  if (!EffInstanceAlloc(&r, effId, group, g_spawnCounter, tag, bank, 1)) return;
  ++g_spawnCounter;
  r->type = EFF_TYPE_SEQUENCE;
  r->source = definition;
  r->owner = owner;
  r->ownerSerial = owner ? owner->slotSerial : 0;
  r->frameCount = 0;
  EffSequence& s = r->seq;
  s.cursor = 0;
  s.joint = joint == -1 ? def.DefaultJoint() : static_cast<uint16_t>(joint);
  if (position) {
    s.offset = *position;
    // Records that the position is the caller's and not the definition's; only then is the offset
    // passed on to the particles and children.
    s.place |= EFF_PLACE_GIVEN;
  } else {
    s.offset = def.DefaultOffset();
  }
  if (rotation) {
    s.rotation = *rotation;
  } else {
    const Vec4 d = def.DefaultRotation();
    // The definition stores degrees, while a caller's rotation is taken as radians: 90 here
    // becomes 1.571.
    s.rotation = Vec4{d.x * kEffDegToRad, d.y * kEffDegToRad, d.z * kEffDegToRad, 0.0f};
  }
  s.seed = EffRandomSeed();
  MtxUnit(&s.matrix);
  SetOverride(r, override);
}

int EffParticleFromElement(int bank, int number, int index, EffParticle** out, int flag) {
  *out = EffParticleDummyGet();
  const uint8_t* d = EffDataFind(bank, number);
  if (!d) return 0;
  const EffDefinition def{d};
  if (index < 0 || index >= def.ElementCount()) return 0;
  const EffElement e = def.Element(static_cast<uint32_t>(index));
  if (e.ElementKind() != EFF_ELEMENT_PARTICLE) return 0;
  EffSpawnHeader header{};
  if (flag == 1) header.effId |= EFFID_PAUSE_RUN;
  // The fixed seed gives the same particle each time for the same element.
  uint32_t seed = kFromElementSeed;
  Mtx44 identity;
  MtxUnit(&identity);
  // Success needs both a nonzero result and a real particle, not the shared dummy.
  return EffParticleSpawnElement(e, header, &seed, nullptr, identity, 0, 0.0f, out, nullptr, nullptr) != 0 &&
         *out != EffParticleDummyGet();
}

void EffSpawnWaterSplash(const Vec4* position) { InWaterRoom() ? SpawnAt(position, 1, 47) : SpawnAt(position, 0, 21); }

void EffSpawnShotSplash(const Vec4* position) {
  const uint16_t room = g_SystemWork->game.currentRoom;
  if (g_SystemWork->game.weaponId == 46 || room == 0x311 || room == 0x224) return;
  if (InWaterRoom())
    EffSpawn(nullptr, -1, position, nullptr, 1, 32, 0, 0, nullptr, nullptr);
  else
    EffSpawn(nullptr, -1, position, nullptr, 0, 20, 0, 0, nullptr, nullptr);
}

void EffSpawnWaterAlt1(const Vec4* position) { InWaterRoom() ? SpawnAt(position, 1, 45) : SpawnAt(position, 0, 10); }
void EffSpawnWaterAlt2(const Vec4* position) { InWaterRoom() ? SpawnAt(position, 1, 46) : SpawnAt(position, 0, 25); }

void EffSpawnRoomVariant(const Vec4* position) {
  const uint16_t room = g_SystemWork->game.currentRoom;
  if (room == 0x103 || room == 0x113) SpawnAt(position, 1, 2);
}

void EffSpawnForUnit(ModelObject* unit) {
  // The unit is both owner and tag, so this effect can be killed for one unit alone. The second
  // definition is used when the first is not loaded.
  if (EffDataFind(1, 50))
    EffSpawn(unit, -1, nullptr, nullptr, 1, 50, 0, 0, unit, nullptr);
  else
    EffSpawn(unit, -1, nullptr, nullptr, 16, 141, 0, 0, unit, nullptr);
}

void EffSpawnEventNumbered(int bank, int n) {
  // Turns the decimal digits into hexadecimal ones: 23 becomes 2 * 16 + 3 = 35, which is 0x23. The
  // id bits let the elements pick their owners from the event and keep the effect running in a
  // pause.
  EffSpawn(nullptr, -1, nullptr, nullptr, bank, (n / 10) * 16 + n % 10, EFFID_EVENT_ACTORS | EFFID_PAUSE_RUN, 0,
           nullptr, nullptr);
}

// ---- Killing ------------------------------------------------------------------------------------

void EffInstanceKill(EffInstance* r) {
  // A record that is already dying is passed over, so the type's own clean-up runs once per
  // instance. Its contents stay readable afterwards, which lets a move kill its own record and
  // return.
  if (!r || r == &Dummy() || !InUse(*r)) return;
  r->state |= EFF_INST_DYING;
  switch (r->type) {
    case EFF_TYPE_WATER:
    case EFF_TYPE_WATER2:
    case EFF_TYPE_FILTER_SWITCH:
    case EFF_TYPE_WATER3: EffWaterInstanceKill(r); break;
    default: break;
  }
}

void EffKill(uint32_t effId, uint32_t group, const void* tag) {
  KillWhere([&](const EffInstance& r) { return EffKillMatches(r.head.effId, r.head.group, r.head.tag, effId, group, tag); });
}

void EffKillAll() {
  EffKillParticlesAll();
  // Leaves the ids that the spare rule protects; EffKillEverything makes no such exception.
  KillWhere([](const EffInstance& r) { return !EffKillAllSpares(r.head.effId); });
  EffKillAllObjects();
}

void EffKillEverything() {
  StatFlagClear(STAT_FLAG_EFF_WATER3);
  EffParticlesKillAll();
  KillWhere([](const EffInstance&) { return true; });
  EffKillListedObjects();
}

void EffKillEventCommandEffects() {
  EffKillParticles(EFFID_EVENT_COMMAND, 0, nullptr, nullptr);
  EffKill(EFFID_EVENT_COMMAND, 0, nullptr);
  EffKillObjects(EFFID_EVENT_COMMAND, 0, nullptr);
}

void EffKillEventEffects() {
  EffKillEventCommandEffects();
  EffKillParticles(EFFID_EVENT_PLAIN, 0, nullptr, nullptr);
  EffKill(EFFID_EVENT_PLAIN, 0, nullptr);
  EffKillObjects(EFFID_EVENT_PLAIN, 0, nullptr);
}

void EffInstanceForEach(void (*visit)(EffInstance* instance, void* context), void* context) {
  // Skips instances held by a pause or pickup. The visitor may kill the one it is given, since
  // that only marks it.
  for (uint32_t i = 0; i < g_count; ++i)
    if (InUse(g_table[i]) && MayMove(g_table[i])) visit(&g_table[i], context);
}

// ---- The frame ----------------------------------------------------------------------------------

void EffUpdateAll() {
  for (uint32_t i = 0; i < g_count; ++i) {
    EffInstance& r = g_table[i];
    // Cleared before any test, so an instance that is freed or held this frame is not drawn with
    // last frame's mark.
    r.drawn = 0;
    if (r.state & EFF_INST_DYING) {
      r.state = 0;
      continue;
    }
    if (!(r.state & EFF_INST_IN_USE) || !MayMove(r)) continue;
    // A child taken from a higher slot than its sequence is reached later in this same walk:
    // started from record 0 into record 99, it already moves this frame. A record filled behind
    // the walk waits for the next update.
    TypeMove(&r);
    if (!(r.state & EFF_INST_DYING)) r.drawn = 1;
  }
}

// Must follow EffUpdateAll, which sets the marks. A kill between the two does not clear a mark, so
// that instance still gets this draw.
void EffDrawAll() {
  for (uint32_t i = 0; i < g_count; ++i)
    if (g_table[i].drawn) TypeDraw(&g_table[i]);
}
