// Room 0x111, under the storm: rain on the player, lightning with extra flashes by the effect mode,
// three toppling objects with their zones, two vault panels broken, set object 30 hidden while camera
// 13 or 14 is in use, and three characters that come once each while few enemies are left.
#include "prog/effect/data/eff_mode.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/toppler/em_toppler.h"
#include "prog/objem/vault/em_vault_panel.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/room/st1/st1_script.h"
#include "prog/runtime/draw/floor_sound.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// Keeps a storm going and brings in enemies as the room empties. R111Init sets the zones and the
// rain, then starts two endless tasks: one for lightning, one that watches global flags and the
// enemy count. R111Frame separately ties set object 30 to the camera. Room flags record which
// characters have come, and global flag 0 records whether the object is hidden.
enum : uint32_t { kFlagFirst = 0, kFlagSecond = 1, kFlagNoMore = 2, kFlagThird = 3 };
enum : uint32_t { kGlobalCamera = 0, kGlobalSpawns = 64, kGlobalThird = 65 };
enum : uint32_t { kStatusRain = 53, kStatusStorm = 38 };
enum : int { kFirstEnemyType = 16, kLastEnemyType = 32, kFewEnemies = 5, kHiddenObject = 30 };
enum : uint32_t { kRainEffectId = 0x800, kFlashId = 1 };

// The room's work block, never read.
struct R111Work {
  uint8_t unused[28];
};
// The contents go unread, but the pointer matters: R111Frame does nothing while it is null.
R111Work* g_work = nullptr;

void Spawn(int entry) {
  RoomTrace("EmSpawnSetEntry %d", entry);
  EmSpawnSetEntry(entry, 1);
}

void Zone(int instance, float a, float b, float c, float d, const Vec4* moveTo = nullptr) {
  EnemyBase* t = nullptr;
  // A toppler that cannot be found is skipped. One with a new position is moved before its zone is
  // set.
  if (!EtcGetToppler(instance, &t)) return;
  if (moveTo) ModelSetPos(t, moveTo);
  EmTopplerSetZone(t, a, b, c, d);
}

// After a frame, a flash every countdown of St1LightningFrames.
void LightningTask(uint32_t) {
  EvtWait(1);
  for (;;) {
    EvtWait(St1LightningFrames());
    RoomEffect(nullptr, 1, StatFlagTest(kStatusStorm) ? 16 : 2, kFlashId, 0);
    // Modes 0 to 5 map to effects 4, 6, 8, 10, 12 and 14, on top of the main flash; mode 3, for
    // example, adds effect 10.
    for (int k = 0; k < 6; ++k)
      if (EffModeTest(k)) RoomEffect(nullptr, 1, 4 + 2 * k, 0, 0);
    RoomSound(29);
  }
}

void SpawnTask(uint32_t) {
  EvtWait(2);
  for (;; EvtWait(1)) {
    const int alive = SceCountEnemies(kFirstEnemyType, kLastEnemyType);
    // Independent of kFlagNoMore, so the third character can still come after the other two are
    // done.
    if (!RoomFlagIs(kFlagThird) && FlagArrayTest(kGlobalThird) && alive < kFewEnemies) {
      RoomFlagOn(kFlagThird);
      Spawn(167);
    }
    if (RoomFlagIs(kFlagNoMore)) continue;
    // Counts afresh, since the spawn above may have changed the number. Four living enemies let a
    // character in, five hold it back.
    if (!FlagArrayTest(kGlobalSpawns) || SceCountEnemies(kFirstEnemyType, kLastEnemyType) >= kFewEnemies) continue;
    // One step per pass: the first pass that gets here brings entry 161, a later one entry 166 and
    // closes the sequence with kFlagNoMore. Each flag is set before its spawn, so no entry is
    // asked for twice.
    if (RoomFlagIs(kFlagFirst)) {
      if (!RoomFlagIs(kFlagSecond)) {
        RoomFlagOn(kFlagSecond);
        RoomFlagOn(kFlagNoMore);
        Spawn(166);
      }
    } else {
      RoomFlagOn(kFlagFirst);
      Spawn(161);
    }
  }
}

}  // namespace

void R111Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  Zone(13, 0.0f, 1000.0f, 0.0f, 2000.0f);
  Zone(15, 2000.0f, 2000.0f, 0.0f, 2600.0f);
  const Vec4 moved{6656.0f, 902.0f, 8925.0f, 1.0f};
  Zone(17, 2000.0f, 800.0f, 0.0f, 4400.0f, &moved);
  ST1_START(LightningTask);
  RoomEffect(g_PlayerUnit, 1, 0, kRainEffectId, 0, g_PlayerUnit);
  RoomEffect(g_PlayerUnit, 3, 1, kRainEffectId, 0, g_PlayerUnit);
  StatFlagSet(kStatusRain);
  for (int n : {0, 19}) {
    EnemyBase* panel = nullptr;
    if (EtcGetVaultPanel(n, &panel)) ROOM_CALL(EmVaultPanelDestroy, panel);
  }
  RoomFseGroupDefaults(0, 0, 3);
  ST1_START(SpawnTask);
}

void R111Frame() {
  if (!g_work) return;
  const int camera = CamGetCurrentId();
  if (camera == 13 || camera == 14) {
    // The global flag makes this act on a change of camera: the object is hidden once on entering
    // 13 or 14 and shown once on leaving, and a cut between the two does nothing.
    if (!FlagArrayTest(kGlobalCamera)) {
      RoomGlobalOn(kGlobalCamera);
      RoomSetObjShow(kHiddenObject, false);
    }
  } else if (FlagArrayTest(kGlobalCamera)) {
    RoomGlobalOff(kGlobalCamera);
    RoomSetObjShow(kHiddenObject, true);
  }
}
