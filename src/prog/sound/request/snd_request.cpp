/*
 * Turns a sound request into a queued play and keeps the sounding result up to date. SndSeRequest
 * picks a record, works out volume, pan and pitch, and calls SndSePlay, which finds a free object
 * or duplicate, sets it up and puts the request in g_queue; the start waits until SndFrameFlush
 * plays the queue. Sounds that need following get an entry in g_SndWork.room.active, from which
 * SndActiveUpdate recomputes their values and which it frees when they end.
 */
#include "prog/sound/request/snd_request.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "prog/runtime/draw/floor_sound.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/sound/ambience/snd_ambience.h"
#include "prog/sound/list/snd_bank.h"
#include "prog/sound/list/snd_list.h"
#include "prog/sound/music/bgm.h"
#include "prog/sound/request/snd_geometry.h"
#include "prog/sound/seam/snd_effect_port.h"
#include "prog/sound/seam/snd_enemy_port.h"
#include "prog/sound/seam/snd_room_port.h"
#include "prog/sound/work/snd_work.h"
#include "prog/world/objects/base_object.h"

namespace {

struct PairRow {
  int32_t room;  // -1 any room
  int32_t key;   // sub-bank << 8 | category
  int32_t a;     // -1 never
  int32_t b;
};

// When sound A of the key starts in the room, every playing copy of sound B stops; a sound that is
// some row's B is never the exclusive sound.
constexpr PairRow kPairs[] = {
    {-1, 0x2, -1, 3}, {0x10f, 0x6, -1, 10}, {0x221, 0x6, -1, 1}, {0x221, 0x6, -1, 2}, {0x221, 0x6, 11, 13},
    {0x221, 0x6, 11, 12}, {0x307, 0x6, -1, 5}, {0x307, 0x6, -1, 6}, {0x309, 0x6, -1, 2}, {0x309, 0x6, -1, 3},
    {0x30d, 0x6, -1, 2}, {0x30d, 0x6, -1, 3}, {0x310, 0x6, -1, 0}, {0x310, 0x6, -1, 1}, {0x310, 0x6, 9, 8},
    {0x311, 0x6, -1, 0}, {0x311, 0x6, -1, 1}, {0x311, 0x6, 13, 12}, {0x316, 0x6, -1, 0}, {0x316, 0x6, -1, 1},
    {0x317, 0x6, -1, 0}, {0x317, 0x6, -1, 1}, {0x317, 0x6, 4, 6}, {0x317, 0x6, 4, 5}, {0x317, 0x6, 4, 5},
    {0x317, 0x6, 4, 6}, {0x327, 0x6, -1, 1}, {0x327, 0x6, -1, 2}, {0x329, 0x6, -1, 0}, {0x329, 0x6, -1, 1},
    {0x330, 0x6, -1, 0}, {0x330, 0x6, -1, 1}, {0x40b, 0x6, -1, 5}, {0x40b, 0x6, -1, 6}, {0x40d, 0x6, -1, 2},
    {0x40d, 0x6, -1, 3}, {0x512, 0x6, -1, 1}, {0x516, 0x6, -1, 0}, {0x516, 0x6, -1, 1}, {0x517, 0x6, -1, 0},
    {0x517, 0x6, -1, 1}, {0x517, 0x6, 4, 6}, {0x517, 0x6, 4, 5}, {0x51c, 0x6, -1, 1}, {0x51c, 0x6, -1, 2},
    {0x20a, 0x6, -1, 14}, {0x20b, 0x6, -1, 14}, {0x50d, 0x6, -1, 14}, {0x50e, 0x6, -1, 14},
    {0x117, 0x6, 7, 9}, {0x209, 0x6, 26, 27}, {0x209, 0x6, 2, 1}, {0x209, 0x6, 16, 15}, {0x209, 0x6, 17, 18},
    {0x209, 0x6, 33, 34}, {0x20c, 0x6, 13, 12}, {0x20c, 0x6, 17, 12}, {0x217, 0x6, 12, 11},
    {0x217, 0x6, 12, 11}, {0x20d, 0x6, 15, 14}, {0x20d, 0x6, 4, 5}, {0x20e, 0x6, 14, 13},
    {0x20e, 0x6, 10, 9}, {0x211, 0x6, 15, 14}, {0x212, 0x6, 18, 17}, {0x212, 0x6, 16, 15},
    {0x212, 0x6, 2, 3}, {0x212, 0x6, 16, 15}, {0x212, 0x6, 19, 20}, {0x216, 0x6, 5, 4}, {0x218, 0x6, 5, 4},
    {0x21d, 0x6, 6, 5}, {0x31b, 0x6, 5, 4}, {0x31b, 0x6, 14, 15}, {0x31c, 0x6, 15, 14}, {0x31c, 0x6, 12, 4},
    {0x502, 0x6, 11, 10}, {0x503, 0x6, 7, 9}, {0x50f, 0x6, 13, 12}, {0x50f, 0x6, 17, 12}, {0x10c, 0x6, 5, 6},
    {0x201, 0x6, 21, 20}, {0x201, 0x6, 3, 2}, {0x201, 0x6, 7, 6}, {0x206, 0x6, 16, 15}, {0x208, 0x6, 12, 11},
    {0x214, 0x6, 3, 2}, {0x225, 0x6, 8, 7}, {0x225, 0x6, 11, 13}, {0x225, 0x6, 11, 12}, {0x305, 0x6, 8, 7},
    {0x30b, 0x6, 11, 10}, {0x40f, 0x6, 10, 9}, {0x50c, 0x6, 16, 15}, {0x224, 0x6, 12, 11},
    {0x224, 0x6, 9, 10}, {0x320, 0x6, 35, 34}, {0x403, 0x6, 30, 29}, {0x403, 0x6, 7, 5}, {0x403, 0x6, 8, 6},
    {0x404, 0x6, 27, 26}, {0x404, 0x6, 9, 7}, {0x404, 0x6, 10, 8}, {0x518, 0x6, 35, 34}, {0x220, 0x6, 1, 3},
    {0x220, 0x6, 1, 2}, {0x226, 0x6, 13, 15}, {0x226, 0x6, 13, 13}, {0x227, 0x6, 8, 9}, {0x22a, 0x6, 4, 5},
    {0x30a, 0x6, 2, 3}, {0x318, 0x6, 5, 7}, {0x318, 0x6, 5, 6}, {0x318, 0x6, 13, 9}, {0x318, 0x6, 13, 10},
    {0x31a, 0x6, 4, 6}, {0x31a, 0x6, 4, 5}, {0x331, 0x6, 0, 2}, {0x331, 0x6, 0, 1}, {0x332, 0x6, 9, 11},
    {0x332, 0x6, 9, 10}, {0x40e, 0x6, 2, 3}, {0x511, 0x6, 2, 3}, {0x204, 0x6, 12, 13}, {0x204, 0x6, 12, 13},
    {0x301, 0x6, 10, 11}, {0x406, 0x6, 10, 11}, {0x22c, 0x6, 1, 2}, {0x22c, 0x6, 11, 10}, {0x200, 0x6, 2, 3},
    {0x200, 0x6, 7, 3}, {0x200, 0x6, 10, 11}, {0x200, 0x6, 6, 11}, {0x200, 0x6, 7, 11}, {0x400, 0x6, 12, 10},
    {0x400, 0x6, 13, 11}, {0x402, 0x6, 4, 2}, {0x402, 0x6, 5, 3}, {0x11c, 0x6, 17, 16}, {0x223, 0x6, 1, 2},
    {0x21a, 0x6, 13, 14}, {0x21b, 0x6, 13, 11}, {0x21b, 0x6, 14, 12}, {0x30f, 0x6, 3, 5}, {0x30f, 0x6, 4, 6},
    {0x30f, 0x6, 5, 7}, {0x30f, 0x6, 6, 8}, {0x30f, 0x6, 15, 12}, {0x30f, 0x6, 16, 13}, {0x30f, 0x6, 24, 26},
    {0x30f, 0x6, 27, 31}, {0x334, 0x6, 15, 12}, {0x334, 0x6, 16, 13}, {0x334, 0x6, 27, 31},
    {0x508, 0x6, -1, 5}, {0x508, 0x6, -1, 6}, {0x508, 0x6, -1, 10}, {0x513, 0x306, 1, 0},
};
static_assert(sizeof kPairs / sizeof kPairs[0] == 158);

std::vector<SndRequest> g_queue;
std::map<uint32_t, SndRequest> g_exclusive;

// A tracked object lives while its flags word says live and no deletion was asked for.
bool Alive(const uint32_t* flags) { return !flags || (*flags & UNIT_LIVENESS_MASK) == UNIT_LIVE; }

bool Queued(uint32_t handle) {
  return std::any_of(g_queue.begin(), g_queue.end(), [&](const SndRequest& r) { return r.handle == handle; });
}

bool Tracked(uint32_t handle) {
  for (const SndActiveEntry& e : g_SndWork.room.active)
    if (e.state && (e.handle == handle || e.linked == handle)) return true;
  return false;
}

// A sound queued this frame does not report playing yet, so without the queue test two requests in
// one frame could take the same object. The tracked test keeps a handle reserved until its entry
// is freed.
bool Busy(uint32_t handle, SndObject* object) { return Queued(handle) || Tracked(handle) || object->IsPlaying(); }

void Apply(SndObject* object, const SndRequest& r) {
  if (!object) return;
  if (r.flags & SND_REQ_VOLUME) object->SetVolume(r.volume);
  if (r.flags & SND_REQ_PAN) object->SetPan(r.pan);
  if (r.flags & SND_REQ_PITCH) object->SndObjSetPitch(r.pitch);
}

void StopEveryCopy(uint32_t handle) {
  if (SndObject* o = SndHandleToObject(handle & ~SND_HANDLE_DUPLICATE)) o->SndObjStopAll();
}

// The request fields that come from a record.
void FromRecord(SndRequest& r, const SndSeParam& p) {
  r.flags = (p.exclusive || p.extra || p.flags) ? SND_REQ_MARKED : SND_REQ_NORMAL;
  r.entry = p.entry;
  r.extra = p.extra;
  r.priority = p.priority;
  r.flagsByte = p.flags;
  r.exclusive = p.exclusive;
}

int16_t Pitch(const SndSeParam& p, int offset) {
  const uint16_t low = SndParamPitchMin(p), high = SndParamPitchMax(p);
  if (low == high) return static_cast<int16_t>(static_cast<uint16_t>(low + offset));
  const uint16_t d = static_cast<uint16_t>(high - low);
  const uint8_t r = SndRandByte();
  // A range over 16 is cut into 16 equal steps and the remainder is lost: -100 to 100 has a step
  // of 200 / 16 = 12, so a random byte of 20 gives 20 % 17 = 3 steps, or -64, and the highest
  // pitch is 92. In a range of up to 16 every value can come up.
  const uint32_t pitch = d > 16 ? low + (r % 17) * (d / 16) + offset : low + (r % (d + 1)) + offset;
  return static_cast<int16_t>(static_cast<uint16_t>(pitch));
}

void WeaponIndexAdjust(int* index, const float* position) {
  // Only index 15 depends on the floor: with a sound type of 3 it becomes 18.
  if (*index != 15 || !position) return;
  const FseEntry* area = SndRoomPortGet().RoomFseFind(FSE_FLOOR, position, 4);
  *index += area ? area->soundType : RoomFseDefaultSoundType();
}

bool FootIndexResolve(int* index, const float* position) {
  if (position) {
    SndRoomPort& room = SndRoomPortGet();
    const Vec4 at{position[0], position[1], position[2], 1.0f};
    // The indices come in rows of 30, one for each floor sound type. Indices 16 to 19 look up
    // their own kind of floor area and stay as they are when there is none.
    if (*index >= 16 && *index <= 19) {
      if (const FseEntry* area = room.RoomFseFind(FSE_FLOOR, position, 2)) *index += 30 * area->soundType;
    } else if (SndEffectPortGet().EffFootInWater(*index / 2, &at)) {
      *index += 30;
    } else {
      const FseEntry* area = room.RoomFseFind(FSE_FLOOR, position, 1);
      const int material = area ? area->soundType : RoomFseDefaultSoundType();
      const int footprint = area ? area->material : RoomFseDefaultMaterial();
      // Runs before the index moves to its row, because index / 2 gives 0 or 1 only for the plain
      // indices 0 to 3. Index 2 on sound type 3 spawns for 1 and then becomes 92.
      if (*index >= 0 && *index <= 3) SndEffectPortGet().EffFootstepSpawn(*index / 2, footprint, &at);
      *index += 30 * material;
    }
  }
  return SndRandomVariation(SND_CAT_FOOT, index);
}

// Several enemy ids share one bank; this gives the id to look for in the bank slots.
int EnemyOwner(int id) {
  switch (id) {
    case 0x10: case 0x12: case 0x13: return 0x10;
    case 0x11: case 0x14: case 0x19: case 0x1a: case 0x1b: case 0x1c: return 0x11;
    case 0x1d: case 0x1e: case 0x1f: case 0x20: return 0x1d;
    case 0x44: return 0x15;
    default: return id;
  }
}

bool EnemyBankResolve(int enemyId, int* index, int* category) {
  const int owner = EnemyOwner(enemyId);
  int slot = -1;
  // Id 0xff takes slot 0 without a lookup; any other id needs its owner in a slot, or the request
  // fails.
  if (enemyId == 0xff) {
    slot = 0;
  } else {
    for (int s = 0; s < SND_ENEMY_SLOTS; ++s)
      if (g_SndWork.room.enemyIds[s] == owner) slot = s;
  }
  if (slot < 0) return false;
  *category = SND_CAT_ENEMY + slot;
  if (!SndRandomVariation(*category, index)) return false;
  SndEnemyRequest* free = nullptr;
  for (SndEnemyRequest& r : g_SndWork.room.enemyRequests) {
    // The same id asking for the same sound again is refused while its earlier entry lasts. With
    // no free entry the request goes through unrecorded.
    if (r.used && r.id == enemyId && r.index == *index) return false;
    if (!r.used) free = &r;
  }
  if (free) *free = SndEnemyRequest{1, static_cast<uint16_t>(enemyId), 1, static_cast<uint16_t>(*index)};
  return true;
}

}  // namespace

uint32_t SndSePlay(SndRequest& request, int category, int subBankByte, int) {
  // Record entries below 12 play nothing; 12 becomes entry 0.
  const int entry = request.entry - 12;
  if (entry < 0) return 0;
  const int subBank = subBankByte & 0x0f;
  const uint32_t base = SndHandleMake(subBank, category, entry);
  bool mayRegister = true;
  const int key = (subBank << 8) | category;
  const int room = SndListsGet().roomListRoom;
  // Pairs are settled before a copy is chosen. A row whose a is -1 stops nothing, since entry is
  // not negative here; it only bars b from the exclusive registration.
  for (const PairRow& row : kPairs) {
    if ((row.room != -1 && row.room != room) || row.key != key) continue;
    if (row.a == entry) StopEveryCopy(SndHandleMake(subBank, category, row.b));
    if (row.b == entry) mayRegister = false;
  }
  SndObject* object = SndHandleToObject(base);
  if (!object) return 0;
  uint32_t handle = base;
  SndObject* chosen = object;
  if (Busy(base, object)) {
    bool found = false;
    for (size_t i = 0; i < object->DuplicateCount() && !found; ++i) {
      // List index i goes with duplicate number i + 1 in the handle; the base handle stands for
      // the original.
      const uint32_t h = SndHandleMake(subBank, category, entry, static_cast<int>(i + 1));
      SndObject* d = object->Duplicate(i);
      if (d && !Busy(h, d)) {
        handle = h;
        chosen = d;
        found = true;
      }
    }
    // A looping or streamed sound gets no extra copy. When no copy is free or added, the request
    // falls back to the busy original.
    if (!found && object->DuplicateCount() < SndObject::kMaxDuplicates && !object->Loops() && !object->Streamed()) {
      chosen = object->SndObjAddDuplicate();
      // The count already includes the new copy: going from 5 to 6, it sits at index 5 and takes
      // number 6.
      handle = SndHandleMake(subBank, category, entry, static_cast<int>(object->DuplicateCount()));
    }
  }
  Apply(chosen, request);
  request.object = chosen;
  request.handle = handle;
  g_queue.push_back(request);

  if (request.exclusive == 1 && mayRegister) {
    // Sounds that agree in the masked bytes compete for one registration; other is true when the
    // holder is a different sound and not just another copy of this one.
    const uint32_t exclusiveKey = handle & 0xff00ff00u;
    auto it = g_exclusive.find(exclusiveKey);
    const bool other = it != g_exclusive.end() && ((it->second.handle ^ handle) & ~SND_HANDLE_DUPLICATE) != 0;
    // A lower number ranks higher. With a holder at 2, a request at 5 still plays but leaves the
    // holder alone; with the holder at 5, a one-shot request at 2 stops it, and a looping one
    // takes over the registration unless its flag forbids that.
    if (other && it->second.priority < request.priority) return handle;
    const bool looping = chosen->Loops() || chosen->Streamed();
    if (other && !looping) StopEveryCopy(it->second.handle);
    if (looping && !(request.flagsByte & SND_PARAM_NOT_EXCLUSIVE)) g_exclusive[exclusiveKey] = request;
  }
  return handle;
}

uint32_t SndSeRequest(int category, int index, const float* position, int subBank, int32_t volumeAndFlags,
                      const uint32_t* trackedFlags) {
  if (SndEffectsOff()) return 0;
  if (category < 0 || category >= SND_CATEGORIES || category == SND_CAT_NONE || index < 0) return 0;
  bool distance = true, tracking = true, profileUse = true, dampingOnly = false;
  int pitchOffset = 0;
  // The low byte is a signed volume, and 0 keeps the volume worked out from the record.
  const int overrideVolume = static_cast<int8_t>(volumeAndFlags & 0xff);
  if (category == SND_CAT_AMBIENCE0 || category == SND_CAT_AMBIENCE1)
    return SndAmbienceRequest(category - SND_CAT_AMBIENCE0, index, overrideVolume);
  if (category == SND_CAT_WEAPON) {
    WeaponIndexAdjust(&index, position);
  } else if (category == SND_CAT_FOOT) {
    if (!FootIndexResolve(&index, position)) return 0;
  } else if (category == SND_CAT_ENEMY) {
    // For enemies subBank carries the enemy id; index and category are rewritten to the bank slot
    // that holds its sounds.
    if (!EnemyBankResolve(subBank & 0xff, &index, &category)) return 0;
  } else if (!SndRandomVariation(category, &index)) {
    return 0;
  }
  const SndSeParam* record = SndParamRecord(category, static_cast<uint32_t>(index));
  if (!record) return 0;
  const SndSeParam& p = *record;
  int volume = p.volume, volume2 = p.volume2, pan = p.pan, pan2 = p.pan2;
  // These sounds begin with all following turned off. A profile of -1 turns off only the curves,
  // so the pan can still follow the source.
  if (p.kind == 1 || p.kind == 4 || StatFlagTest(13)) {
    distance = tracking = profileUse = false;
  } else if (p.profile == -1) {
    profileUse = false;
  }
  SndGeometry g;
  if (position) {
    g = SndListenerGeometry(position);
    // With late direction the pans stay as the record gives them, -1 becoming 64 below, and
    // tracking stays on so that SndActiveUpdate can set the pan later. Otherwise a negative pan is
    // computed from the angle and a fixed one turns tracking off.
    if (!(p.lateDirection & SND_PARAM_LATE_DIRECTION)) {
      if (p.pan < 0) {
        pan = SndPanFromAngle(g.angle);
      } else {
        tracking = false;
      }
      if (p.pan2 < 0) {
        pan2 = SndRearFromAngle(g.angle);
      } else {
        tracking = false;
      }
    }
  } else {
    distance = profileUse = tracking = false;
  }
  const bool mode2 = SndSoundMode() == 2;
  const uint8_t* profile = profileUse && p.profile >= 0 ? SndStbProfile(p.profile) : nullptr;
  uint8_t curves[4] = {0xff, 0xff, 0xff, 0xff};
  // Bytes 1 and 0 of the profile are the curves for volume and volume2; the pitch curve is byte 3
  // in sound mode 2 and byte 2 otherwise.
  if (profile) {
    volume = SndDistanceVolume(volume, profile[1], g.distance);
    volume2 = SndDistanceVolume(volume2, profile[0], g.distance);
    curves[0] = profile[0];
    curves[1] = profile[1];
    curves[2] = mode2 ? profile[3] : profile[2];
    curves[3] = mode2 ? profile[5] : profile[4];
    pitchOffset = SndDistancePitch(curves[2], g.distance);
  } else {
    distance = false;
  }
  // Comes after the curves, so a caller's volume replaces their result, and distance goes off to
  // keep later updates from overwriting it. Damping below can turn it on again.
  if (overrideVolume != 0) {
    volume = volume2 = overrideVolume;
    distance = false;
  }
  SndLineOfSightAtten(&volume, &volume2, position, p.blocked);
  SndAreaIsolation(&volume, &volume2, position, p.isolation);
  if (p.damping) {
    // Without a position only the area scaling can change, so SndActiveUpdate is told to recompute
    // nothing else.
    if (!position) dampingOnly = true;
    distance = true;
    SndAreaVolumeScale(&volume, &volume2, p.damping);
  }
  // One zero is enough to drop the request, even in the volume that would not be used. The
  // attenuations above leave a non-zero volume at 1 or more, so they do not cause it.
  if (volume == 0 || volume2 == 0) return 0;
  if (pan == -1) pan = 64;
  if (pan2 == -1) pan2 = 64;

  SndRequest request;
  FromRecord(request, p);
  request.volume = static_cast<int16_t>(mode2 && p.kind != 0 ? volume2 : volume);
  request.pan = static_cast<int16_t>(pan);
  request.category = static_cast<uint8_t>(category);
  request.pitch = Pitch(p, pitchOffset);
  const uint32_t handle = SndSePlay(request, category, p.subBank, subBank);
  // The second layer plays whether or not the first one did (a record may play nothing itself and
  // only start its layer); it is tracked only beside a first layer that plays.
  uint32_t linked = 0;
  if (p.linked & SND_PARAM_LINKED) {
    // The layer is the next record in the same category. It borrows the first sound's volume and
    // pitch, random part included, and takes its pan and play settings from its own record.
    if (const SndSeParam* next = SndParamRecord(category, static_cast<uint32_t>(index) + 1)) {
      SndRequest second;
      FromRecord(second, *next);
      second.category = static_cast<uint8_t>(category);
      second.volume = request.volume;
      second.pan = static_cast<int16_t>(next->pan == -1 ? 64 : next->pan);
      second.pitch = request.pitch;
      linked = SndSePlay(second, category, next->subBank, subBank);
    }
  }
  if (p.kind == 3 || p.kind == 5) tracking = distance = false;
  // Kinds 4 and 5 get an entry although their values are not recomputed, so that muting can find
  // them. If every entry is taken, the sound plays on untracked.
  if (handle && (tracking || distance || p.kind == 4 || p.kind == 5)) {
    for (SndActiveEntry& e : g_SndWork.room.active) {
      if (e.state) continue;
      e = SndActiveEntry{};
      e.state = SND_ACTIVE_USED | (p.kind == 4 || p.kind == 5 ? SND_ACTIVE_FROZEN : 0) |
                (p.lateDirection & SND_PARAM_LATE_DIRECTION ? SND_ACTIVE_LATE : 0);
      e.curve2 = curves[0];
      e.curve = curves[1];
      e.pitchCurve = curves[2];
      e.curve3 = curves[3];
      e.currentVolume = static_cast<uint8_t>(request.volume);
      e.dampingOnly = dampingOnly;
      e.distanceOn = distance;
      e.trackingOn = tracking;
      e.category = static_cast<uint16_t>(category);
      e.index = static_cast<uint16_t>(index);
      e.handle = handle;
      e.linked = linked;
      if (position) std::copy(position, position + 3, e.position);
      // The pointer itself is kept, so the caller's position must stay valid while the entry lasts
      // or until trackedFlags says the object is gone, and trackedFlags must stay readable
      // throughout. Without trackedFlags the position is read for as long as the sound is tracked.
      // A null follow leaves the sound at the copy made above.
      e.follow = (volumeAndFlags < 0 || trackedFlags) ? position : nullptr;
      e.trackedFlags = trackedFlags;
      break;
    }
  }
  return handle;
}

// In this and the next four calls volume must fit the low byte and flags the bits above it, since
// the two are joined by an or.
uint32_t SndSeRequestSystem(int index, const float* position, int volume, int32_t flags, const uint32_t* tracked) {
  return SndSeRequest(SND_CAT_SYSTEM, index, position, 0, volume | flags, tracked);
}
uint32_t SndSeRequestPlayer(int index, const float* position, int volume, int32_t flags, const uint32_t* tracked) {
  return SndSeRequest(SND_CAT_PLAYER, index, position, 0, volume | flags, tracked);
}
uint32_t SndSeRequestRoom(int index, const float* position, int volume, int32_t flags, const uint32_t* tracked) {
  return SndSeRequest(SND_CAT_ROOM, index, position, 0, volume | flags, tracked);
}
uint32_t SndSeRequestFoot(int index, const float* position, int volume, int32_t flags) {
  return SndSeRequest(SND_CAT_FOOT, index, position, 0, volume | flags, nullptr);
}
uint32_t SndSeRequestEnemy(int index, const float* position, int enemyId, int volume, int32_t flags,
                           const uint32_t* tracked) {
  return SndSeRequest(SND_CAT_ENEMY, index, position, enemyId, volume | flags, tracked);
}

void SndSysPlay(int index) { SndSeRequestSystem(index, nullptr, 0, 0, nullptr); }

int SndSeStop(uint32_t handle) {
  if (SndObject* o = SndHandleToObject(handle)) o->Stop();
  // A linked layer is known only through its entry, so it is stopped from there. The entry itself
  // is left for SndActiveUpdate to free.
  for (const SndActiveEntry& e : g_SndWork.room.active)
    if (e.state && e.handle == handle && e.linked) {
      if (SndObject* l = SndHandleToObject(e.linked)) l->Stop();
    }
  return 1;
}

// The result is 1 when the sound is silent or has no object, and 0 while it plays.
int SndSeIsPlaying(uint32_t handle) {
  SndObject* o = SndHandleToObject(handle);
  return !o || !o->IsPlaying() ? 1 : 0;
}

int SndSeIsLooping(uint32_t handle) {
  SndObject* o = SndHandleToObject(handle);
  return o && (o->Loops() || o->Streamed()) ? 1 : 0;
}

int SndSeSetVolumePitch(uint32_t handle, int value) {
  if (SndObject* o = SndHandleToObject(handle)) {
    o->SetVolume(110);
    // A value of 200 is neutral and gives 0 cents; 300 raises the sound by 100.
    o->SndObjSetPitch(value - 200);
  }
  return 1;
}

// Callers mark fields with SND_APPLY bits, which are turned into the SND_REQ bits that Apply
// tests. The object is cleared so that the handle decides the target.
void SndApplyToHandle(uint32_t handle, const SndRequest& request) {
  SndRequest r = request;
  r.handle = handle;
  r.object = nullptr;
  uint32_t flags = 0;
  if (request.flags & SND_APPLY_VOLUME) flags |= SND_REQ_VOLUME;
  if (request.flags & SND_APPLY_PAN) flags |= SND_REQ_PAN;
  if (request.flags & SND_APPLY_PITCH) flags |= SND_REQ_PITCH;
  r.flags = flags;
  SndApplyRequest(r);
}

void SndApplyRequest(const SndRequest& request) {
  Apply(request.object ? request.object : SndHandleToObject(request.handle), request);
}

void SndStopGameSe() {
  // Enemy sounds are spared while flag 47 is set and a partner exists with no health left.
  const bool spareEnemies = StatFlagTest(47) && SndEnemyPortGet().PartnerExists() && g_SystemWork->game.partnerHp <= 0;
  SndStopCategory(SND_CAT_WEAPON);
  for (int c = SND_CAT_FOOT; c < SND_CATEGORIES; ++c)
    if (!(spareEnemies && c >= SND_CAT_ENEMY)) SndStopCategory(c);
}

void SndSeMuteAll(int on) {
  for (const SndActiveEntry& e : g_SndWork.room.active) {
    if (!e.state) continue;
    SndRequest r;
    r.flags = SND_REQ_VOLUME | SND_REQ_PITCH;
    if (on) {
      r.volume = 0;
      r.pitch = -32768;
    } else {
      // Restoring uses the last volume stored in the entry and the record's lowest pitch; sounds
      // without an entry are not touched either way.
      const SndSeParam* p = SndParamRecord(e.category, e.index);
      r.volume = e.currentVolume;
      r.pitch = static_cast<int16_t>(p ? SndParamPitchMin(*p) : 0);
    }
    for (uint32_t h : {e.handle, e.linked}) {
      if (!h) continue;
      r.handle = h;
      SndApplyRequest(r);
    }
  }
}

void SndSeMuteSwitch(int on) { SndSeMuteAll(on); }
void SndSeMute() { SndSeMuteAll(1); }
void SndSeUnmute() { SndSeMuteAll(0); }

void SndActiveUpdate() {
  const uint32_t frame = g_SystemWork->game.frameCounter;
  const bool mode2 = SndSoundMode() == 2;
  for (int k = 0; k < SND_ACTIVE_ENTRIES; ++k) {
    // An entry is visited every second frame, even ones on even frames, which spreads the work
    // over two frames.
    if ((frame & 1u) != (static_cast<uint32_t>(k) & 1u)) continue;
    SndActiveEntry& e = g_SndWork.room.active[k];
    if (!e.state) continue;
    bool playing = true;
    // While the countdown runs, no entry is tested for having ended. Afterwards it is held at 0,
    // and an entry is tested once in 8 frames: entry 3 on frames 3, 11 and 19.
    if (--g_SndWork.countdown < 0) {
      g_SndWork.countdown = 0;
      if (((frame ^ static_cast<uint32_t>(k)) & 7u) == 0) {
        SndObject* o = SndHandleToObject(e.handle);
        playing = o && o->IsPlaying();
      }
    }
    if (!playing) {
      if (e.linked) SndSeStop(e.linked);
      // Clearing the entry is what lets SndSePlay give the handle out again.
      e = SndActiveEntry{};
      continue;
    }
    if (e.state & SND_ACTIVE_FROZEN) continue;
    if (e.follow && Alive(e.trackedFlags)) std::copy(e.follow, e.follow + 3, e.position);
    const SndGeometry g = SndListenerGeometry(e.position);
    const SndSeParam* p = SndParamRecord(e.category, e.index);
    if (!p) continue;
    // Each pass starts from the record's volumes, so the attenuations do not build up from one
    // pass to the next.
    int volume = p->volume, volume2 = p->volume2, pitchOffset = 0;
    if (e.dampingOnly) {
      SndAreaVolumeScale(&volume, &volume2, p->damping);
    } else if (e.distanceOn) {
      volume = SndDistanceVolume(volume, e.curve, g.distance);
      volume2 = SndDistanceVolume(volume2, e.curve2, g.distance);
      SndLineOfSightAtten(&volume, &volume2, e.position, p->blocked);
      SndAreaIsolation(&volume, &volume2, e.position, p->isolation);
      SndAreaVolumeScale(&volume, &volume2, p->damping);
      pitchOffset = SndDistancePitch(e.pitchCurve, g.distance);
    }
    SndRequest r;
    if (e.dampingOnly || e.distanceOn) {
      r.flags |= SND_REQ_VOLUME;
      r.volume = static_cast<int16_t>(mode2 && p->kind != 0 ? volume2 : volume);
      e.currentVolume = static_cast<uint8_t>(std::clamp<int>(r.volume, 0, 255));
    }
    // With no offset the pitch is left alone, which keeps the random pitch drawn at the start; an
    // offset is added to the record's lowest pitch instead.
    if (pitchOffset != 0) {
      r.flags |= SND_REQ_PITCH;
      r.pitch = static_cast<int16_t>(static_cast<uint16_t>(SndParamPitchMin(*p) + pitchOffset));
    }
    if (e.trackingOn) {
      r.flags |= SND_REQ_PAN;
      r.pan = static_cast<int16_t>(p->pan < 0 ? SndPanFromAngle(g.angle) : p->pan);
    }
    if (!r.flags) continue;
    for (uint32_t h : {e.handle, e.linked}) {
      if (!h) continue;
      r.handle = h;
      SndApplyRequest(r);
    }
  }
}

void SndFrameFlush() {
  // The object is looked up again by handle, so a request whose object has gone since it was
  // queued is skipped.
  for (const SndRequest& r : g_queue)
    if (SndObject* o = SndHandleToObject(r.handle)) o->Play();
  g_queue.clear();
  BgmFlush();
  SndAmbienceFlush();
}

void SndFrameUpdate() {
  if (StatFlagTest(3)) return;
  // While an event is open the tracked sounds and emitters are not updated, but the ambience
  // fades, the music's release and the ageing of enemy requests go on.
  if (!SndEventOpen()) {
    SndActiveUpdate();
    SndRoomPortGet().SndEmitterUpdate();
  }
  SndAmbienceFadeStep(static_cast<int>(g_SystemWork->game.frameCounter & 1u));
  BgmReleaseFinished();
  for (SndEnemyRequest& r : g_SndWork.room.enemyRequests) {
    if (!r.used) continue;
    // An entry with 1 frame left is freed in this same pass, after which EnemyBankResolve accepts
    // that sound from that id again.
    if (r.framesToLive > 0) --r.framesToLive;
    if (r.framesToLive == 0) r = SndEnemyRequest{};
  }
  if (!StatFlagTest(11) && !StatFlagTest(13) && !StatFlagTest(116) && g_SndWork.room.roomSoundLoaded)
    SndAreaControl();
}

void SndExclusiveClear() { g_exclusive.clear(); }

// The key is a handle masked as in SndSePlay; 0 means that no looping sound is registered under
// it.
uint32_t SndExclusiveHandle(uint32_t key) {
  auto it = g_exclusive.find(key);
  return it == g_exclusive.end() ? 0 : it->second.handle;
}

size_t SndQueuedRequests() { return g_queue.size(); }
void SndRequestQueueClear() { g_queue.clear(); }
