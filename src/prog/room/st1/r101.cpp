// Room 0x101, the first siege: after the entrance scene (r101s00, area 7) the room waits for the first
// enemy near the player, then brings the common family in wave by wave from its placements until
// enough are defeated (15, or 18 in the second phase that r101s21 opens on area 8) or a frame limit
// runs out; r101s30 closes the siege and the room stays quiet for good (room flag 7). A barrage of
// thrown parts falls on whoever lingers in area 24, doors, topplers and vault panels follow the siege.
#include "prog/effect/fade/fade.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/ss_comm_call.h"
#include "prog/menu/subscreen/ss_system.h"
#include "prog/object/device/obj_device.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/object/model/obj_flying_model.h"
#include "prog/objem/door/em_door.h"
#include "prog/objem/toppler/em_toppler.h"
#include "prog/objem/vault/em_vault_panel.h"
#include "prog/player/base/player_base.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/room/st1/st1_script.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/areas/area_shape.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// Room flags.
enum : uint32_t {
  // WaveA sets one of these two by the player's position, and WaveB reads flag 0 to pick the
  // opposite side's placements.
  kFlagSideA = 0,
  kFlagSideB = 1,
  kFlagWaveB = 2,
  // SiegeTask turns a wave's flag on before it starts the wave's task, so its next pass can't
  // start the same wave again.
  kFlagWaveA = 3,
  kFlagScene00 = 5,
  kFlagSiege = 6,
  kFlagSiegeOver = 7,
  kFlagPhase2 = 8,
  kFlagRearmed = 9,
  kFlagCall2 = 10,
  kFlagArea15 = 11,
  kFlagEntry27 = 12,
  kFlagEntry26 = 13,
  // Comes on in WaveEnd, once the first wave is released and counted; until then SiegeTask holds
  // back the second wave.
  kFlagWaveAShown = 15,
};
// Progress, door-unlock, global, status and system flags.
enum : uint32_t { kProgressRearm = 10, kProgressCall12 = 18, kProgressSiege = 36, kProgressArea32 = 90 };
enum : uint32_t { kLockArea25 = 2, kLockArea1 = 6, kLockSiegeA = 30, kLockSiegeB = 34 };
enum : uint32_t { kGlobalQuiet = 2, kGlobalIdle = 3, kGlobalCamera = 4, kGlobalReinforce = 64 };
enum : uint32_t { kStatusFrozen = 19, kStatusRoom = 83, kStatusScene = 115 };
// Game flags 3 (the player frozen) and 23, set around the entrance's camera show.
constexpr uint32_t kGameFlagShow = 0x80000000u >> 23;
enum : int { kFirstCommon = 0x10, kLastCommon = 0x20 };
constexpr uint32_t kPlaceFlagAlert = 0x80000000u;
enum : uint8_t { kModule26 = 0x26, kModule15 = 0x15, kAlertId = 0x28 };
enum : int { kItemKey = 59, kSetObjCamera = 30 };
constexpr uint64_t kPadSkipShow = PADW_CANCEL;
// A change of phase does not restart the frame count, so the second limit gives a running siege
// 1800 more frames in total, not a fresh 13500.
constexpr int kKillTarget = 15, kKillTarget2 = 18, kFrameLimit = 11700, kFrameLimit2 = 13500;

// The room's work block: the brought-in counter (signed 8 bits: the siege's count wraps as it did),
// the three devices of the second phase and the ten handles of the first wave.
struct R101Work {
  // Counts enemies brought in, not defeated ones. The defeated are this less the living: 20
  // brought in with 5 alive gives 15.
  int8_t counter;
  // R101Init fills these only while the second phase has not begun. Device() resolves them at each
  // use, and its callers test the result for null.
  RoomUnitRef devices[3];
  // Slots 0 to 4 belong to side A and 5 to 9 to side B; WaveA fills one half and WaveEnd releases
  // the same half by its side number.
  ActorHandle handles[10];
  MotionData cameraPath;  // the entrance's camera move (block 33)
};
R101Work* g_work = nullptr;

// Every group brought in has to pass through here or through Area8Event's own sum, or SiegeDone
// would work with too few. The narrowing wraps, so 127 plus 5 becomes -124.
void Count(int n) { g_work->counter = static_cast<int8_t>(g_work->counter + n); }
int LiveCommon() { return SceCountEnemies(kFirstCommon, kLastCommon); }

// A missing toppler is reported and gives null, which callers test so that the rest of their
// set-up still runs.
EnemyBase* Toppler(int n) {
  EnemyBase* t = nullptr;
  if (!EtcGetToppler(n, &t)) {
    RoomFault("no toppler %d", n);
    return nullptr;
  }
  return t;
}
ObjDevice* Device(int i) { return RoomUnit<ObjDevice>(g_work->devices[i]); }
EnemyBase* Panel(int n) {
  EnemyBase* p = nullptr;
  if (EtcGetVaultPanel(n, &p)) return p;
  RoomFault("no vault panel %d", n);
  return nullptr;
}
void PanelEnable(int n, int on) {
  if (EnemyBase* p = Panel(n)) ROOM_CALL(EmVaultPanelEnable, p, on);
}
// Takes back the bit that R101Init puts on toppler 15; a null unit is ignored.
void ClearAlertBit(EnemyBase* unit) {
  if (unit) unit->placeFlags &= ~kPlaceFlagAlert;
}

// ---- The siege ---------------------------------------------------------------------------------------

void SiegeTask(uint32_t);
void ClearAlert(uint32_t);
void Area0Event(uint32_t);
void Area2Event(uint32_t);
void WaveA(uint32_t);
void WaveB(uint32_t);
void SiegeEndEvent(uint32_t);

// Both callers, WaitNear and Area8Event, test the siege flag first, because a second run would
// start a second SiegeTask and count the living twice.
void SiegeStart() {
  // Comes on before anything else here since AmbientTask stops on it and WaitNear and Area8Event
  // use it to see that the siege has begun.
  RoomFlagOn(kFlagSiege);
  RoomProgressOn(kProgressSiege);
  // These two unlock flags stay off for the length of the siege; SiegeTask and SiegeEndEvent turn
  // them on again.
  RoomDoorUnlockOff(kLockSiegeA);
  RoomDoorUnlockOff(kLockSiegeB);
  // Area 7 carries EntryEvent, so the entrance show can't be triggered once fighting has begun.
  AreaEnable(7, 0);
  RoomAreaSet(0, Area0Event);
  RoomAreaSet(2, Area2Event);
  St1FightMusicOn();
  ST1_START(SiegeTask);
  ST1_START(ClearAlert);
}

// The siege ends on whichever comes first: enough defeated, too many frames, or the skip key. With
// 19 brought in and 4 alive, 15 are defeated, which ends the first phase but leaves the second 3
// short.
bool SiegeDone(int frames) {
  const bool phase2 = RoomFlagIs(kFlagPhase2);
  const int defeated = g_work->counter - LiveCommon();
  if (defeated >= (phase2 ? kKillTarget2 : kKillTarget)) return true;
  // The limit has to be passed, not just reached: at 11700 frames the first phase still runs, at
  // 11701 it ends.
  if (frames > (phase2 ? kFrameLimit2 : kFrameLimit)) return true;
  return SceSkipKeyHeld(0) != 0;
}

// Polls once a frame, starts each wave when few enemies are left, and hands over to SiegeEndEvent
// when SiegeDone is true. R101Init starts it again when the room is entered in mid-siege, with the
// frame count back at 0.
void SiegeTask(uint32_t) {
  EvtWait(10);
  // With the counter at 0, adding the enemies already alive makes the defeated count start at 0: 6
  // alive gives 6 less 6.
  Count(LiveCommon());
  RoomTrace("SiegeCounter %d", g_work->counter);
  int frames = 0;
  for (;;) {
    EvtWait(1);
    // While this global flag is on, neither waves, end test nor frame count move.
    if (FlagArrayTest(kGlobalIdle)) continue;
    if (!RoomFlagIs(kFlagWaveA) && LiveCommon() <= 4) {
      RoomFlagOn(kFlagWaveA);
      ST1_START(WaveA);
      // Skipping the rest of this pass puts the end test off by a frame whenever a wave has just
      // been started.
      continue;
    }
    // Testing the shown flag keeps the second wave from starting while WaveA still waits for the
    // player or shows its enemies, a time when the living are also 4 or fewer.
    if (RoomFlagIs(kFlagWaveAShown) && !RoomFlagIs(kFlagWaveB) && LiveCommon() <= 4) {
      RoomFlagOn(kFlagWaveB);
      ST1_START(WaveB);
      continue;
    }
    // If the siege was closed elsewhere, this task leaves without starting a second SiegeEndEvent.
    if (RoomFlagIs(kFlagSiegeOver)) return EvtTaskEnd();
    if (SiegeDone(frames)) break;
    // Time spent under this status flag does not count towards the limit.
    if (!StatFlagTest(kStatusFrozen)) ++frames;
  }
  RoomTrace("SiegeEnd %d after %d", g_work->counter - LiveCommon(), frames);
  // Set here and not left to the event alone, so the barrage, the door task and a waiting WaveA
  // see the end at once.
  RoomFlagOn(kFlagSiegeOver);
  GameProgressFlagClear(kProgressSiege);
  RoomDoorUnlockOn(kLockSiegeA);
  RoomDoorUnlockOn(kLockSiegeB);
  ST1_START(SiegeEndEvent);
  RoomGlobalOn(kGlobalIdle);
  EvtTaskEnd();
}

// Runs either from WaveA's last line or as the handler of a skipped camera show, so everything the
// show must undo is done here: camera, paused enemies and event lock.
void WaveEnd(uint32_t side) {
  CamReturnToArea(0);
  // Side 0 releases handles 0 to 4, side 1 handles 5 to 9, matching the slots WaveA filled.
  const int first = side ? 5 : 0;
  for (int i = first; i < first + 5; ++i) ActorSetPauseRun(&g_work->handles[i], 0);
  Count(5);
  RoomFlagOn(kFlagWaveAShown);
  SceEventUnlock(0);
  EvtTaskEnd();
}

// Picks the side by the player's position, waits until the player is idle, then binds five paused
// enemies and shows them with a fixed camera before WaveEnd lets them go.
void WaveA(uint32_t) {
  RoomFlagOn(kFlagWaveA);
  // The border is x = -3300: a player at -3000 gets side A, one at -4000 side B. Without a player
  // unit it is side B.
  const bool sideA = g_PlayerUnit && g_PlayerUnit->position.x > -3300.0f;
  RoomFlagOn(sideA ? kFlagSideA : kFlagSideB);
  while (!PlIsIdleState(static_cast<EnemyBase*>(g_PlayerUnit))) {
    // The siege may run out while the player is busy; leaving here keeps new enemies and a camera
    // cut out of the ending.
    if (RoomFlagIs(kFlagSiegeOver)) return EvtTaskEnd();
    EvtWait(1);
  }
  // Tested once more because the loop is passed without a look at this flag when the player is
  // already idle.
  if (RoomFlagIs(kFlagSiegeOver)) return EvtTaskEnd();
  SceEventLock(1);
  // Side A takes placements 40 to 44 into slots 0 to 4, side B placements 46 to 50 into slots 5 to
  // 9.
  const int first = sideA ? 0 : 5, firstEntry = sideA ? 40 : 46;
  ROOM_CALL(BgmPlay, 1, sideA ? 62 : 59, BGM_RESUME, 0, 0);
  for (int i = 0; i < 5; ++i) {
    ActorHandle* h = &g_work->handles[first + i];
    RoomTrace("ActorBindEnemy %d", firstEntry + i);
    // Only a handle that was bound is paused; the enemies stand still until WaveEnd.
    if (ActorBindEnemy(h, firstEntry + i, -1, 1, 1, 1)) ActorSetPauseRun(h, 1);
  }
  RoomCamera(sideA ? 5 : 4);
  const uint32_t side = sideA ? 0 : 1;
  // Gives the skip the same function and side as the normal end, so both ways leave the room in
  // the same state.
  EvtSetSkip(1, WaveEnd, side, -1, 1);
  RoomCameraWait();
  // Must come before the direct call, or a late skip could run WaveEnd again and count the five a
  // second time.
  RoomSkipDisarm();
  WaveEnd(side);
}

// Brings five more without a camera show, normally from placements 54 to 58.
void WaveB(uint32_t) {
  RoomFlagOn(kFlagWaveB);
  int first = 54;
  // In area 26 or 23 the wave uses the side that WaveA left unused: after side A (40 to 44) it is
  // 46 to 50, after side B it is 40 to 44.
  if (AreaIsTouched(26) || AreaIsTouched(23)) first = RoomFlagIs(kFlagSideA) ? 46 : 40;
  for (int k = 0; k < 5; ++k) St1BringIn(first + k);
  Count(5);
  EvtTaskEnd();
}

// Visits the whole live list of the enemy pool and clears the bit on units of id 0x28, which lies
// outside the 0x10 to 0x20 range that LiveCommon counts.
void ClearAlert(uint32_t) {
  EvtWait(1);
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    auto* u = static_cast<EnemyBase*>(o);
    if (u->id == kAlertId) ClearAlertBit(u);
  }
  EvtTaskEnd();
}

// Used only after the siege, by way of WaitNear(1). With no common enemy alive the music goes off
// again without a wait.
void MusicTask(uint32_t) {
  St1FightMusicOn();
  while (LiveCommon() > 0) EvtWait(1);
  St1FightMusicOff();
  EvtTaskEnd();
}

// Argument 0: the siege starts at the first enemy near; 1 (after it): the music plays while any lives.
void WaitNear(uint32_t after) {
  while (!ActorNearestToPlayer(nullptr)) EvtWait(1);
  // The siege flag is read after the wait, not before it, since Area8Event may have started the
  // siege in the meantime.
  if (after)
    ST1_START(MusicTask);
  else if (!RoomFlagIs(kFlagSiege))
    SiegeStart();
  EvtTaskEnd();
}

// A refused visit changes nothing, so the area stays armed and can succeed later, once 6 or fewer
// are alive in the first phase.
void Area15Event(uint32_t) {
  if (!RoomFlagIs(kFlagSiege) || RoomFlagIs(kFlagSiegeOver) || RoomFlagIs(kFlagPhase2) || LiveCommon() > 6)
    return EvtTaskEnd();
  // Keeps R101Init from arming the area again on a later visit; disabling the area does the same
  // for this one.
  RoomFlagOn(kFlagArea15);
  AreaEnable(15, 0);
  St1BringIn({34, 35, 36});
  Count(3);
  EvtTaskEnd();
}

// ---- The second phase and the end --------------------------------------------------------------------

void Area8Event(uint32_t) {
  // The area can still fire between the end of the siege and the moment SiegeEndEvent disables it.
  if (RoomFlagIs(kFlagSiegeOver)) return EvtTaskEnd();
  // From here on SiegeDone uses the higher targets, DoorTask leaves its loop and Area15Event
  // refuses to run.
  RoomFlagOn(kFlagPhase2);
  // Both numbers must be taken before the enemies are removed, as they hold the defeated count
  // that is restored after the scene.
  const int liveBefore = LiveCommon(), counterBefore = g_work->counter;
  AreaEnable(8, 0);
  SceEventLock(0);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  St1FightMusicOff();
  if (EnemyBase* t = Toppler(15)) {
    RoomPauseRun(t, 0);
    const Vec4 at{7201.0f, t->position.y, -7280.0f, 1.0f};
    // Only x and z are replaced; height and rotation are the toppler's own, copied first so that
    // the setters don't read from the unit they change.
    const Vec4 turn = t->rotation;
    ModelSetPos(t, &at);
    ModelSetRot(t, &turn);
    ClearAlertBit(t);
  }
  ROOM_CALL(SceRemoveEnemies, kFirstCommon, kLastCommon);
  EvtWait(2);
  RoomPlayScene("event/evd/r101s21.evd", 0);
  EvtPlacePlayer(2764.5701f, 0.0052f, -8911.4199f, -3.0555f);
  SysFlagClear(ROOM_SYS_FLAG_SCENE);
  // Each handle is local and given up as soon as it is bound, so nothing in this task steers these
  // two afterwards, and they are not added by hand to the counter.
  for (int entry : {52, 79}) {
    ActorHandle h{};
    RoomTrace("ActorBindEnemyEx %d", entry);
    if (ActorBindEnemyEx(&h, entry, -1, 0)) ActorRelease(&h);
  }
  St1BringIn({60, 61, 63, 64, 65, 66, 67, 69, 70});
  // Enemies removed for the scene must not count as defeated. With 16 brought in and 5 alive, 11
  // were defeated; if 9 now live, the counter becomes 20, and 20 less 9 is again 11.
  g_work->counter = static_cast<int8_t>(counterBefore - liveBefore + LiveCommon());
  if (EnemyBase* p = Panel(0)) ROOM_CALL(EmVaultPanelDestroy, p);
  PanelEnable(19, 1);
  for (int i = 0; i < 3; ++i)
    if (ObjDevice* d = Device(i)) ROOM_CALL(ObjDeviceShow, d);
  // Overrides the place given by EvtPlacePlayer after the scene, so these are the coordinates from
  // which play resumes.
  if (g_PlayerUnit) {
    const Vec4 at{2666.0f, 0.0f, -8495.0f, 1.0f};
    ModelSetPos(g_PlayerUnit, &at);
    const Vec4 turn{0.0f, -1.21f, 0.0f, 0.0f};
    ModelSetRot(g_PlayerUnit, &turn);
  }
  // The player can reach area 8 before any enemy came near, in which case WaitNear has not started
  // the siege.
  if (!RoomFlagIs(kFlagSiege)) SiegeStart();
  St1FightMusicOn();
  St1CameraOnPlayer();
  SceEventUnlock(0);
  EvtTaskEnd();
}

// The flag records that the call was made. If the room was left after the siege but before this
// point, R101Init makes it through Call2Task on the next visit.
void Call2() {
  RoomFlagOn(kFlagCall2);
  SsCommResetRandom(1);
  ROOM_CALL(SsCommCall, 2, 0, 0.0f, 0.0f, 0.0f, 0.0f);
}
void Call2Task(uint32_t) {
  Call2();
  EvtTaskEnd();
}

// Repeats the flags and unlocks that SiegeTask has set, then waits for the player, clears the
// enemies, plays the closing scene and puts the room into its quiet state.
void SiegeEndEvent(uint32_t) {
  RoomFlagOn(kFlagSiegeOver);
  GameProgressFlagClear(kProgressSiege);
  RoomDoorUnlockOn(kLockSiegeA);
  RoomDoorUnlockOn(kLockSiegeB);
  // Without a second phase, area 8 is still armed and toppler 15 still carries its bit; otherwise
  // Area8Event has dealt with both.
  if (!RoomFlagIs(kFlagPhase2)) {
    AreaEnable(8, 0);
    if (EnemyBase* t = Toppler(15)) ClearAlertBit(t);
  }
  EvtWait(60);
  while (!ScePlayerIsFree()) EvtWait(1);
  // Taken only after the player is free, and held until the scene is over and the player placed.
  SceEventLock(0);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  St1FightMusicOff();
  ROOM_CALL(SceRemoveEnemies, kFirstCommon, kLastCommon);
  EvtWait(2);
  RoomPlayScene("event/evd/r101s30.evd", 0);
  EvtPlacePlayer(98.1656f, 0.0018f, -1186.45f, -1.053f);
  StatFlagClear(kStatusScene);
  SysFlagClear(ROOM_SYS_FLAG_SCENE);
  RoomGlobalOn(kGlobalQuiet);
  SceEventUnlock(0);
  // SiegeStart gave areas 0 and 2 their sound and message, which apply only during the siege.
  AreaClearCallback(0);
  AreaClearCallback(2);
  PanelEnable(0, 1);
  PanelEnable(19, 1);
  // Covers all that the waves, Area15Event and the second phase bring in, so none of these
  // placements stays on after the siege. Rearm later turns six of them on again.
  St1EntriesEnable({20, 21, 22, 23, 24, 25, 28, 30, 31, 34, 35, 36, 40, 41, 42, 43, 44, 46, 47, 48, 49, 50,
                    54, 55, 56, 57, 58, 60, 61, 63, 64, 65, 66, 67, 69, 70},
                   0);
  if (RoomFlagIs(kFlagPhase2))
    for (int i = 0; i < 3; ++i)
      if (ObjDevice* d = Device(i); d && ObjDeviceGetState(d) == DEVICE_ANIMATING) ROOM_CALL(ObjDeviceStand, d);
  // Pairs with SiegeTask's last step, which turned this flag on when it started this event.
  RoomGlobalOff(kGlobalIdle);
  Call2();
  EvtTaskEnd();
}

// ---- The entrance, the barrage and the rest ------------------------------------------------------------

void EntryEvent(uint32_t) {
  // The scene plays once, but the camera show below runs each time the event does, as long as the
  // siege has not begun.
  if (!RoomFlagIs(kFlagScene00)) {
    RoomFlagOn(kFlagScene00);
    SceEventLock(0);
    RoomPlayScene("event/evd/r101s00.evd", 0);
    EvtPlacePlayer(-38485.8984f, 0.0f, 10296.5f, 0.8275f);
    SceEventUnlock(0);
  }
  auto* player = static_cast<EnemyBase*>(g_PlayerUnit);
  if (player) {
    const Vec4 at{-38027.0f, 141.0f, 11114.0f, 1.0f}, turn{0.0f, 1.72f, 0.0f, 0.0f};
    ModelSetPos(player, &at);
    ModelSetRot(player, &turn);
    // Runs for the length of the show, while the player can't move, and is cleared again before
    // control returns.
    EmHitSetTimer(&player->hitRecord, 0, 128);
  }
  SystemWorkRoom& room = g_SystemWork->room;
  room.gameFlags |= kGameFlagShow;
  uint32_t sound = RoomSoundOf(ROOM_SOUND_PLAYER, 2);
  const Vec4 eye = player ? Vec4{player->position.x, player->position.y + 1750.0f, player->position.z, 1.0f}
                          : Vec4{0.0f, 1750.0f, 0.0f, 1.0f};
  const Vec4 target{-3573.0f, 2400.0f, 2113.0f, 1.0f};
  // The path is bound on first use and kept in the work block; a set base means it is already
  // there. If binding fails, the camera call gets null with the same eye and target.
  const bool path = g_work->cameraPath.base || RoomMotionBind(&g_work->cameraPath, 33);
  ROOM_CALL(CamPlayPath, path ? &g_work->cameraPath : nullptr, &eye, &target);
  // Set after the camera has started and held through the wait below, which ends on the cancel
  // button or when an enemy is near. WaitNear polls that same nearness to start the siege.
  room.gameFlags |= GAME_FLAG_FREEZE_PLAYER;
  while (!(g_PadWork.TRG & kPadSkipShow) && !ActorNearestToPlayer(nullptr)) EvtWait(1);
  RoomSoundStop(&sound);
  if (player) EmHitClear(&player->hitRecord);
  ROOM_CALL(CamReturnToAreaClear);
  room.gameFlags &= ~(GAME_FLAG_FREEZE_PLAYER | kGameFlagShow);
  St1CameraOnPlayer();
  EvtTaskEnd();
}

// Sends one part from a fixed point to a random point inside area 21, so where it lands does not
// depend on the player's position.
void Throw() {
  const AreaRecord* area = AreaFind(21);
  if (!area) return RoomFault("no area 21");
  const AreaShape shape = AreaWorldShape(area);
  Vec4 to{};
  AreaShapeRandomPoint(&to, &shape);
  const Vec4 from{15307.0f, 2800.0f, -1931.0f, 1.0f};
  Vec4 velocity{};
  // The top of the arc lies 2000 above the higher end: from 2800 down to a floor at 0 it is 4800.
  // That keeps it above both ends whatever point was drawn.
  MathJumpVelocity(&velocity, &from, &to, (from.y > to.y ? from.y : to.y) + 2000.0f);
  uint32_t modelLength = 0, textureLength = 0;
  uint8_t* model = RoomDataBlock(31, &modelLength);
  uint8_t* texture = RoomDataBlock(32, &textureLength);
  // Both blocks are needed to build the part, so the throw is dropped if either is missing.
  if (!model || !texture) return RoomFault("body part blocks 31 and 32");
  const Vec4 still{};
  ModelObject* part = ROOM_CALL(ObjCreateFlyingModel, model, modelLength, texture, textureLength, &from, &still,
                                &velocity, 20.0f, 50.0f, 210, 5, OBJ_FLYING_PROP);
  if (!part) return;
  ObjFlyingModelSetParams(part, 1, 18, OBJ_FLYING_BURST, 1, 17, 0, 20, 0, 0);
  RoomEffect(part, 1, 16, 0, 0, part);
}

// Counts unbroken frames in area 24. The first throw comes at 600, then one at 750, 900 and so on;
// a single frame outside puts the count back to 0.
void BarrageTask(uint32_t) {
  for (int held = 0; !RoomFlagIs(kFlagSiegeOver); EvtWait(1)) {
    held = AreaIsTouched(24) ? held + 1 : 0;
    if (held >= 600 && held % 150 == 0) Throw();
  }
  EvtTaskEnd();
}

// Plays one of sounds 0 to 9 at a fixed place, again and again, until the siege starts.
void AmbientTask(uint32_t) {
  int last = -1;
  while (!RoomFlagIs(kFlagSiege)) {
    int n = static_cast<int>(MathRand()) % 10;
    // Avoids the same sound twice running by taking the next one, with 9 going round to 0.
    if (n == last) n = (n + 1) % 10;
    last = n;
    const Vec4 at{-5356.0f, 1000.0f, 3250.0f, 1.0f};
    RoomSound(n, &at);
    // The pause grows with the random value: 0 gives 75 frames, 255 gives 120.
    EvtWait(75 + (static_cast<int>(MathRand()) * 45) / 255);
  }
  EvtTaskEnd();
}

// Holds door 2 for the whole first phase by writing its opening every frame, then closes it and
// gives it 30 frames before the release.
void DoorTask(uint32_t) {
  EnemyBase* door = nullptr;
  if (!EtcGetDoor(2, &door)) {
    RoomFault("no door 2");
    return EvtTaskEnd();
  }
  RoomPauseRun(door, 0);
  while (!RoomFlagIs(kFlagPhase2) && !RoomFlagIs(kFlagSiegeOver)) {
    EmDoorSetOpen(door, 0);
    EvtWait(1);
  }
  EvtWait(1);
  ROOM_CALL(EmDoorClose, door);
  EvtWait(30);
  ROOM_CALL(EmDoorRelease, door);
  EvtTaskEnd();
}

void CallTask(uint32_t) {
  ROOM_CALL(SsCommCall, 12, 0, 0.0f, 0.0f, 0.0f, 0.0f);
  // Only a first playthrough gets the fade and the trigger of area 172; the snapshot is saved
  // either way.
  if (g_SystemWork->game.playthroughCount == 0) {
    ROOM_CALL(FadeSet, 1, 0, 0xff000000u, 0, 0.0f, 0);
    ROOM_CALL(AreaTrigger, 172);
  }
  EvtWait(1);
  RoomSnapshotSave();
  EvtTaskEnd();
}

void Area0Event(uint32_t) {
  RoomSound(38);
  RoomMessage(0, 0);
  EvtTaskEnd();
}
void Area2Event(uint32_t) {
  RoomSound(41);
  RoomMessage(0, 0);
  EvtTaskEnd();
}
void Area1Event(uint32_t) {
  RoomSound(39);
  RoomMessage(2, 0);
  EvtTaskEnd();
}
// Tells the prompt whether the item is carried. The unlocking itself is left to ItemUseTask, which
// waits for the item to be used.
void Area25Event(uint32_t) {
  St1UseItHere(1, 14, 40, ItemCount(kItemKey) > 0);
  EvtTaskEnd();
}
void ItemUseTask(uint32_t) {
  while (!ItemTakeUsed(kItemKey)) EvtWait(1);
  RoomSound(37);
  RoomMessage(20, 0);
  RoomDoorUnlockOn(kLockArea25);
  // Once unlocked, the area must no longer offer the prompt; on later visits the unlock flag keeps
  // R101Init from setting it.
  AreaClearCallback(25);
  EvtTaskEnd();
}
void Area32Event(uint32_t) {
  RoomProgressOn(kProgressArea32);
  ROOM_CALL(AreaTrigger, 32);
  EvtTaskEnd();
}

// Both handlers are empty: R101Init registers them by name, and no room state changes through
// them.
void Scene21(EventInstance*, uint32_t) {}
void Scene30(EventInstance*, uint32_t) {}

// After the siege with progress flag 10: six of the siege's entries and entries 72 to 74 back, once.
void Rearm() {
  RoomFlagOn(kFlagRearmed);
  const int list = EmSetListIndex(-1);
  for (int entry : {20, 21, 22, 23, 30, 31}) {
    EmSetEntrySetFlag(entry, 1);
    // The kill bit goes too, so that an enemy defeated during the siege can appear again. A
    // negative list index means there is no list to clear it in.
    if (list >= 0) EmSetKillBitClear(entry, list);
  }
  St1EntriesEnable({72, 73, 74}, 1);
  RoomTrace("Rearm");
}

}  // namespace

// Rebuilds the room from its flags on each entry, in one of three states: siege over, siege
// running, or not yet begun. What the flags mark as done is not set up again.
void R101Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  StatFlagSet(kStatusRoom);
  // The number brought in does not outlive a visit; SiegeTask builds it anew from the enemies
  // alive.
  g_work->counter = 0;
  if (!GameProgressFlagTest(kProgressCall12)) {
    RoomProgressOn(kProgressCall12);
    ST1_START(CallTask);
  }
  EvtRegisterFunc("evt_r101s21_func", Scene21);
  EvtRegisterFunc("evt_r101s30_func", Scene30);
  St1DoorBar(11, 26, 27);
  if (EnemyBase* t = Toppler(13)) EmTopplerSetZone(t, 0.0f, 1000.0f, 0.0f, 2000.0f);
  if (EnemyBase* t = Toppler(15)) {
    EmTopplerSetZone(t, 2000.0f, 2000.0f, 0.0f, 2600.0f);
    if (!RoomFlagIs(kFlagSiegeOver)) t->placeFlags |= kPlaceFlagAlert;
  }
  if (EnemyBase* t = Toppler(17)) {
    const Vec4 at{6656.0f, 902.0f, 8925.0f, 1.0f};
    ModelSetPos(t, &at);
    EmTopplerSetZone(t, 2000.0f, 800.0f, 0.0f, 4400.0f);
  }
  // The devices, numbers 5 to 7, stay hidden until Area8Event shows them. One that is not found
  // leaves its slot unset and the others still work.
  if (!RoomFlagIs(kFlagPhase2))
    for (int i = 0; i < 3; ++i) {
      ObjDevice* d = nullptr;
      if (!EtcGetDevice(5 + i, &d)) continue;
      RoomUnitSet(&g_work->devices[i], d);
      ROOM_CALL(ObjDeviceHide, d);
    }
  const Vec4 hum{-2880.0f, 1550.0f, 2810.0f, 1.0f};
  RoomSound(88, &hum);
  RoomAreaSet(32, Area32Event);
  if (RoomFlagIs(kFlagSiegeOver)) {
    ST1_START(ClearAlert);
    if (!RoomFlagIs(kFlagCall2)) ST1_START(Call2Task);
    if (GameProgressFlagTest(kProgressRearm)) {
      // Rearm runs once, but the music watch below starts on every visit with this progress.
      if (!RoomFlagIs(kFlagRearmed)) Rearm();
      ST1_START(WaitNear, 1);
    }
  } else {
    if (!RoomFlagIs(kFlagArea15)) RoomAreaSet(15, Area15Event);
    // SiegeStart won't run again for a siege already begun, so its task and its two area events
    // are restored here.
    if (RoomFlagIs(kFlagSiege)) {
      ST1_START(SiegeTask);
      RoomAreaSet(0, Area0Event);
      RoomAreaSet(2, Area2Event);
    } else {
      ST1_START(WaitNear, 0);
      RoomAreaSet(19, AmbientTask);
      ROOM_CALL(ReadModuleGet, kModule26, nullptr, 0);
      RoomAreaSet(7, EntryEvent);
    }
    // Prepares what the second phase changes: both panels off, area 8 armed and door 2 held.
    if (!RoomFlagIs(kFlagPhase2)) {
      ROOM_CALL(ReadModuleGet, kModule15, nullptr, 0);
      PanelEnable(0, 0);
      PanelEnable(19, 0);
      RoomAreaSet(8, Area8Event, ROOM_TASK_SYSTEM_PAUSE);
      ST1_START(DoorTask);
    }
    ST1_START(BarrageTask);
  }
  if (!RoomDoorUnlockIs(kLockArea1)) RoomAreaSet(1, Area1Event);
  if (!RoomDoorUnlockIs(kLockArea25)) {
    RoomAreaSet(25, Area25Event);
    ST1_START(ItemUseTask);
  }
  AreaEnable(163, 1);
  if (g_SystemWork->game.difficultyMode <= 3) AreaEnable(138, 0);
}

// Brings in two single reinforcements during the siege and, siege or not, hides set object 30 for
// two cameras.
void R101Frame() {
  if (!g_work) return;
  if (!RoomFlagIs(kFlagSiegeOver)) {
    const struct {
      uint32_t flag;
      int entry;
    } singles[] = {{kFlagEntry27, 27}, {kFlagEntry26, 26}};
    for (const auto& s : singles) {
      // Each entry comes once, and only with the global flag on and 8 or fewer alive; otherwise it
      // is tried again next frame.
      if (RoomFlagIs(s.flag) || !FlagArrayTest(kGlobalReinforce) || LiveCommon() > 8) continue;
      RoomFlagOn(s.flag);
      EmSetEntrySetFlag(s.entry, 0);
      St1BringIn(s.entry);
      Count(1);
    }
  }
  const int camera = CamGetCurrentId();
  if (camera == 24 || camera == 26) {
    // The global flag remembers that the object is hidden, so it is switched only when the camera
    // enters or leaves this pair, not every frame.
    if (!FlagArrayTest(kGlobalCamera)) {
      RoomGlobalOn(kGlobalCamera);
      RoomSetObjShow(kSetObjCamera, false);
    }
  } else if (FlagArrayTest(kGlobalCamera)) {
    RoomGlobalOff(kGlobalCamera);
    RoomSetObjShow(kSetObjCamera, true);
  }
}
