// Room 0x11f, a scene chain with a quick-time prompt. Area 24 plays r11fs00, whose callback posts the
// prompt from cut 17 frame 20; answered, r11fs02 leads into the fight with placement entry 248 (then
// 249 and 250), after which r11fs10 and the pickup scene r11fs11 on area 128 restore the room;
// unanswered, r11fs01 plays. A skip before the answer replays the meeting from r11fs00c (cut 16). The
// room also shuts a vault panel during the fight and keeps an explosive and an animated prop.
#include "prog/effect/data/eff_mode.h"
#include "prog/effect/data/eff_system.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/objem/vault/em_vault_panel.h"
#include "prog/player/partner/partner_base.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/room/st1/st1_script.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/rank.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/emitter/snd_emitter.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/sound/ambience/snd_ambience.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_areas.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"
#include "prog/scenario/setobj/set_object.h"

namespace {

// Runs a room whose story is a relay of event tasks. Setup looks at one room flag to choose
// between the finished room and the unplayed one, where it arms SceneChainEvent on an area. From
// there control passes through FightTask, EndTask, PickupEvent and PartnerTask, each started or
// armed by the step before it. The scene callback and the script that plays the scenes talk
// through global flags, while the actor handles in g_work tell the tasks when a fight is over.
enum : uint32_t { kFlagChain = 0, kFlagShortcut = 1 };
// Scene00 and PromptHit write the first and last of these, and SceneChainEvent reads them between
// scenes to choose what to play next.
enum : uint32_t { kGlobalAnswered = 0, kGlobalPickup = 1, kGlobalFightSkipped = 2, kGlobalReplay = 3 };
enum : uint32_t { kLockChain = 49, kStatusFightA = 63, kStatusFightB = 85, kStatusPartner = 101 };
enum : uint8_t { kModuleFighter = 53, kCostumeNoEffect = 4 };
enum : int { kEntryFighter = 248, kEntryFighterLater = 249, kEntrySecond = 250 };
enum : int { kAreaChain = 24, kAreaPickup = 128, kAreaShortcut = 9, kCutReplay = 16, kCutPrompt = 17 };
enum : int { kPromptFrame = 20, kPromptLabel = 37, kPromptBucket = 5 };
// The quick-time prompt: offered in any state, as an event task of attribute 2, and only its own two
// buttons (its kind, the variant: 3 both shoulder buttons, 4 both face buttons).
constexpr uint32_t kPromptFlags = PROMPT_ANY_STATE | PROMPT_EVENT_ATTR2 | PROMPT_EXCLUSIVE;
enum : uint32_t { kInstanceReplay = 0x10000000u };
enum : uint8_t { kEventModelClass = 6 };
// Game flag 23: the event lock the prompt releases while it is up.
constexpr uint32_t kGameFlagEventLock = 0x80000000u >> 23;

struct R11fWork {
  // fighter is used twice: first for entry 248, then, once that is over, for entry 249. second
  // holds entry 250.
  ActorHandle fighter, second;
  RoomUnitRef explosive, panel;
  int music;
  MotionData propMotions[3];
  MotionData eventMotions[4];
};
R11fWork* g_work = nullptr;
// The prompt's state across the scene's frames.
uint8_t g_promptActive = 0, g_promptVariant = 4;

EnemyBase* Panel() { return RoomUnit<EnemyBase>(g_work->panel); }

// Puts four models into the room with their motions. Each takes three blocks in a row from its
// first number: 27 and 28 build the object and 29 is its motion. Used after the meeting scene and
// again when the room is entered later.
void EventModels() {
  RoomSetObjsShow({1, 2}, false);
  struct Model {
    int block;
    const char* drawing;
  };
  constexpr Model kModels[4] = {{27, "XFile\\evm\\evm0500.pmd"},
                                {30, "XFile\\evm\\evm7000.pmd"},
                                {33, "XFile\\evm\\evm8300.pmd"},
                                {36, "XFile\\evm\\evm8400.pmd"}};
  const Vec4 at{0.0f, 0.0f, 0.0f, 1.0f}, turn{};
  for (int k = 0; k < 4; ++k) {
    ModelObject* o = RoomSetObjFromBlocks(kModels[k].block, kModels[k].block + 1, at, turn, kModels[k].drawing);
    // A model that can't be built is left out without stopping the others; its motion slot is
    // simply not bound.
    if (!o) continue;
    o->flags |= UNIT_FIXED_BOUND;
    o->unitClass = kEventModelClass;
    if (RoomMotionBind(&g_work->eventMotions[k], kModels[k].block + 2))
      ModelMotSet(o, &g_work->eventMotions[k], 3, 0, MOT_PLAY_ROOT_MOTION, nullptr);
  }
}

// Called at setup and again after the pickup. Costume 4 goes without the first of the two effects.
void PlayerEffects() {
  if (g_SystemWork->game.costume != kCostumeNoEffect) RoomEffect(g_PlayerUnit, 3, 42, 1, 3);
  RoomEffect(g_PlayerUnit, 3, 43, 1, 3);
}

// The spawn has to come first, as the command is meant for the partner it brings in.
void PartnerIn(const float point[4], float yaw, int command) {
  ROOM_CALL(ScePlayerPortGet().PartnerSpawn, 1, point, yaw);
  RoomTrace("PartnerCommand %d", command);
  ScePlayerPortGet().PartnerCommand(command, 0);
}

// ---- The fight ------------------------------------------------------------------------------------------

void EndTask(uint32_t);
void PickupEvent(uint32_t);

// The common ending of the fight's opening, whether watched or skipped. The music is stopped only
// after a skip; otherwise it plays on into the fight.
void FightResume() {
  if (FlagArrayTest(kGlobalFightSkipped)) BgmControl(g_work->music, BGM_CONTROL_STOP, 0, 0);
  CamReturnToArea(0);
  ActorSetPauseRun(&g_work->fighter, 0);
  ActorSetPauseRun(&g_work->second, 0);
  St1PlayerSetDown({36459.0f, -8000.0f, -63991.0f, 1.0f}, -0.25f);
  SceEventUnlock(0);
  // EndTask waits on the fighter handle, so that handle must already hold entry 249 here; with an
  // inactive one its wait would be over at once.
  ST1_START(EndTask, 0, ROOM_TASK_PLAIN);
}

// Skip handler for the opening. The fighter is restarted only if its unit exists and is live; the
// rest of the ending runs in either case.
void FightSkip(uint32_t) {
  if (auto* f = static_cast<EnemyBase*>(g_work->fighter.unit); f && ActorIsLive(&g_work->fighter)) {
    RoomTrace("Em35SkipIntro");
    EmTypePortGet().Em35Restart(f);
  }
  FightResume();
  EvtTaskEnd();
}

// Waits out the first fighter, then reuses its handle for the next entry and adds a second enemy.
// Both are set to run during the event lock, and FightResume takes that back.
void FightTask(uint32_t) {
  while (ActorIsActive(&g_work->fighter)) EvtWait(1);
  ActorRelease(&g_work->fighter);
  RoomTrace("ActorBindEnemy %d", kEntryFighterLater);
  ActorBindEnemy(&g_work->fighter, kEntryFighterLater, -1, 0, 1, 0);
  RoomTrace("ActorBindEnemy %d", kEntrySecond);
  ActorBindEnemy(&g_work->second, kEntrySecond, -1, 0, 1, 0);
  SceEventLock(0);
  ActorSetPauseRun(&g_work->fighter, 1);
  ActorSetPauseRun(&g_work->second, 1);
  CamAreaSetState(1, 0, 0);
  CamAreaSetState(2, 0, 0);
  for (uint8_t id : {7, 8}) {
    CamAreaSetState(id, 0, 1);
    CamAreaClearFlags(id, 0, 4);
    CamAreaSetFlags(id, 0, 3);
  }
  RoomCamera(5);
  g_work->music = ROOM_CALL(BgmPlay, 1, 44, BGM_RESUME, 0, 0);
  // Cleared before the skip is armed with the same flag, so FightResume can't mistake an old value
  // for a skip of this scene.
  RoomGlobalOff(kGlobalFightSkipped);
  EvtSetSkip(1, FightSkip, 0, kGlobalFightSkipped, 1);
  RoomCameraWait();
  RoomCamera(9);
  RoomCameraWait();
  // Without this a late skip could run FightResume again and start a second EndTask.
  RoomSkipDisarm();
  FightResume();
  EvtTaskEnd();
}

// Waits for the fighter alone, not for the second enemy. A fighter that is no longer active can
// still be live, and then its body is placed before the scene plays.
void EndTask(uint32_t) {
  while (ActorIsActive(&g_work->fighter)) EvtWait(1);
  SceEventLock(1);
  if (auto* f = static_cast<EnemyBase*>(g_work->fighter.unit); f && ActorIsLive(&g_work->fighter)) {
    RoomTrace("Em35EndScenePose");
    EmTypePortGet().Em35PlaceCorpse(f);
  }
  ROOM_CALL(BgmRoomStop, 2);
  RoomPlayScene("event/evd/r11fs10.evd", EVT_PLAY_FREEZE | EVT_PLAY_KEEP_PLAYER);
  // Armed only after the closing scene, so the pickup can't be reached during the fight.
  RoomAreaSet(kAreaPickup, PickupEvent);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void PartnerTask(uint32_t) {
  EvtWait(30);
  // The command is sent only when the partner isn't free already.
  if (!(ScePlayerPortGet().PartnerGetStateBits() & PARTNER_STATE_FREE)) ScePlayerPortGet().PartnerCommand(1, 0);
  if (g_PartnerUnit) RoomSound(0, &g_PartnerUnit->position, g_PartnerUnit);
  EvtWait(150);
  EvtTaskEnd();
}

void PickupEvent(uint32_t) {
  SceEventLock(0);
  // Detached before AreaTrigger below fires the same area; otherwise that trigger could start this
  // script again.
  AreaClearCallback(kAreaPickup);
  RoomPlayScene("event/evd/r11fs11.evd", 0);
  SceEventUnlock(0);
  AreaEnable(8, 1);
  EffSetPrewarmFrames(200);
  ROOM_CALL(AreaTrigger, kAreaPickup);  // the area's own pickup, its script detached
  St1PlayerSetDown({35332.0f, -8000.0f, -60179.0f, 1.0f}, 1.33f);
  RoomGlobalOn(kGlobalPickup);
  // These eight are among the objects SceneChainEvent hid. Of the other three, 19 returns below,
  // while 30 and 15 are left to ShortcutEvent.
  RoomSetObjsShow({17, 11, 4, 3, 5, 25, 8, 0}, true);
  // Areas 7 and 8 were the fight's camera areas; area 6 takes over with the same flag changes.
  CamAreaSetState(7, 0, 0);
  CamAreaSetState(8, 0, 0);
  CamAreaSetState(6, 0, 1);
  CamAreaClearFlags(6, 0, 4);
  CamAreaSetFlags(6, 0, 3);
  // Undoes the refusal set in R11fInit, so the panel is allowed from here on.
  if (EnemyBase* p = Panel()) ROOM_CALL(EmVaultPanelAllow, p, 1, 0);
  while (EffModeTest(0)) EvtWait(1);
  RoomEffectsEnd(2);
  RoomEffect(nullptr, 1, 5, 1, 0);
  PlayerEffects();
  StatFlagClear(kStatusFightA);
  StatFlagClear(kStatusFightB);
  // Object 13 was shown by Scene11 at the end of the pickup scene and is hidden again here, so
  // this has to come after that scene.
  RoomSetObjsShow({20, 12, 13, 16}, false);
  RoomSetObjShow(19, true);
  const float point[4] = {44154.0f, -8000.0f, -48080.0f, 1.0f};
  PartnerIn(point, 2.987f, 0);
  ST1_START(PartnerTask, 0, ROOM_TASK_PLAIN);
  EvtTaskEnd();
}

// ---- The scene chain -----------------------------------------------------------------------------------

void PromptHit(void*, int32_t) { RoomGlobalOn(kGlobalAnswered); }

// Drives the prompt. The start picks variant 3 or 4 from the lowest random bit, and cut 17 frame
// 20 turns the prompt on. While it is on, each call offers it again until PromptHit has set the
// answered flag; the next call then turns it off and allows skipping again.
void Scene00(EventInstance* e, uint32_t) {
  switch (e->phase) {
    case EVT_PHASE_START:
      RoomGlobalOff(kGlobalAnswered);
      g_promptVariant = (MathRand() & 1u) ? 3 : 4;
      RoomTrace("PromptVariant %d", g_promptVariant);
      // On a replay the scene is wound forward to cut 16, just ahead of the prompt's cut 17, so
      // the player still has to face it.
      if (FlagArrayTest(kGlobalReplay)) {
        e->eventFlags |= kInstanceReplay;
        e->eventFlags |= EVT_FLAG_FF_TO_CUT;
        e->targetCut = kCutReplay;
        RoomTrace("EvtFastForward %d", kCutReplay);
        EvtFastForward(e, 1);
      }
      break;
    case EVT_PHASE_FRAME:
      // Skipping is closed one cut before the prompt, so the prompt itself can't be skipped past.
      if (e->cut == kCutReplay) EvtDisableSkip(e);
      if (e->cut == kCutPrompt && e->frame == kPromptFrame) g_promptActive = 1;
      break;
    case EVT_PHASE_END:
      g_promptActive = 0;
      return;
    case EVT_PHASE_SKIPPED:
      // Records the skip, which makes SceneChainEvent play the replay scene before it looks for an
      // answer.
      if (!(e->eventFlags & EVT_FLAG_SKIP_NOW)) RoomGlobalOn(kGlobalReplay);
      break;
  }
  if (!g_promptActive) return;
  if (FlagArrayTest(kGlobalAnswered)) {
    g_promptActive = 0;
    EvtEnableSkip(e);
    return;
  }
  EvtReleaseScreen(e);
  ActionPromptAdd(g_ActionPrompts, kPromptLabel, kPromptBucket, PromptHit, nullptr, kPromptFlags, g_promptVariant,
                  PROMPT_EVENT, 0);
  // Clears this one bit and leaves the other game flags as they are. It is done on every call
  // while the prompt is up.
  g_SystemWork->room.gameFlags &= ~kGameFlagEventLock;
}

// Gives scenes that need nothing from the room a callback to register.
void SceneNone(EventInstance*, uint32_t) {}

void Scene11(EventInstance* e, uint32_t) {
  // A skip is handled like a normal end, so the objects come out the same both ways.
  if (e->phase != EVT_PHASE_END && e->phase != EVT_PHASE_SKIPPED) return;
  RoomSetObjsShow({14, 13, 18}, true);
  RoomSetObjShow(20, false);
  RoomSetObjsShow({21, 22}, true);
}

void SceneChainEvent(uint32_t) {
  // Set at once, so a later visit sets up the finished room instead of arming this chain again.
  RoomFlagOn(kFlagChain);
  RoomDoorUnlockOff(kLockChain);
  AreaEnable(kAreaChain, 0);
  for (int s : {0, 1}) SndAmbienceSetVolume(s, 1, 600);
  SceEventLock(0);
  RoomTrace("PartnerCommand 2");
  ScePlayerPortGet().PartnerCommand(2, 0);
  RoomSetObjsShow({17, 11, 4, 3, 5, 25, 8, 0, 19, 30, 15}, false);
  RoomSetObjShow(16, true);
  EvtHoldFont(1);
  RoomPlayScene("event/evd/r11fs00.evd", 0);
  if (FlagArrayTest(kGlobalReplay)) RoomPlayScene("event/evd/r11fs00c.evd", 0);
  // Placed before the answer is tested, so the models are there for either outcome.
  EventModels();
  if (!FlagArrayTest(kGlobalAnswered)) {
    RoomPlayScene("event/evd/r11fs01.evd", EVT_PLAY_HOLD);
    // Unanswered, the chain stops here and no fighter is bound.
    return EvtTaskEnd();
  }
  ROOM_CALL(ReadModuleGet, kModuleFighter, nullptr, 0);
  RoomPlayScene("event/evd/r11fs02.evd", 0);
  EvtHoldFont(0);
  RoomTrace("ActorBindEnemy %d", kEntryFighter);
  // Must precede the start of FightTask, whose first act is to wait on this handle.
  ActorBindEnemy(&g_work->fighter, kEntryFighter, -1, 1, 1, 1);
  ROOM_CALL(GameRankFloor);
  St1PlayerSetDown({37520.0f, -8000.0f, -63991.0f, 1.0f}, -0.25f);
  SceEventUnlock(0);
  // Both status flags stay set through the fight; PickupEvent clears them.
  StatFlagSet(kStatusFightA);
  StatFlagSet(kStatusFightB);
  RoomEffectsEnd(3);
  RoomEffect(nullptr, 1, 0, 2561, 0);
  RoomEffect(nullptr, 1, 4, 2049, 2);
  ST1_START(FightTask, 0, ROOM_TASK_PLAIN);
  for (int n : {0, 1}) SndEmitterEnable(n, 1);
  EvtTaskEnd();
}

void ShortcutEvent(uint32_t) {
  // Keeps R11fInit from arming this area again.
  RoomFlagOn(kFlagShortcut);
  RoomSetObjsShow({30, 15}, true);
  EvtTaskEnd();
}

}  // namespace

void R11fInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  g_promptActive = 0;
  if (RoomFlagIs(kFlagChain)) {
    EventModels();
    RoomSetObjShow(20, false);
    RoomSetObjShow(21, true);
    AreaEnable(4, 0);
    RoomEffect(nullptr, 1, 0, 2561, 0);
    RoomEffect(nullptr, 1, 6, 1, 0);
  } else {
    ROOM_CALL(ReadModuleGet, kModuleFighter, nullptr, 0);
    RoomAreaSet(kAreaChain, SceneChainEvent);
    EvtRegisterFunc("evt_r11fs00_func", Scene00);
    EvtRegisterFunc("evt_r11fs01_func", SceneNone);
    EvtRegisterFunc("evt_r11fs02_func", SceneNone);
    EvtRegisterFunc("evt_r11fs10_func", SceneNone);
    EvtRegisterFunc("evt_r11fs11_func", Scene11);
    RoomSetObjShow(20, true);
    RoomSetObjsShow({21, 22}, false);
    // The status flag lets the partner be brought in once only, at the player's own position and
    // facing.
    if (!StatFlagTest(kStatusPartner) && g_PlayerUnit) {
      StatFlagSet(kStatusPartner);
      const Vec4& at = g_PlayerUnit->position;
      const float point[4] = {at.x, at.y, at.z, 1.0f};
      PartnerIn(point, g_PlayerUnit->rotation.y, 1);
    }
    AreaEnable(8, 0);
    PlayerEffects();
  }
  EnemyBase* panel = nullptr;
  // The panel starts hidden, disabled and not allowed, and its reference is kept so that
  // PickupEvent can allow it later.
  if (EtcGetVaultPanel(11, &panel)) {
    RoomUnitSet(&g_work->panel, panel);
    ROOM_CALL(EmVaultPanelEnable, panel, 0);
    EmVaultPanelSetFlag(panel, 3, 1);
    ROOM_CALL(EmVaultPanelAllow, panel, 0, 0);
    RoomUnitShow(panel, false);
    panel->hp = 0;
  }
  EnemyBase* explosive = nullptr;
  if (EtcGetEm58(9, &explosive))
    RoomUnitSet(&g_work->explosive, explosive);
  else
    AreaEnable(7, 0);
  for (int n : {0, 1}) SndEmitterEnable(n, 0);
  uint32_t modelLength = 0, textureLength = 0;
  uint8_t* model = RoomDataBlock(39, &modelLength);
  uint8_t* texture = RoomDataBlock(40, &textureLength);
  if (!model || !texture) {
    RoomFault("animated prop blocks 39 and 40");
  } else {
    const Vec4 at{38391.0f, -5950.0f, -38581.0f, 1.0f}, turn{0.0f, -0.49f, 0.0f, 0.0f};
    if (EnemyBase* prop = ROOM_CALL(EmAnimPropCreate, PlacementData{model, modelLength, texture, textureLength}, &at, &turn, 2)) {
      ModelPmdAttach("XFile\\Obj\\obm\\obm9c00.pmd", prop, nullptr, MODEL_PMD_CLASS_ROOM);
      MotionData* m = g_work->propMotions;
      // The slots take blocks 41, 43 and 42, in that order. Binding stops at the first failure,
      // and the prop then gets none of the three.
      if (RoomMotionBind(&m[0], 41) && RoomMotionBind(&m[1], 43) && RoomMotionBind(&m[2], 42))
        EmAnimPropSetMotions(prop, &m[0], &m[1], &m[2]);
    }
  }
  if (!RoomFlagIs(kFlagShortcut)) RoomAreaSet(kAreaShortcut, ShortcutEvent);
  // Runs after both branches above, so every entry starts with 16 hidden and 19 shown.
  RoomSetObjShow(16, false);
  RoomSetObjShow(19, true);
}

void R11fFrame() {
  if (!g_work) return;
  const EnemyBase* e = RoomUnit<EnemyBase>(g_work->explosive);
  // A null unit covers both an explosive that has gone and one that setup never found.
  if (!e || e->hp <= 0) AreaEnable(7, 0);
}
