// Room 0x51d: the duel with the enemy of set entry 0 (type 0x3f in the game data). Every entry plays
// the scene r329s00 (unless system flag 25 holds it back) and the opening pose of both, skippable; then
// the fight, until the enemy asks for its final sequence: the room holds it, lets it go on and waits
// until it is done (or gone), plays r51ds00 and moves on to room 0x51e. The per-frame function keeps the
// player above y -323 in one zone of the floor.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st5/st5_middle.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/emitter/snd_emitter.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_areas.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : uint32_t { kFlagEntered = 0, kGlobalFastForwarded = 0, kSysFlagNoOpening = 25 };
enum : uint32_t { kFoeHeld = 0x1, kFoeFree = 0x2 };
enum : uint16_t { kNextRoom = 0x51e };
enum : int { kMusic = 279, kBlockPose = 27, kEmitter = 1, kFadeSlot = 2 };
constexpr char kSceneOpen[] = "event/evd/r329s00.evd", kSceneEnd[] = "event/evd/r51ds00.evd";

// The floor zone the player is kept above.
constexpr float kZoneX0 = -3200.0f, kZoneX1 = -450.0f, kZoneZ0 = -9287.0f, kZoneZ1 = -4500.0f, kFloorY = -323.0f;

struct R51dWork {
  ActorHandle foe;  // the one-entry handle array ActorBindSlot fills
  Vec4 playerPos, playerRot, foePos, foeRot;
  MotionData pose;
};
R51dWork* g_work = nullptr;

void BodyBits(ModelObject* unit, bool on) {
  if (!unit) return;
  if (on)
    unit->body.flags |= HIT_BODY_ON;
  else
    unit->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
}
void Place(ModelObject* unit, const Vec4& at, const Vec4& turn) {
  if (!unit) return;
  ModelSetPos(unit, &at);
  ModelSetRot(unit, &turn);
}

void Scene(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_SKIPPED) RoomGlobalOn(kGlobalFastForwarded);
}

void Fight(uint32_t) {
  EvtWait(1);
  ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  EmTypePort& type = EmTypePortGet();
  EnemyBase* foe = nullptr;
  while (!(foe = ActorGetEnemy(&g_work->foe)) || !type.Em3fIsDying(foe)) EvtWait(1);
  SceEventLock(1);
  ActorSetPauseRun(&g_work->foe, 1);
  RoomTrace("Em3fSetDieGo");
  type.Em3fSetDieGo(foe);
  ROOM_CALL(BgmRoomStop, 2);
  // A foe no longer live counts as done: its bytes are read only while it lives.
  while ((foe = ActorGetEnemy(&g_work->foe)) && !type.Em3fIsDeathDone(foe)) EvtWait(1);
  RoomTrace(foe ? "Em3fDeathDone" : "Em3fGone");
  ActorSetPauseRun(&g_work->foe, 0);
  SceEventUnlock(0);
  St5SoundsStop(false, {ROOM_SOUND_CATEGORY});
  RoomPlayScene(kSceneEnd, 0);
  SceEffectPortGet().FadeSet(kFadeSlot, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, 0, 0);
  const Vec4 at{-18576.0f, 23311.0f, 41248.0f, 1.0f}, turn{0.0f, -0.93f, 0.0f, 0.0f};
  ROOM_CALL(SceJumpRoom, kNextRoom, &at, &turn, 0, 1);
  EvtTaskEnd();
}

// The end of the opening pose (also its skip): both back where they stood, the foe set free, the fight.
void Resume(uint32_t) {
  ModelObject* player = g_PlayerUnit;
  RoomPauseRun(player, 0);
  Place(player, g_work->playerPos, g_work->playerRot);
  BodyBits(player, true);
  ActorSetPauseRun(&g_work->foe, 0);
  ActorSetPos(&g_work->foe, &g_work->foePos);
  ActorSetRot(&g_work->foe, &g_work->foeRot);
  if (EnemyBase* foe = ActorGetEnemy(&g_work->foe)) {
    foe->placeFlags |= kFoeHeld | kFoeFree;
    BodyBits(foe, true);
  }
  RoomStart(Fight);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Entry(uint32_t) {
  ROOM_CALL(SndEmitterEnable, kEmitter, 0);
  EvtWait(1);
  ActorBindSlot(0, 0, 0, &g_work->foe);
  RoomFlagOn(kFlagEntered);
  ActorGetPos(&g_work->foe, &g_work->foePos);
  ActorGetRot(&g_work->foe, &g_work->foeRot);
  if (const ModelObject* p = g_PlayerUnit) {
    g_work->playerPos = p->position;
    g_work->playerRot = p->rotation;
  }
  if (!SysFlagTest(kSysFlagNoOpening)) RoomPlayScene(kSceneOpen, 0);
  ROOM_CALL(SndEmitterEnable, kEmitter, 1);
  SceEventLock(0);
  ROOM_CALL(BgmPlay, 1, kMusic, BGM_RESUME, 0, 0);
  RoomSkipArm(Resume, -1);
  const Vec4 origin{0.0f, 0.0f, 0.0f, 1.0f}, still{};
  if (ModelObject* player = g_PlayerUnit) {
    SceUnitEventBegin(player);
    player->SetPauseRun(1);
    Place(player, origin, still);
    BodyBits(player, false);
    if (RoomMotionBind(&g_work->pose, kBlockPose)) ModelMotSet(player, &g_work->pose, 0, 0, MOT_PLAY_ROOT_MOTION, nullptr);
  }
  ActorSetPauseRun(&g_work->foe, 1);
  ActorSetPos(&g_work->foe, &origin);
  ActorSetRot(&g_work->foe, &still);
  if (EnemyBase* foe = ActorGetEnemy(&g_work->foe)) {
    BodyBits(foe, false);
    foe->placeFlags |= kFoeHeld;
  }
  while (!RoomMotionEnded(g_PlayerUnit)) EvtWait(1);
  RoomSkipDisarm();
  Resume(0);
}

}  // namespace

void R51dInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  EvtRegisterFunc("evt_r329s00_51d_func", Scene);
  for (uint8_t n = 0; n < 4; ++n) CamAreaSetState(1, n, 0);
  ROOM_CALL(ReadModuleGet, EmSetEntryGetType(0), nullptr, 0);
  AreaSetPromptStyle(6, 1);
  AreaSetPromptStyle(7, 1);
  RoomStart(Entry);
}

void R51dFrame() {
  ModelObject* p = g_PlayerUnit;
  if (!g_work || !p) return;
  const Vec4& at = p->position;
  if (at.x < kZoneX0 || at.x > kZoneX1 || at.z < kZoneZ0 || at.z > kZoneZ1 || at.y > kFloorY) return;
  const Vec4 lifted{at.x, kFloorY, at.z, 1.0f};
  ModelSetPos(p, &lifted);
}
