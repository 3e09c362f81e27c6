// Room 0x50c: a chapter's end. The partner waits in the room and speaks now and then; the exit area
// plays the closing scenes (r50cs00, the replayed r206s00, r50cs01), a skip of either of the first two
// dropping the rest (room flag 10), then chapter 22's end with exit area 20.
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st5/st5_middle.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : uint32_t { kFlagSkipped = 10 };
enum : int { kChapter = 22, kExitArea = 20, kAreaExit = 12, kBlockWait = 28 };
enum : int { kVoice = 6, kVoiceAfterCount = 5, kVoiceCountLimit = 8, kFirstVoice = 240 };
enum : uint32_t { kWaitMotionFlags = 5 };
constexpr char kScene00[] = "event/evd/r50cs00.evd", kScene206[] = "event/evd/r206s00.evd",
               kScene01[] = "event/evd/r50cs01.evd";

struct R50cWork {
  uint32_t voice;      // the last voice's handle
  int32_t voiceTimer;  // frames to the next voice
  int32_t voiceCount;  // compared, never advanced: only voice 6 plays
  MotionData wait;     // the partner's waiting motion
};
R50cWork* g_work = nullptr;

// 60 to 119 frames.
int32_t VoiceGap() { return 60 - static_cast<int32_t>(MathRandF() * -60.0f); }

void PartnerVoice(uint32_t) {
  R50cWork& w = *g_work;
  for (w.voiceTimer = kFirstVoice;; EvtWait(1)) {
    if (--w.voiceTimer > 0) continue;
    w.voiceTimer = VoiceGap();
    int voice = kVoice;
    if (w.voiceCount > kVoiceCountLimit) {
      w.voiceCount = 0;
      voice = kVoiceAfterCount;
    }
    if (ModelObject* p = g_PartnerUnit) w.voice = RoomSound(voice, &p->position);
  }
}

void Exit(uint32_t) {
  SceEventLock(0);
  St5SoundsStop(true, {0, 1});
  RoomPlayScene(kScene00, 0);
  if (!RoomFlagIs(kFlagSkipped)) RoomPlayScene(kScene206, 0);
  if (!RoomFlagIs(kFlagSkipped)) RoomPlayScene(kScene01, EVT_PLAY_FADE_IN);
  RoomTrace("SceChapterEndB %d %d", kChapter, kExitArea);
  SceChapterEndB(kChapter, kExitArea);
  EvtWait(1);
  EvtTaskEnd();
}

// r50cs00 and r206s00 fast-forwarded: the rest of the chain is dropped.
void SceneSkipped(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_SKIPPED) RoomFlagOn(kFlagSkipped);
}
void Scene01(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_END) SceEffectPortGet().FadeSet(1, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, 0, 0);
}

void PartnerWaits() {
  const Vec4 at{0.0f, 0.0f, 900.0f, 1.0f};
  const float point[4] = {at.x, at.y, at.z, 1.0f};
  ROOM_CALL(ScePlayerPortGet().PartnerSpawn, 1, point, -3.14f);
  RoomTrace("PartnerCommand 5");
  ScePlayerPortGet().PartnerCommand(5, 0);
  auto* partner = static_cast<EnemyBase*>(g_PartnerUnit);
  if (!partner) return RoomFault("no partner");
  if (RoomMotionBind(&g_work->wait, kBlockWait)) ModelMotSet(partner, &g_work->wait, 0, 0, kWaitMotionFlags, nullptr);
  partner->hitRecord.timer = EM_HIT_TIMER_HOLD;
  ModelSetPos(partner, &at);
}

}  // namespace

void R50cInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  RoomAreaSet(kAreaExit, Exit);
  EvtRegisterFunc("evt_r206s00_func", SceneSkipped);
  EvtRegisterFunc("evt_r60cs00_func", SceneSkipped);
  EvtRegisterFunc("evt_r60cs01_func", Scene01);
  PartnerWaits();
  RoomStart(PartnerVoice);
  RoomAreasEnable({10, 11}, 0);
}

void R50cFrame() {}
