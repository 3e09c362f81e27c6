// Room 0x226, the mine: the lift to room 0x225 and back; a fight after an introduction in which gate
// 60 closes and platforms 61 and 62 sink; two gate switches (areas 18 and 19), each raising its platform
// and sending a wave while few enemies are active; the first cart ride from area 5 once both gates are
// open, and the second once door 10 opens, with its movie. The rides themselves are r226_ride.cpp's.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/object/rides/obj_room_vehicle.h"
#include "prog/objem/door/em_door.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/r226_work.h"
#include "prog/room/st2/st2_door.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/room/st2/st2_script.h"
#include "prog/runtime/input/vibration.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_game_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/sound/movie/movie.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/view/cam_shake.h"

// The room's shared state: actor handles, the cart, collision meshes and the music channel.
// R226Init takes it before it starts any task. R226Cart and R226Frame allow for null, while the
// other functions here use it directly.
R226Work* g_r226 = nullptr;

namespace {

R226Work*& W() { return g_r226; }

// Room flags (R226_FLAG_* in the work header) and game flags of this file.
enum : uint32_t {
  // GateSequence works this number out as the gate's object number less 52, giving 7 for gate 59
  // and 8 for gate 60. Flags and object numbers have to change together.
  kFlagGate59 = 7,
  kFlagGate60 = 8,
  kFlagFight = 9,
  kFlagFlyover = 10,
  kFlagWaveA = 11,  // entries 174 to 176
  kFlagDoorSeen = 14,
  kFlagWaveB = 15,  // entries 195 to 197
  kFlagWaveC = 16,  // entries 170 to 172
  // Set just before the snapshot at the first ride. With the checkpoint system flag it keeps
  // R226Init from playing the lift arrival.
  kFlagCheckpoint = 17,
  kFlagReinforceA = 18,
  kFlagReinforceB = 19,
  kFlagReinforced = 20,
};
enum : uint32_t { kGlobalMusic = 35, kGlobalZoneA = 71, kGlobalZoneB = 72, kProgressVisited = 72 };
// Gate areas follow from the object number less 41, so gate 59 has area 18 and gate 60 has area
// 19.
enum : int { kAreaLift = 0, kAreaRide1 = 5, kAreaRide2Off = 15, kAreaAfterCrash = 17, kAreaGate59 = 18 };
enum : int { kAreaGate59Shut = 20, kAreaAfterRide2 = 22, kAreaIntro = 23, kAreaFlyover = 24, kAreaDoorWatch = 34 };
enum : int { kAreaSlab = 35 };
enum : int { kObjGate59 = 59, kObjGate60 = 60, kObjPlatform61 = 61, kObjPlatform62 = 62, kObjSlab = 76 };
enum : int { kObjCartStand = 53, kObjHidden = 71, kDoor = 10 };
enum : int { kBlockMain = 1, kBlockWalls = 14, kBlockCart = 27, kBlockCartTexture = 28, kBlockBar = 86, kBlockBarTexture = 87 };
enum : int { kEntryLeader = 185, kHandleLeader = 9, kCoreVibration = 6, kVibrationFall = 7 };
enum : uint32_t { kStatusLoose = 1, kUserLeader = 1 };
enum : uint32_t { kEffectRoom = 1, kEffectRide = 0x2001 };
enum : uint32_t { kSysCheckpoint = SYS_FLAG_CHECKPOINT };

constexpr int kMotionWaitMax = 600;  // a motion that never ends is not waited for longer
// A gate step is 4 degrees, so a quarter turn takes 23 steps and ends slightly beyond it. The
// callers then set the exact angle.
constexpr float kHalfPi = 1.5707964f, kGateStep = 0.06981317f;
constexpr float kPlatformUp = 1000.0f, kPlatformDown = -1000.0f, kSlabOpen = -1935.0f;
constexpr int kFightList[] = {180, 182, 183, 184, 185, 186, 187, 188, 189, 191, 192};
// Runs parallel to kFightList: entry 180 goes to handle 4 and entry 185, the leader, to handle 9.
// Both lists need the same length and order.
constexpr int kFightHandles[] = {4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr const char* kCartDrawing = "XFile\\Obj\\obm\\obm5000.pmd";

// The lift to room 0x225 and its arrival from there: the model carries the lift's world place, so the
// records put it at the origin.
const SceLiftRecord kLiftLeave{1,  0, Vec4{0, 0, 0, 1}, Vec4{-3300.0f, 5000.0f, 22200.0f, 1.0f}, Vec4{0.0f, 3.14f, 0.0f, 0.0f},
                               14, 13, 15, Vec4{80130.0f, 1500.0f, -22530.0f, 1.0f}, Vec4{0.0f, -1.6f, 0.0f, 0.0f}, 0x225};
// Holds the same rest position as kLiftLeave, so the player arrives where he will later depart,
// but without a camera of its own.
const SceLiftRecord kLiftArrive{0,  0, Vec4{0, 0, 0, 1}, Vec4{-3300.0f, 5000.0f, 22200.0f, 1.0f}, Vec4{0.0f, 3.14f, 0.0f, 0.0f},
                                -1, 14, 15, Vec4{80130.0f, 1500.0f, -22530.0f, 1.0f}, Vec4{0.0f, -1.6f, 0.0f, 0.0f}, 0x225};

bool Variant() { return g_SystemWork->game.normalDifficulty != 0; }

void Bind(int handle, int entry, uint8_t user = 0) {
  RoomTrace("Bind %d", entry);
  ActorBindEnemy(&W()->handles[handle], entry, -1, user, 1, 1);
}
void Keep(int handle, int on) { ActorSetPauseRun(&W()->handles[handle], static_cast<uint8_t>(on)); }
void Loose(int handle) { ActorSetStatus(&W()->handles[handle], kStatusLoose); }

// The fight list, one entry left out (182 with the game variant, else 183), each not active bound and
// set to run (or not) during the world pause.
void BindFightList(int keepRunning, int leftOut) {
  for (size_t i = 0; i < std::size(kFightList); ++i) {
    // The check for active actors lets this be called repeatedly. The leader bound early in the
    // introduction, for one, is not bound twice.
    if (kFightList[i] == leftOut || ActorIsActive(&W()->handles[kFightHandles[i]])) continue;
    Bind(kFightHandles[i], kFightList[i]);
  }
  // The pause setting goes to all the fight handles, including those skipped above, so a later
  // call can also switch it off for actors already there.
  for (int h : kFightHandles) Keep(h, keepRunning);
}
// With the variant 183 takes part and 182 is held back, without it the reverse.
int LeftOut() { return Variant() ? 182 : 183; }

void RoomMusic() { ROOM_CALL(BgmRoomPlay, 1, 0, 1); }
void MusicStop() {
  // A channel of -1 means that nothing is playing, which makes a second call do nothing.
  if (W()->musicChannel == -1) return;
  RoomTrace("BgmStop %d", W()->musicChannel);
  BgmStop(W()->musicChannel);
  W()->musicChannel = -1;
}

void RotZ(int n, float z) {
  if (ModelObject* o = RoomSetObjMoved(n)) o->rotation.z = z;
}
float RotZ(int n) {
  const ModelObject* o = SetObjGet(n);
  // A missing object reads as angle 0. A loop that turns a gate towards another angle must test
  // for the object itself, or it would never end.
  return o ? o->rotation.z : 0.0f;
}
void SlabX(float x) {
  if (ModelObject* o = RoomSetObjMoved(kObjSlab)) o->position.x = x;
}
EnemyBase* Door() {
  EnemyBase* door = nullptr;
  return EtcGetDoor(kDoor, &door) ? door : nullptr;
}
void CartHold() {
  if (ModelObject* cart = R226Cart()) ROOM_CALL(ObjVehicleFreeze, cart);
}
// The cart given its routine byte, no longer running during the world pause.
void CartGo(uint8_t routine) {
  ModelObject* cart = R226Cart();
  if (!cart) return;
  // The cart ran during the world pause for the scene. That ends here, before it gets its new
  // routine.
  ObjClearPauseRun(cart);
  RoomTrace("Cart %u", routine);
  ObjSetRoutine(cart, routine, 0);
}

// ---- The fight -----------------------------------------------------------------------------------------

void RebindFight(uint32_t) {
  EvtWait(1);
  // With the variant nothing is left out, so 182, held back by the introduction, joins now.
  // Without it 183 stays out.
  BindFightList(0, Variant() ? -1 : 183);
  EvtTaskEnd();
}

void PlatformSink(uint32_t n) {
  for (int k = 0; k < 60; ++k) {
    // The sum is done in whole numbers: step 30 gives 0 and the last step gives 1000 - 1966 =
    // -966. FightIntroEnd sets the full -1000.
    RoomSetObjSetY(static_cast<int>(n), static_cast<float>(1000 - 2000 * k / 60));
    EvtWait(1);
  }
  EvtTaskEnd();
}

// Runs after the whole introduction and also when it is skipped at any moment. It therefore sets
// each end state outright instead of relying on how far the scene came.
void FightIntroEnd(uint32_t) {
  MusicStop();
  // A skip before the leader has stopped comes earlier than the room music, which is then started
  // here.
  if (!FlagArrayTest(kGlobalMusic)) {
    RoomMusic();
    RoomGlobalOn(kGlobalMusic);
  }
  RoomSetObjSetY(kObjPlatform61, kPlatformDown);
  RoomSetObjSetY(kObjPlatform62, kPlatformDown);
  RotZ(kObjGate59, 0.0f);
  RotZ(kObjGate60, 0.0f);
  BindFightList(0, LeftOut());
  RoomStart(RebindFight);
  CartGo(ROOM_VEHICLE_IDLE);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Area23FightIntro(uint32_t) {
  if (RoomFlagIs(kFlagFight)) return EvtTaskEnd();
  // Set before the first wait, so a second trigger of the area ends at once.
  RoomFlagOn(kFlagFight);
  AreaEnable(kAreaIntro, 0);
  RoomSetObjSetY(kObjPlatform61, kPlatformUp);
  RoomSetObjSetY(kObjPlatform62, kPlatformUp);
  SceEventLock(0);
  // The cart is frozen for the scene and is released by CartGo in FightIntroEnd.
  CartHold();
  RoomSkipArm(FightIntroEnd, -1);
  RoomCamera(9);
  ActorHandle* leader = &W()->handles[kHandleLeader];
  if (!ActorIsActive(leader)) Bind(kHandleLeader, kEntryLeader, kUserLeader);
  St2Send(leader, kHandleLeader, Vec4{-3300.0f, 5000.0f, -31650.0f, 1.0f}, 1);
  Keep(kHandleLeader, 1);
  // Waits while the leader's action is 1, but for 90 frames at most, so the scene goes on even if
  // he never gets there.
  for (int i = 0; i < 90 && ActorGetAction(leader) == 1; ++i) EvtWait(1);
  RoomMusic();
  RoomGlobalOn(kGlobalMusic);
  if (ModelObject* gate = SetObjGet(kObjGate60)) RoomSound(0, &gate->position);
  // Gate 60 stands open at minus a quarter turn and closes towards 0 in 23 steps. The last step
  // goes past 0, which the line after the loop corrects.
  while (SetObjGet(kObjGate60) && RotZ(kObjGate60) < 0.0f) {
    RotZ(kObjGate60, RotZ(kObjGate60) + kGateStep);
    EvtWait(1);
  }
  RotZ(kObjGate60, 0.0f);
  RoomCameraWait();
  RoomCamera(8);
  RoomEffect(nullptr, 1, 31, kEffectRoom, 2);
  W()->musicChannel = ROOM_CALL(BgmPlay, 1, 43, BGM_START, 0, 0);
  RoomStart(PlatformSink, kObjPlatform61);
  // The second platform starts 30 frames after the first and needs 60. The wait of 70 that follows
  // covers it with 10 frames to spare.
  EvtWait(30);
  RoomStart(PlatformSink, kObjPlatform62);
  EvtWait(70);
  RoomCameraWait();
  // The fight's actors are bound to run during the world pause, so they move in the last shot.
  // FightIntroEnd takes that away again.
  BindFightList(1, LeftOut());
  if (ModelObject* cart = R226Cart(); cart && W()->cartIntro.base) ModelMotSet(cart, &W()->cartIntro, 0, 0, 1, nullptr);
  RoomCamera(10);
  // The held cart does not step its own motion: the room steps it until its end.
  for (int f = 0; W()->cartIntro.base && R226Cart() && !RoomMotionEnded(R226Cart()) && f < kMotionWaitMax; ++f) {
    MotUpdate(R226Cart());
    EvtWait(1);
  }
  RoomCameraWait();
  // The skip must be off before the ending is called directly, or it could run twice.
  RoomSkipDisarm();
  FightIntroEnd(0);
}

// Acts only when the answer changes: music starts when an actor is first found near the player and
// stops when none is left. It ends with the first ride, which picks its own music.
void FightMusic(uint32_t) {
  bool on = false;
  while (!RoomFlagIs(R226_FLAG_RIDE1)) {
    const bool any = ActorNearestToPlayer(nullptr);
    if (any && !on) RoomMusic();
    if (!any && on) ROOM_CALL(BgmRoomStop, 3);
    on = any;
    EvtWait(1);
  }
  EvtTaskEnd();
}

// ---- The gates ---------------------------------------------------------------------------------------------

void Wave(uint32_t flag, std::initializer_list<std::pair<int, int>> rows) {
  // The flag goes on before the actors are bound, so a wave is sent once.
  RoomFlagOn(flag);
  for (auto [handle, entry] : rows) {
    Bind(handle, entry);
    Loose(handle);
  }
}

// Puts gate a into its open state, for the skip as well as the ordinary end. With a = 1 that means
// gate 60, platform 62, area 19 and wall mesh 2, and with a = 0 gate 59, platform 61, area 18 and
// wall mesh 1.
void GateEnd(uint32_t a) {
  const int gate = kObjGate59 + static_cast<int>(a);
  RoomSetObjSetY(kObjPlatform61 + static_cast<int>(a), kPlatformUp);
  RotZ(gate, a == 0 ? kHalfPi : -kHalfPi);
  AreaEnable(gate - 41, 0);
  R226HitOn(W()->wallHits[1 + a], true);
  if (a == 1) {
    SlabX(kSlabOpen);
    AreaEnable(kAreaSlab, 0);
    if (!RoomFlagIs(kFlagWaveA) && R226CountActive() <= 8) Wave(kFlagWaveA, {{0, 174}, {1, 175}, {2, 176}});
    // The count is taken afresh after the first wave, so its members that are already active weigh
    // against this lower limit of 5.
    if (!RoomFlagIs(kFlagWaveC) && R226CountActive() <= 5) Wave(kFlagWaveC, {{19, 170}, {20, 171}, {21, 172}});
  } else if (!RoomFlagIs(kFlagWaveB) && R226CountActive() <= 7) {
    Wave(kFlagWaveB, {{16, 195}, {17, 196}, {18, 197}});
  }
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void GateSequence(uint32_t a) {
  const int gate = kObjGate59 + static_cast<int>(a), platform = kObjPlatform61 + static_cast<int>(a);
  const uint32_t flag = static_cast<uint32_t>(gate - 52);
  // The gate's flag is set before the first wait, so a repeated trigger finds it on and ends here.
  if (RoomFlagIs(flag)) return EvtTaskEnd();
  RoomFlagOn(flag);
  AreaEnable(gate - 41, 0);
  SceEventLock(1);
  // The gate index goes along to the skip handler, so that a skipped scene finishes the right
  // gate.
  EvtSetSkip(1, GateEnd, a, -1, 1);
  RoomCamera(7 - static_cast<int>(a));
  if (ModelObject* g = SetObjGet(gate)) RoomSound(0, &g->position);
  const float end = a == 0 ? kHalfPi : -kHalfPi, step = a == 0 ? kGateStep : -kGateStep;
  // Gate 59 turns upwards and gate 60 downwards, hence the two comparisons. The object test stops
  // the loop if the gate is missing.
  while (SetObjGet(gate) && (a == 0 ? RotZ(gate) < end : RotZ(gate) > end)) {
    RotZ(gate, RotZ(gate) + step);
    EvtWait(1);
  }
  RotZ(gate, end);
  RoomCameraWait();
  RoomCamera(8);
  RoomEffect(nullptr, 1, 30 - static_cast<int>(a), kEffectRoom, 2);
  for (int k = 0; k < 60; ++k) {
    // Rises from -1000 through 0 at step 30 to 966 at step 59. GateEnd sets the final 1000.
    RoomSetObjSetY(platform, static_cast<float>(2000 * k / 60 - 1000));
    if (k == 28)
      if (ModelObject* p = SetObjGet(platform)) RoomSound(6, &p->position);
    EvtWait(1);
  }
  EvtWait(10);
  RoomCameraWait();
  if (a == 1) {
    const Vec4 eye{240.0f, 6731.0f, -33417.0f, 1.0f}, target{-3013.0f, 6860.0f, -26920.0f, 1.0f};
    if (ModelObject* slab = SetObjGet(kObjSlab)) RoomSound(12, &slab->position);
    for (int k = 0; k < 70; ++k) {
      // The view on the slab is set again on each of the 70 frames, ten more than the slab needs
      // to move.
      SceCamSetEyeTarget(&eye, &target, 50);
      // Sixty steps of 38.166668 make 2290, the way from -4225 to the open position -1935. The
      // last step reached here is about -1973, and GateEnd closes the rest.
      if (k < 60) SlabX(38.166668f * static_cast<float>(k) - 4225.0f);
      EvtWait(1);
    }
  }
  RoomSkipDisarm();
  GateEnd(a);
}

// ---- The fly-over ---------------------------------------------------------------------------------------

void FlyoverSkip(uint32_t) {
  // Only the skip stops the music. When the fly-over runs to its end the channel stays noted in
  // the work block.
  MusicStop();
  if (ModelObject* cart = R226Cart()) ObjClearPauseRun(cart);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Area24Flyover(uint32_t) {
  // During a lift ride the flag is left off and the area stays on, so the fly-over can still play
  // after the ride.
  if ((g_SceRideWord & SCE_RIDE_RUNNING) || RoomFlagIs(kFlagFlyover)) return EvtTaskEnd();
  RoomFlagOn(kFlagFlyover);
  AreaEnable(kAreaFlyover, 0);
  SceEventLock(1);
  CartHold();
  W()->musicChannel = ROOM_CALL(BgmPlay, 0, 22, BGM_RESUME, 0, 0);
  RoomSkipArm(FlyoverSkip, -1);
  RoomCamera(12);
  RoomCameraWait();
  RoomSkipDisarm();
  if (ModelObject* cart = R226Cart()) ObjClearPauseRun(cart);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

// ---- The ride starts ----------------------------------------------------------------------------------

// The player given the ride's routine, the cart its routine byte. The cart is a room object, not a
// character, so it is not his linked unit: the ride's routines find it through R226Cart.
void RideBegin(EmRoutine routine, uint8_t cartRoutine, int ride) {
  ModelObject* cart = R226Cart();
  // Leaves before the player is given the ride's routine, which would have no cart to ride on.
  if (!cart) return RoomFault("st2/r226.dat: no cart for the ride");
  RoomTrace("PlSetExtRoutine ride %d", ride);
  PlSetExtRoutine(nullptr, routine);
  CartGo(cartRoutine);
}

void Area5RideStart(uint32_t) {
  // Both gates must be open. Until then the task ends without side effects and the area can be
  // triggered again.
  if (!RoomFlagIs(kFlagGate59) || !RoomFlagIs(kFlagGate60) || RoomFlagIs(R226_FLAG_RIDE1)) return EvtTaskEnd();
  St2PlayerAt(Vec4{-3650.0f, 1000.0f, -16430.0f, 1.0f}, -kHalfPi);
  // The order matters: the player is placed and the checkpoint flag set before the snapshot, and
  // the ride flag only after it. A restored snapshot thus has him beside the cart with the ride
  // still to start.
  RoomFlagOn(kFlagCheckpoint);
  RoomSnapshotSave();
  RoomFlagOn(R226_FLAG_RIDE1);
  AreaEnable(kAreaRide1, 0);
  SceEventLock(0);
  ROOM_CALL(SceRemoveEnemies, 0x10, 0x20);
  ROOM_CALL(BgmRoomStop, 3);
  // The sound set is changed between stopping the old music and starting the new, so RoomMusic
  // plays from the set for the ride.
  BgmSetRoomSoundSet(0x226, 1);
  RoomMusic();
  EvtWait(2);
  RoomSetObjShow(kObjCartStand, false);
  RoomEffect(nullptr, 1, 2, kEffectRoom, 2);
  ModelObject* cart = R226Cart();
  if (cart) RoomEffect(cart, 1, 10, kEffectRoom, 2);
  R226HitOn(W()->mainHits[0], false);
  R226HitOn(W()->wallHits[0], false);
  CartHold();
  if (cart && W()->cartStart.base) {
    ModelMotSet(cart, &W()->cartStart, 0, 0, 1, nullptr);
    // The frozen cart does not advance its own motion, so this loop steps it until its end or for
    // 600 frames. The cart is fetched again after every wait.
    for (int f = 0; R226Cart() && !RoomMotionEnded(R226Cart()) && f < kMotionWaitMax; ++f) {
      MotUpdate(R226Cart());
      if (f == 45) RoomSound(9, &R226Cart()->position);
      EvtWait(1);
    }
  }
  RideBegin(R226Ride1, ROOM_VEHICLE_MOVING, 1);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Ride2Start(uint32_t) {
  if (RoomFlagIs(R226_FLAG_RIDE2)) return EvtTaskEnd();
  RoomFlagOn(R226_FLAG_RIDE2);
  AreaEnable(kAreaRide2Off, 0);
  SceEventLock(0);
  CartHold();
  ModelObject* cart = R226Cart();
  if (cart) {
    const Vec4 at{-53020.0f, 1200.0f, -16731.0f, 1.0f};
    // The second ride starts from a fixed place, wherever the first one left the cart.
    ModelSetPos(cart, &at);
  }
  RoomSetObjsShow({27, 28}, false);
  RoomMusic();
  ROOM_CALL(MovieStart, "movie/r226c00.sfd", 0);
  EvtWait(1);
  RideBegin(R226Ride2, ROOM_VEHICLE_RUN, 2);
  RoomSetObjsShow({67, 68, 79, 80, 81, 82}, false);
  RoomEffect(nullptr, 1, 16, kEffectRoom, 0);
  // Starts effects 17 to 22, each in a group of its own from 3 to 8, so that they can be ended one
  // by one.
  for (uint32_t k = 0; k < 6; ++k) RoomEffect(nullptr, 1, 17 + static_cast<int>(k), kEffectRide, 3 + k);
  RoomEffect(nullptr, 1, 14, kEffectRoom, 0);
  // Hiding the door, the objects and starting effects 16 and 14 is repeated in R226Init for a
  // finished room. A change here belongs there too.
  if (EnemyBase* door = Door()) RoomUnitShow(door, false);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Area34DoorWatch(uint32_t) {
  if (RoomFlagIs(kFlagDoorSeen)) return EvtTaskEnd();
  RoomFlagOn(kFlagDoorSeen);
  AreaEnable(kAreaDoorWatch, 0);
  for (;;) {
    // The door is fetched on every frame, as it may go away while the task waits. A missing door
    // ends the watch with a fault.
    const EnemyBase* door = Door();
    if (!door) {
      RoomFault("no door at instance %d", kDoor);
      return EvtTaskEnd();
    }
    if (static_cast<const EmDoor*>(door)->doorBits & DOOR_OPEN) break;
    EvtWait(1);
  }
  SceEventLock(0);
  ROOM_CALL(BgmRoomStop, 0);
  // Selected before Ride2Start runs, because that task starts the room music.
  BgmSetRoomSoundSet(0x226, 2);
  RoomStart(Ride2Start);
  SceEventUnlock(0);
  EvtTaskEnd();
}

// ---- Set-up ---------------------------------------------------------------------------------------------

void MakeCart() {
  uint32_t modelLength = 0, textureLength = 0;
  uint8_t* model = RoomDataBlock(kBlockCart, &modelLength);
  uint8_t* texture = RoomDataBlock(kBlockCartTexture, &textureLength);
  // Reports the model block when it is missing, otherwise the texture block.
  if (!model || !texture) return St2BlockFault(model ? kBlockCartTexture : kBlockCart);
  const Vec4 at{1180.0f, 1000.0f, -16560.0f, 1.0f}, turn{0.0f, -kHalfPi, 0.0f, 0.0f};
  ObjRoomVehicle* cart =
      ROOM_CALL(ObjCreateRoomVehicle, PlacementData{model, modelLength, texture, textureLength}, &at, &turn);
  // Stored before the null test, so after a refusal R226Cart finds nothing and its callers skip
  // the cart.
  RoomUnitSet(&W()->cart, cart);
  if (!cart) return RoomFault("st2/r226.dat: the cart was refused");
  ModelPmdAttach(kCartDrawing, cart, nullptr, MODEL_PMD_CLASS_ROOM);
  R226HitOn(W()->wallHits[3], true);
}

// Called every frame, it adds at most one actor a call: first entry 179, then entry 181 on a later
// frame if still no more than 10 enemies are counted. The last flag then closes it for good.
void Reinforce() {
  if (RoomFlagIs(kFlagReinforced) || !RoomFlagIs(kFlagFight)) return;
  if (!FlagArrayTest(kGlobalZoneA) && !FlagArrayTest(kGlobalZoneB)) return;
  if (SceCountEnemies(0x10, 0x20) > 10) return;
  if (!RoomFlagIs(kFlagReinforceA)) {
    Bind(3, 179);
    Keep(3, 0);
    RoomFlagOn(kFlagReinforceA);
  } else if (!RoomFlagIs(kFlagReinforceB)) {
    Bind(5, 181);
    Keep(5, 0);
    RoomFlagOn(kFlagReinforceB);
    RoomFlagOn(kFlagReinforced);
  }
}

void Dying(EmRoutine routine) {
  // Must come first: R226Frame checks this flag, and without it the fall and the game over would
  // start again on every frame.
  RoomGlobalOn(R226_GLOBAL_DYING);
  // A missing vibration table only drops the vibration, and the rest of the death goes ahead.
  if (const uint8_t* table = CoreDataSlot(kCoreVibration)) PadVibratePattern(table, kVibrationFall, 1);
  CamShakeStart(0, 0, 5, 22.0f, 2);
  ROOM_CALL(SceGamePortGet().GameOverStart, 90, GAME_OVER_KIND_PLAYER);
  RoomTrace("PlSetExtRoutine fall");
  PlSetExtRoutine(nullptr, routine);
}

}  // namespace

// May be called before the work block exists or without a cart. Callers test for null.
ModelObject* R226Cart() { return g_r226 ? RoomUnit<ModelObject>(g_r226->cart) : nullptr; }

int R226CountActive() {
  int n = 0;
  // Goes over all the handles of the room, not just the fight list, so wave members and
  // reinforcements count as well.
  for (const ActorHandle& h : g_r226->handles) n += ActorIsActive(&h);
  return n;
}

void R226HitOn(HitObject* object, bool on) {
  if (!object) return;
  if (on) object->state |= HIT_OBJ_ENABLED;
  else object->state &= static_cast<uint8_t>(~HIT_OBJ_ENABLED);
}

void R226Init() {
  if (!RoomWorkTake(&W())) return RoomFault("no work block");
  R226Work* w = W();
  // The leader's module is asked for at set-up, ahead of the introduction that binds him.
  ROOM_CALL(ReadModuleGet, EmSetEntryGetType(kEntryLeader), nullptr, 0);
  AreaSetCallback(kAreaLift, ROOM_TASK_LEVEL, 0, SceLiftRide, SceLiftRecordIndex(&kLiftLeave), ROOM_TASK_PLAIN);
  AreaSetPromptStyle(kAreaLift, 1);
  const uint32_t sys = g_SystemWork->sysFlags;
  // The lift arrival plays only on a real walk in from room 0x225, not on a resume or on a restart
  // from the checkpoint, where the player stands elsewhere.
  if (g_SystemWork->game.previousRoom == 0x225 && !(sys & SYS_FLAG_RESUME) &&
      !((sys & kSysCheckpoint) && RoomFlagIs(kFlagCheckpoint)))
    RoomStart(SceLiftRide, SceLiftRecordIndex(&kLiftArrive));
  if (EtcGetDoor(kDoor, nullptr)) St2DoorBar(kDoor, kBlockBar, kBlockBarTexture, 0, 0, 1);
  w->mainHits[0] = St2MeshAtOrigin(&HitSysSat, kBlockMain, 1);
  int k = 0;
  // The order fixes the meaning of the indices: wall meshes 1 and 2 go with gates 59 and 60, and
  // mesh 3 is enabled when the cart is made.
  for (int entry : {1, 4, 5, 3}) w->wallHits[k++] = St2MeshAtOrigin(&HitSysEat, kBlockWalls, entry);
  R226RideBind();
  RoomSetObjShow(kObjHidden, false);
  // Until the rides are over the cart is made and its areas are armed. Afterwards the room is set
  // straight to the state the second ride leaves.
  if (!RoomFlagIs(R226_FLAG_OVER)) {
    RoomAreaSet(kAreaRide1, Area5RideStart);
    RoomAreaSet(kAreaDoorWatch, Area34DoorWatch);
    RoomAreasEnable({kAreaAfterCrash, kAreaAfterRide2}, 0);
    MakeCart();
  } else {
    RoomSetObjShow(kObjCartStand, false);
    R226HitOn(w->mainHits[0], false);
    R226HitOn(w->wallHits[0], false);
    R226HitOn(w->wallHits[1], true);
    R226HitOn(w->wallHits[2], true);
    R226HitOn(w->wallHits[3], false);
    RoomSetObjsShow({27, 28, 67, 68, 79, 80, 81, 82}, false);
    RoomEffect(nullptr, 1, 16, kEffectRoom, 0);
    RoomEffect(nullptr, 1, 14, kEffectRoom, 0);
    if (EnemyBase* door = Door()) RoomUnitShow(door, false);
  }
  if (!RoomFlagIs(kFlagGate59)) {
    AreaSetCallback(kAreaGate59, ROOM_TASK_LEVEL, 0, GateSequence, 0, ROOM_TASK_PLAIN);
    RoomSetObjSetY(kObjPlatform61, kPlatformDown);
    AreaEnable(kAreaGate59Shut, 1);
    R226HitOn(w->wallHits[1], false);
  } else {
    RotZ(kObjGate59, kHalfPi);
    AreaEnable(kAreaGate59Shut, 0);
    R226HitOn(w->wallHits[1], true);
  }
  if (!RoomFlagIs(kFlagGate60)) {
    AreaSetCallback(kAreaGate59 + 1, ROOM_TASK_LEVEL, 0, GateSequence, 1, ROOM_TASK_PLAIN);
    RoomSetObjSetY(kObjPlatform62, kPlatformDown);
    AreaEnable(kAreaGate59Shut + 1, 1);
    R226HitOn(w->wallHits[2], false);
  } else {
    RotZ(kObjGate60, -kHalfPi);
    AreaEnable(kAreaGate59Shut + 1, 0);
    R226HitOn(w->wallHits[2], true);
    // The slab belongs to gate 60, as in GateEnd, and is opened along with it.
    SlabX(kSlabOpen);
    AreaEnable(kAreaSlab, 0);
  }
  // Has to follow the two gate blocks, because it overrides them: before the fight both gates
  // stand open and both platforms are up, and the introduction then closes and sinks them.
  if (!RoomFlagIs(kFlagFight)) {
    RoomAreaSet(kAreaIntro, Area23FightIntro);
    RoomSetObjSetY(kObjPlatform61, kPlatformUp);
    RoomSetObjSetY(kObjPlatform62, kPlatformUp);
    RotZ(kObjGate59, kHalfPi);
    RotZ(kObjGate60, -kHalfPi);
  } else if (!RoomFlagIs(R226_FLAG_OVER)) {
    // The fight has begun but the room is not finished, so its actors are bound again and the
    // music restarted without the introduction.
    RoomStart(RebindFight);
    RoomMusic();
    RoomGlobalOn(kGlobalMusic);
  }
  if (!RoomFlagIs(kFlagFlyover)) RoomAreaSet(kAreaFlyover, Area24Flyover);
  RoomStart(FightMusic);
  w->eyeOffset = Vec4{100.0f, 100.0f, 2000.0f, 0.0f};
  w->targetOffset = Vec4{0.0f, 2000.0f, 0.0f, 0.0f};
  w->idleFrames = 0;
  // Zero would be taken by MusicStop as a channel to stop, so the empty state has to be set by
  // hand.
  w->musicChannel = -1;
  RoomProgressOn(kProgressVisited);
}

void R226Frame() {
  R226Work* w = W();
  if (!w) return;
  // The counter goes up only on frames where timing is on and the door has not been watched yet.
  // It pauses otherwise without being reset, and after 600 counted frames it starts R226TimeOut.
  if (FlagArrayTest(R226_GLOBAL_TIMING) && !RoomFlagIs(kFlagDoorSeen) && ++w->idleFrames >= 600) {
    w->idleFrames = 0;
    RoomStart(R226TimeOut, 0, ROOM_TASK_GAME_PAUSE);
  }
  if (!FlagArrayTest(R226_GLOBAL_DYING)) {
    // A hit is looked at before a fall, so it wins if both are set. Dying sets the flag that
    // closes this block from the next frame on.
    if (FlagArrayTest(R226_GLOBAL_HIT)) return Dying(R226FallHit);
    if (FlagArrayTest(R226_GLOBAL_FELL)) return Dying(R226FallPit);
  }
  Reinforce();
}
