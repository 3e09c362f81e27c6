// Room 0x11d: a large storm-lit enemy area. A first visit opens with a camera sweep (room flag 2); area
// 2 starts a wave of ten placed enemies woken one by one (room flag 0); area 1's note sets door-unlock
// flag 15; area 6 plays the carrier sequence once (room flag 3), in which the enemy of entry 230 brings
// down a held model and item 128's pickup while entry 236 lands; the key door (EtcModel 38) opens with
// item 140 (door-unlock flag 11); the partner swings gates 35, 39 and 37 from areas 3, 4 and 5; areas
// 22, 23 and 25 replace or move groups of placed enemies; the music follows the enemies' nearness.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_route.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/family/script.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/object/device/obj_device.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/object/model/obj_static_model.h"
#include "prog/objem/door/em_door.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/room/st1/st1_script.h"
#include "prog/runtime/draw/floor_sound.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/game_state.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// Room flags.
enum : uint32_t {
  // Room flags outlast a visit: R11dInit tests them at load to decide which events are still to be
  // registered and which results must be put back.
  kFlagWave = 0, kFlagGateLine = 1, kFlagIntro = 2, kFlagCarrier = 3, kFlagItemTaken = 4, kFlagLanding = 5,
  kFlagAmbushA = 6, kFlagAmbushB = 7, kFlagReinforced = 8, kFlagAmbushC = 9,
};
// Global flags (cleared at every room load).
enum : uint32_t { kGlobalCarrier = 0, kGlobalLanded = 1, kGlobalSequence = 2 };
enum : uint32_t { kDoorUnlockKey = 11, kDoorUnlockNote = 15 };
enum : uint32_t { kStatusIntro = 35, kStatusNoFlash = 38, kStatusRain = 53, kStatusCarrier = 70 };
enum : int {
  kAreaNote = 1, kAreaWave = 2, kAreaCarrier = 6, kAreaKeyDoor = 8, kAreaAmbushA = 22, kAreaAmbushB = 23,
  kAreaAmbushC = 25, kAreaPickup = 128,
};
enum : int { kObjNote = 32, kObjLanded = 26, kObjCarried = 50, kEtcKeyDoor = 38, kEtcDevice = 1 };
enum : int { kEntryCarrier = 230, kEntryLanded = 236, kFirstEntry = 220, kLastEntry = 245 };
enum : int { kBlockEffects = 27, kBlockLandedData = 31, kBlockHeldModel = 33, kBlockHeldTexture = 34 };
enum : uint16_t { kItemKey = 140 };
enum : int { kEffectBank = 206, kIntroMusic = 22, kEventMusic = 8, kDeviceValue = 12 };
enum : uint32_t { kPlayerEffectId = 2048, kGlowEffectId = 2049, kEffectId = 1 };
enum : int { kWaveMostAlive = 5, kWaveSpacing = 60, kFirstCommon = 0x10, kLastCommon = 0x20 };
constexpr float kMusicRange = 30000.0f, kLandedHeight = 300.0f;
constexpr uint32_t kPointKeyDoor = 52;
constexpr uint8_t kPointKindOff = 0;
// The gate line's area byte: the partner's camera for area 3, by the line toggle.
enum : uint8_t { kGateLineFirst = 8, kGateLineRepeat = 12, kGateLineUses = 7 };
constexpr char kHeldModel[] = "XFile\\Obj\\obm\\obm4f00.pmd";

// One block per visit, taken in R11dInit and reached by the tasks and handlers through g_work. A
// music value below zero means no track handle. The handles array covers entries 220 to 245, so it
// has 26 slots.
struct R11dWork {
  uint32_t glowGroup, carrierGroup, introGroup;
  ActorHandle carrier, landed;
  RoomUnitRef keyDoor;
  int music;
  RoomUnitRef heldOwner;  // the carrier the held model data was linked to
  ModelData* heldData;    // used only while heldOwner is live (the carrier owns the node)
  ActorRoute walkers[5];
  ActorHandle handles[kLastEntry - kFirstEntry + 1];
};
R11dWork* g_work = nullptr;

// The gate-35 line's use counter lives for the program, across visits and games.
int g_gateLineUses = 0;

// The slot is the entry number less 220, so entry 230 uses slot 10. There is no range check: the
// caller must pass 220 to 245. The wave's entries 210 to 219 lie below that range and go through
// Find instead.
ActorHandle* Handle(int entry) { return &g_work->handles[entry - kFirstEntry]; }

// Every bind and find of this room: selector -1, tag 0, an entry recorded as killed is not made again,
// and the entry's state bit is set.
bool Bind(ActorHandle* h, int entry) {
  RoomTrace("ActorBindEnemy %d", entry);
  return ActorBindEnemy(h, entry, -1, 0, 1, 1);
}
EnemyBase* Find(int entry) {
  RoomTrace("ActorFindEnemy %d", entry);
  return ActorFindEnemy(entry, -1, 0, 1, 1);
}
// Unlike Bind, this passes only the selector and tag, without the two settings for killed entries
// and the state bit.
void BindEx(ActorHandle* h, int entry) {
  RoomTrace("ActorBindEnemyEx %d", entry);
  ActorBindEnemyEx(h, entry, -1, 0);
}

// Point 52 (the key door's escape point) switched off once the door is open. The write is checked
// against the room's point block; a room without the point says so.
void KeyPointOff() {
  EmiPoint p{};
  if (!EmiPointGet(kPointKeyDoor, &p)) return RoomFault("no enemy point %u", kPointKeyDoor);
  // A point of any other kind is left as it is.
  if (p.kind == EMI_KIND_ESCAPE) EmiPointSetKind(kPointKeyDoor, kPointKindOff);
}

// ---- The wave and the note --------------------------------------------------------------------------

void WaveEvent(uint32_t) {
  // Set before the first wake, so a player who leaves midway gets the wave again on return:
  // R11dInit then starts this task directly, from the top of the order, without waiting for area
  // 2.
  RoomFlagOn(kFlagWave);
  // The order alternates between two runs of five, 210 to 214 and 215 to 219.
  constexpr int kOrder[10] = {210, 215, 211, 216, 212, 217, 213, 218, 214, 219};
  for (int k = 0; k < 10; ++k) {
    while (SceCountEnemies(kFirstCommon, kLastCommon) >= kWaveMostAlive) EvtWait(1);
    // Reached only while fewer than five enemies of the 0x10 to 0x20 range are counted. With five
    // present, the loop above checks again after each one-frame wait.
    EmCommonAlert(Find(kOrder[k]));
    RoomTrace("Alert %d", kOrder[k]);
    // The spacing falls between wakes, so ten enemies give nine waits and the task ends straight
    // after the last one.
    if (k < 9) EvtWait(kWaveSpacing);
  }
  EvtTaskEnd();
}

void NoteEvent(uint32_t) {
  SceEventLock(0);
  RoomCamera(10);
  EvtWait(15);
  RoomSetObjShow(kObjNote, false);
  // This flag is also the record that the note was taken: on later visits R11dInit sees it, hides
  // the object and does not register NoteEvent.
  RoomDoorUnlockOn(kDoorUnlockNote);
  RoomSound(11);
  RoomMessage(0, 0);
  // Removes the handler for the rest of this visit, so the area cannot start the event a second
  // time.
  AreaClearCallback(kAreaNote);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

// ---- Intro, music and lightning ----------------------------------------------------------------------

void MusicTask(uint32_t) {
  // The playing variable remembers the last request, so play and stop are called only when
  // nearness changes, not every frame. Finding no enemy counts as not near. A nearest distance of
  // 29000 starts the music; exactly 30000 stops it.
  for (bool playing = false;; EvtWait(1)) {
    float distance = 0.0f;
    const bool near = ActorNearestToPlayer(&distance) && distance < kMusicRange;
    if (near && !playing) {
      ROOM_CALL(BgmRoomPlay, 1, 0, 1);
      playing = true;
    } else if (!near && playing) {
      ROOM_CALL(BgmRoomStop, 3);
      playing = false;
    }
  }
}

// The storm: (random 0 to 29, plus 18) x 5 frames between flashes, held while the carrier sequence runs.
void LightningTask(uint32_t) {
  EvtWait(1);
  // The formula gives 18 x 5 = 90 frames at the shortest and 47 x 5 = 235 at the longest.
  for (int left = St1LightningFrames();; EvtWait(1)) {
    // The order of the two tests matters: while the sequence flag is set the countdown is not
    // reached, so the time left is kept and resumes afterwards.
    if (FlagArrayTest(kGlobalSequence) || --left > 0) continue;
    // Status flag 38 drops only the flash; the sound still plays and the next interval is still
    // drawn.
    if (!StatFlagTest(kStatusNoFlash)) RoomEffect(nullptr, 1, 1, kEffectId, 0);
    RoomSound(29);
    left = St1LightningFrames();
  }
}

// Runs either as the skip handler or as the last step of IntroTask, so it must undo the whole
// setup from any point of the sweep. It also starts the two standing tasks, which on later visits
// R11dInit starts itself.
void IntroEnd(uint32_t) {
  RoomEffectsEnd(g_work->introGroup);
  // If no track was obtained the value is below zero and there is nothing to fade.
  if (g_work->music >= 0) BgmControl(g_work->music, BGM_CONTROL_FADE, 50, 0);
  CamReturnToArea(0);
  SceEventUnlock(0);
  ST1_START(MusicTask);
  ST1_START(LightningTask);
  RoomSnapshotSave();
  EvtTaskEnd();
}

void IntroTask(uint32_t) {
  EvtWait(1);
  // Set at the start, so a later load goes straight to the music and lightning tasks even if the
  // sweep was cut short.
  RoomFlagOn(kFlagIntro);
  g_work->music = ROOM_CALL(BgmPlay, 0, kIntroMusic, BGM_RESUME, 0, 0);
  RoomSkipArm(IntroEnd, -1);
  SceEventLock(1);
  StatFlagClear(kStatusIntro);
  // The effect gets its own group so that IntroEnd can end it by number.
  g_work->introGroup = RoomEffectGroup();
  RoomEffect(nullptr, 1, 3, kEffectId, g_work->introGroup);
  for (int camera : {2, 3}) {
    RoomCamera(camera);
    RoomCameraWait();
  }
  // Disarm before the direct call. Otherwise a skip could run IntroEnd again and start the music
  // and lightning tasks twice.
  RoomSkipDisarm();
  IntroEnd(0);
}

// ---- The key door ---------------------------------------------------------------------------------------

void KeyDoor(uint32_t) {
  // With the key in hand this only opens the item screen; the unlocking itself is done by KeyWatch
  // once the item has been used there.
  if (ItemCount(kItemKey) > 0) {
    RoomSound(3);
    ROOM_CALL(SsRequest, SS_REQUEST_ITEMS, SS_MODE_EVENT);
  } else {
    SceMessageEx(1, -1, 3, AREA_MESSAGE_KEEP_CAMERA);
    CamReturnToArea(0);
  }
  EvtTaskEnd();
}

// Started at load while door-unlock flag 11 is off, and polls each frame until item 140 is
// reported used.
void KeyWatch(uint32_t) {
  while (!ItemTakeUsed(kItemKey)) EvtWait(1);
  RoomDoorUnlockOn(kDoorUnlockKey);
  SceMessageEx(2, -1, 2, 0);
  // With the area disabled, KeyDoor no longer answers at the opened door. The snapshot follows,
  // after both the unlock flag and this change.
  AreaEnable(kAreaKeyDoor, 0);
  RoomSnapshotSave();
  KeyPointOff();
  EvtTaskEnd();
}

// ---- The gates ----------------------------------------------------------------------------------------

// The partner swings the gate: open (argument 0) out to -1.692 about x, closed (1) back to 0.
void GateSwing(int object, uint32_t argument) {
  St1PartnerSwing(RoomSetObjPart(object), 0, -1.0f, argument != 0);
  EvtTaskEnd();
}

// Picks the partner's camera byte before the swing. The first opening sets the flag and uses 8.
// The following ones use 12 and count up; the eighth of these makes the count 8, above 7, which
// clears the flag and the count, though it still uses 12. The next opening gives 8 again, so a
// full cycle is nine openings. Closing leaves all of this alone.
void GateHook3(uint32_t argument) {
  if (argument == 0) {
    AreaRecord* a = AreaFind(3);
    uint8_t line = kGateLineFirst;
    if (!RoomFlagIs(kFlagGateLine)) {
      RoomFlagOn(kFlagGateLine);
    } else {
      line = kGateLineRepeat;
      if (++g_gateLineUses > kGateLineUses) {
        RoomFlagOff(kFlagGateLine);
        g_gateLineUses = 0;
      }
    }
    if (a) a->bytes[AREA_PARTNER_CAMERA] = line;
  }
  GateSwing(35, argument);
}
void GateHook4(uint32_t argument) { GateSwing(39, argument); }
void GateHook5(uint32_t argument) { GateSwing(37, argument); }

// ---- The carrier ---------------------------------------------------------------------------------------

ModelData* HeldData() { return RoomUnitGet(g_work->heldOwner) ? g_work->heldData : nullptr; }

// Started by CarrierSetUp, so it runs on each visit in which the carrier was set up with its
// object present.
void PickupWatch(uint32_t) {
  while (!AreaIsItemTaken(kAreaPickup)) EvtWait(1);
  // From now on CarrierState leaves the carrier out on later visits.
  RoomFlagOn(kFlagItemTaken);
  // HeldData gives null once the carrier is gone, since the node belongs to it; the stored pointer
  // must not be used without that test.
  if (ModelData* held = HeldData()) held->flags &= ~MODEL_DATA_FLAG8;
  RoomEffectsEnd(g_work->glowGroup);
  EvtTaskEnd();
}

// Must run once per load. CarrierEvent calls it directly, while CarrierState first checks the
// global flag set here.
void CarrierSetUp() {
  Bind(&g_work->carrier, kEntryCarrier);
  // Set even when the bind yields no object, so CarrierState will not try again this load.
  // ReinforceTask also waits for this flag.
  RoomGlobalOn(kGlobalCarrier);
  ModelObject* carrier = ActorGet(&g_work->carrier);
  if (!carrier) return;
  uint32_t ml = 0, tl = 0;
  const uint8_t* model = CoreDataSlot(CORE_SLOT_COMMON_MODEL, &ml);
  const uint8_t* texture = CoreDataSlot(CORE_SLOT_COMMON_TEXTURE, &tl);
  ModelObject* pickup = nullptr;
  if (model && texture) {
    const Vec4 at{0.0f, -2.0f, 180.0f, 1.0f}, turn{};
    pickup = ROOM_CALL(ObjCreateModel, const_cast<uint8_t*>(model), ml, const_cast<uint8_t*>(texture), tl, &at, &turn);
  }
  if (pickup) {
    ObjSetOwner(pickup, carrier, 2);
    RoomPauseRun(pickup, 1);
  } else {
    RoomFault("no carried model");
  }
  uint32_t hl = 0, htl = 0;
  uint8_t* held = RoomDataBlock(kBlockHeldModel, &hl);
  uint8_t* heldTexture = RoomDataBlock(kBlockHeldTexture, &htl);
  // Both blocks are required; if either is absent no node is made and the fault below is reported.
  ModelData* node = held && heldTexture ? ModelDataCreate(g_DataPool, held, hl, heldTexture, htl) : nullptr;
  if (node) {
    ModelAddData(carrier, node);
    ROOM_CALL(ModelPmdAttach, kHeldModel, carrier, node, MODEL_PMD_CLASS_ROOM);
    // The owner is recorded together with the node pointer, because HeldData judges the pointer by
    // whether this unit is still live.
    RoomUnitSet(&g_work->heldOwner, carrier);
    g_work->heldData = node;
  } else {
    RoomFault("held model blocks %d and %d", kBlockHeldModel, kBlockHeldTexture);
  }
  g_work->glowGroup = RoomEffectGroup();
  if (pickup) RoomEffect(pickup, 0, 45, kGlowEffectId, g_work->glowGroup);
  ST1_START(PickupWatch);
}

// Used by the sequence itself and, through CarrierState, after a skip or on a later visit.
void Landed() {
  Bind(&g_work->landed, kEntryLanded);
  if (EnemyBase* u = ActorGetEnemy(&g_work->landed)) {
    uint32_t length = 0;
    if (const uint8_t* data = RoomDataBlock(kBlockLandedData, &length))
      ROOM_CALL(EmCommonSetScriptMotion, u, data, length, 0, 0, 0);
    else
      RoomFault("landed unit block %d", kBlockLandedData);
  }
  RoomGlobalOn(kGlobalLanded);
  // The two room objects are exchanged: 50 disappears and 26, hidden at load until the sequence
  // has run, takes its place.
  RoomSetObjShow(kObjCarried, false);
  RoomSetObjShow(kObjLanded, true);
  // Room flag 5 limits effect 7 to the first landing, while effect 8 is made again on every load
  // that comes through here.
  if (!RoomFlagIs(kFlagLanding)) {
    RoomFlagOn(kFlagLanding);
    RoomEffect(nullptr, 1, 7, kEffectId, 0);
  }
  RoomEffect(nullptr, 1, 8, kEffectId, 0);
}

// Brings the room to its state after the sequence, doing only what is still undone. After a full
// run both global flags are set and nothing happens. After a skip during camera 4 the carrier
// exists, so only Landed runs. Once the pickup is taken, the carrier stays out but the landing is
// still restored.
void CarrierState() {
  if (!RoomFlagIs(kFlagItemTaken) && !FlagArrayTest(kGlobalCarrier)) CarrierSetUp();
  if (!FlagArrayTest(kGlobalLanded)) Landed();
}

// Serves as both skip handler and normal ending, so each step has to work whether or not the
// sequence got that far.
void CarrierEnd(uint32_t) {
  CarrierState();
  // Zero means the skip came before a group was taken.
  if (g_work->carrierGroup) RoomEffectsEnd(g_work->carrierGroup);
  ActorSetPauseRun(&g_work->carrier, 0);
  ActorSetPauseRun(&g_work->landed, 0);
  CamReturnToArea(0);
  SceEventUnlock(0);
  StatFlagClear(kStatusCarrier);
  // Lets the lightning countdown go on again.
  RoomGlobalOff(kGlobalSequence);
  for (int entry : {221, 223, 224, 225, 226, 227, 228, 229, 231, 232, 245}) {
    ActorHandle h{};
    BindEx(&h, entry);
    // Of these entries, only an enemy that is live and has bit 14 set is kept; the rest are
    // released.
    if (!(ActorIsLive(&h) && EmCommonTestBit14(ActorGetEnemy(&h)))) ActorRelease(&h);
  }
  for (int entry : {237, 242, 244}) Find(entry);
  for (int n : {0, 39}) {
    // A device caught in the middle of its animation is put into its standing state; others are
    // not touched.
    ObjDevice* d = nullptr;
    if (EtcGetDevice(n, &d) && ObjDeviceGetState(d) == DEVICE_ANIMATING)
      ROOM_CALL(ObjDeviceStand, d);
  }
  EvtTaskEnd();
}

void CarrierEvent(uint32_t) {
  // Set before anything is shown, so leaving midway makes the next load take the finished state
  // through CarrierState instead of registering the event again.
  RoomFlagOn(kFlagCarrier);
  RoomGlobalOn(kGlobalSequence);
  g_work->music = ROOM_CALL(BgmPlay, 1, kEventMusic, BGM_OPEN, 0, 0);
  while (ScePlayerPortGet().PlGetStatus() & PL_STATUS_WINDOW) EvtWait(1);
  if (auto* player = static_cast<EnemyBase*>(g_PlayerUnit)) EmHitSetTimer(&player->hitRecord, 0, 128);
  PadLock(GAME_PAD_LOCK_LOW, GAME_PAD_LOCK_HIGH);
  EvtWait(15);
  SceEventLock(0);
  StatFlagSet(kStatusCarrier);
  RoomPauseRun(g_PlayerUnit, 1);
  // Armed only after the lock, the status flag and the pause setting are in place, since
  // CarrierEnd releases the lock and clears the flag.
  RoomSkipArm(CarrierEnd, -1);
  ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  if (g_work->music >= 0) BgmControl(g_work->music, BGM_CONTROL_PLAY, 0, 0);
  CarrierSetUp();
  ActorSetPauseRun(&g_work->carrier, 1);
  g_work->carrierGroup = RoomEffectGroup();
  RoomEffect(nullptr, 1, 9, kEffectId, g_work->carrierGroup);
  RoomCamera(4);
  RoomCameraWait();
  RoomEffectsEnd(g_work->carrierGroup);
  // The group number is used again after its first effect has been ended, so CarrierEnd still
  // needs to end just one group.
  RoomEffect(nullptr, 1, 10, kEffectId, g_work->carrierGroup);
  RoomCamera(5);
  // Waits until the carrier is down to a height of 300. A carrier that no longer exists also ends
  // the wait, which would otherwise hold the sequence for good.
  for (ModelObject* c; (c = ActorGet(&g_work->carrier)) && c->position.y > kLandedHeight;) EvtWait(1);
  EvtWait(30);
  RoomCameraWait();
  ActorSetPauseRun(&g_work->carrier, 0);
  RoomEffectsEnd(g_work->carrierGroup);
  Landed();
  ActorSetPauseRun(&g_work->landed, 1);
  RoomCamera(6);
  RoomCameraWait();
  // Disarmed first, so that a late skip cannot run the ending a second time.
  RoomSkipDisarm();
  CarrierEnd(0);
}

// ---- Ambushes and the reinforcement -------------------------------------------------------------------

void AmbushA(uint32_t) {
  RoomFlagOn(kFlagAmbushA);
  for (int entry : {223, 224, 225, 227, 228, 229}) ActorRelease(Handle(entry));
  for (int entry : {221, 226, 231, 232, 245}) Bind(Handle(entry), entry);
  struct Walk {
    int entry, from, to;
  };
  // Each row gives an entry, the area it starts from and the area it walks to: entry 226 goes from
  // the centre of area 10 to that of area 11.
  constexpr Walk kWalks[5] = {{226, 10, 11}, {221, 12, 13}, {232, 14, 15}, {245, 16, 17}, {231, 18, 19}};
  for (int k = 0; k < 5; ++k) {
    const Vec4 points[2] = {RoomAreaCentre(kWalks[k].from), RoomAreaCentre(kWalks[k].to)};
    RoomTrace("ActorStartScript %d", kWalks[k].entry);
    // The routes are kept in the work block, one for each walker, because this task ends as soon
    // as they are started.
    ActorStartScript(&g_work->walkers[k], kWalks[k].entry, points, 2, 0, 0);
  }
  EvtTaskEnd();
}

void AmbushB(uint32_t) {
  RoomFlagOn(kFlagAmbushB);
  for (int entry : {237, 242, 244}) {
    // The handle is bound first so that the release below has the entry to act on.
    BindEx(Handle(entry), entry);
    ActorRelease(Handle(entry));
  }
  for (int entry : {239, 233, 234, 235}) Bind(Handle(entry), entry);
  EvtTaskEnd();
}

void AmbushC(uint32_t) {
  RoomFlagOn(kFlagAmbushC);
  struct Post {
    int entry;
    Vec4 at;
  };
  const Post kPosts[3] = {{237, {5440.0f, 3200.0f, -2220.0f, 1.0f}},
                          {242, {10960.0f, 3200.0f, -10500.0f, 1.0f}},
                          {244, {-1840.0f, 3200.0f, -15170.0f, 1.0f}}};
  for (const Post& p : kPosts) {
    ActorHandle* h = Handle(p.entry);
    BindEx(h, p.entry);
    // Only an active enemy is moved to its post; the others stay as they are.
    if (ActorIsActive(h)) ROOM_CALL(ActorCallOp16, h, &p.at, 1);
  }
  for (int entry : {kEntryCarrier, kEntryLanded}) {
    ActorHandle h{};
    BindEx(&h, entry);
    // Clears away the carrier and the landed enemy if they are still live but no longer active.
    if (ActorIsLive(&h) && !ActorIsActive(&h)) ActorRelease(&h);
  }
  EvtTaskEnd();
}

void ReinforceTask(uint32_t) {
  EvtWait(2);
  for (;; EvtWait(1)) {
    // Ends the task on a visit after the reinforcement has come, and also one pass after the flag
    // is set below.
    if (RoomFlagIs(kFlagReinforced)) return EvtTaskEnd();
    if (!FlagArrayTest(kGlobalCarrier)) continue;
    bool gone = false;
    // One inactive enemy among the five is enough. With 223 to 227 active and 228 not, entry 229
    // is bound.
    for (int entry : {223, 224, 225, 227, 228}) gone = gone || !ActorIsActive(Handle(entry));
    if (!gone) continue;
    Bind(Handle(229), 229);
    RoomFlagOn(kFlagReinforced);
  }
}

}  // namespace

void R11dInit() {
  // Comes first because the handlers and tasks below work through g_work; without the block
  // nothing is registered or started.
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  g_work->music = -1;
  RoomEffect(g_PlayerUnit, 3, 1, kPlayerEffectId, 0);
  RoomEffect(g_PlayerUnit, 1, 0, kPlayerEffectId, 0);
  StatFlagSet(kStatusRain);
  // Requests the module for the carrier's enemy type at load, ahead of the sequence that binds it.
  ROOM_CALL(ReadModuleGet, EmSetEntryGetType(kEntryCarrier), nullptr, 0);
  if (RoomFlagIs(kFlagWave))
    ST1_START(WaveEvent);
  else
    RoomAreaSet(kAreaWave, WaveEvent);
  if (RoomDoorUnlockIs(kDoorUnlockNote))
    RoomSetObjShow(kObjNote, false);
  else
    RoomAreaSet(kAreaNote, NoteEvent);
  uint32_t length = 0;
  if (const uint8_t* effects = RoomDataBlock(kBlockEffects, &length))
    SceEffectPortGet().EffDataRegister(effects, length, kEffectBank, 0);
  else
    RoomFault("effect block %d", kBlockEffects);
  AreaSetPartnerHook(3, GateHook3);
  AreaSetPartnerHook(4, GateHook4);
  AreaSetPartnerHook(5, GateHook5);
  // On a first visit these two tasks are left to IntroEnd, so that they do not run during the
  // sweep.
  if (RoomFlagIs(kFlagIntro)) {
    ST1_START(LightningTask);
    ST1_START(MusicTask);
  } else {
    ST1_START(IntroTask);
  }
  if (RoomFlagIs(kFlagCarrier)) {
    CarrierState();
  } else {
    RoomSetObjShow(kObjLanded, false);
    RoomAreaSet(kAreaCarrier, CarrierEvent);
  }
  if (RoomDoorUnlockIs(kDoorUnlockKey)) {
    KeyPointOff();
  } else {
    EnemyBase* door = nullptr;
    if (EtcGetDoor(kEtcKeyDoor, &door)) {
      RoomUnitSet(&g_work->keyDoor, door);
      // Ties the door's lock to the flag that KeyWatch sets when the key is used.
      ROOM_CALL(EmDoorSetLock, door, static_cast<int>(kDoorUnlockKey));
    }
    RoomAreaSet(kAreaKeyDoor, KeyDoor);
    ST1_START(KeyWatch);
  }
  ROOM_CALL(RoomFseGroupDefaults, 0, 0, 3);
  ObjDevice* device = nullptr;
  if (EtcGetDevice(kEtcDevice, &device)) ROOM_CALL(ObjDeviceSetCamera, device, kDeviceValue);
  // Each ambush sets its own flag when it runs, so it is registered only until it has happened
  // once.
  if (!RoomFlagIs(kFlagAmbushA)) RoomAreaSet(kAreaAmbushA, AmbushA);
  if (!RoomFlagIs(kFlagAmbushB)) RoomAreaSet(kAreaAmbushB, AmbushB);
  if (!RoomFlagIs(kFlagAmbushC)) RoomAreaSet(kAreaAmbushC, AmbushC);
  // Bound before ReinforceTask starts, since that task reads five of these handles and takes an
  // inactive one as a loss.
  for (int entry : {220, 223, 224, 225, 227, 228}) Bind(Handle(entry), entry);
  ST1_START(ReinforceTask);
}

// Nothing is done per frame here; the room's continuing work runs in the tasks started above.
void R11dFrame() {}
