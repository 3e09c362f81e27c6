// Room 0x108: a seven-position dial whose lamps, once set as its table wants, open a gate to an item
// (progress flag 16 keeps it open), a shootable bell that calls reinforcements, two communicator
// calls, a one-time camera view with its own music, two ambience streams crossfaded by area 5 and
// music that follows alert enemies.
#include <cmath>

#include "prog/effect/instance/eff_instance.h"
#include "prog/effect/light/light_manager.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_family.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/menu/subscreen/ss_comm_call.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/room/frame/room_dial.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/room/st1/st1_script.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/ambience/snd_ambience.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// The dial area does two jobs in turn: it runs DialEvent until the puzzle is solved, then ArmPrize
// hands the same area to PrizeArea. R108Init takes the work block first, since the ambience task
// and the view write to it, then starts looping tasks for music, ambience and the bell and arms
// the areas that the flags still allow. The music and ambience loops act when their state changes,
// not on each pass.
enum : uint32_t { kFlagCall6 = 0, kFlagView = 1 };
enum : uint32_t { kProgressSolved = 16, kProgressCall7 = 44, kShopFlagPrize = 1, kSysFlagClear = 20 };
enum : uint8_t { kModule23 = 23 };
enum : int { kPrizeArea = 130, kDialArea = 10, kPrizeLabel = 40 };
constexpr float kGateOpen = 220.0f;

RoomDial g_dial{};

// The room's work block: the ambience byte and the view's music channel.
struct R108Work {
  uint8_t quietStream0;
  // Kept here because ViewSkip receives nothing but a number and must still find the channel to
  // fade.
  int32_t viewChannel;
};
R108Work* g_work = nullptr;

// ---- The dial -----------------------------------------------------------------------------------------

void PrizeArea(uint32_t) {
  ROOM_CALL(AreaTrigger, kPrizeArea);
  AreaEnable(kDialArea, 0);
  EvtTaskEnd();
}
void ArmPrize() {
  RoomAreaSet(kDialArea, PrizeArea);
  AreaSetPromptLabel(kDialArea, kPrizeLabel);
}

void DialEvent(uint32_t) {
  SceEventLock(0);
  LightEnableGroup127();
  if (RoomDialAsk(&g_dial, 5)) {
    RoomDialGates(g_dial, 1.0f);
    RoomProgressOn(kProgressSolved);
    ArmPrize();
  }
  // Reached whether the dial was solved or not, so the camera and the event lock are given back
  // either way.
  RoomDialRest(&g_dial);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

// ---- The bell, the calls and the view -------------------------------------------------------------------

constexpr int kListEast[] = {1, 2, 45, 51, 53, 59};
constexpr int kListWest[] = {71, 75, 77, 103, 106};

void Reinforce() {
  // With seven counted, three more can still come, which makes ten; with eight the bell brings
  // nobody.
  if (SceCountEnemies(16, 32) > 7) return;
  const bool east = g_PlayerUnit && g_PlayerUnit->position.x > 13500.0f;
  int brought = 0;
  const int* list = east ? kListEast : kListWest;
  // The sizes are written out because list is a bare pointer; they must follow the two lists.
  const int count = east ? 6 : 5;
  for (int i = 0; i < count; ++i) {
    const int entry = list[i];
    // Enabled entries are passed over without counting: with 2 and 51 enabled, the east list
    // brings in 1, 45 and 53. If the list runs out, fewer than three come.
    if (EmSetEntryIsEnabled(entry)) continue;
    St1BringIn(entry, 0);
    if (++brought == 3) break;
  }
}

void BellTask(uint32_t) {
  uint32_t modelLength = 0, textureLength = 0;
  const uint8_t* model = CoreDataSlot(7, &modelLength);
  const uint8_t* texture = CoreDataSlot(8, &textureLength);
  EnemyBase* bell = nullptr;
  if (model && texture) {
    const Vec4 at{36794.0f, 24251.0f, -23146.0f, 1.0f}, turn{0.0f, -1.19201f, 0.0f, 0.0f};
    // The prop reads its model data; the core package stays as loaded.
    bell = ROOM_CALL(EmAnimPropCreate,
                     PlacementData{const_cast<uint8_t*>(model), modelLength, const_cast<uint8_t*>(texture), textureLength},
                     &at, &turn, 1);
  }
  if (!bell) {
    RoomFault("no bell prop");
    return EvtTaskEnd();
  }
  HitShapeInitEx(bell, 0.0f, 0.0f, 500.0f, 1000.0f, 3000.0f, 1000.0f, 0, 1);
  RoomUnitRef ref;
  RoomUnitSet(&ref, bell);
  for (;; EvtWait(1)) {
    // Resolved again after each wait, because the bell can go away in between; the task then ends
    // with it.
    EnemyBase* b = RoomUnit<EnemyBase>(ref);
    if (!b) return EvtTaskEnd();
    if (EmAnimPropGetHit(b) != 1) continue;
    const uint8_t kind = b->hitRecord.kind;
    const Vec4 at = b->position;
    // The first 13 is a hit kind, the last a sound number; kinds other than the four listed play
    // sound 12.
    RoomSound(kind == 13 || kind == 15 || kind == 18 || kind == 19 ? 13 : 12, &at);
    Reinforce();
  }
}

void NoticeArea(uint32_t) {
  RoomSound(7);
  RoomMessage(0, 0);
  if (!GameProgressFlagTest(kProgressCall7)) {
    // Raised before the call, this flag keeps call 7 to one time and also shuts off call 6 in
    // CallA, so 6 can come before 7 but not after it.
    RoomProgressOn(kProgressCall7);
    ROOM_CALL(SsCommCall, 7, 0, 22600.0f, 11775.0f, -26200.0f, 1.6f);
  }
  EvtTaskEnd();
}

void CallA(uint32_t) {
  if (!GameProgressFlagTest(kProgressCall7)) {
    RoomFlagOn(kFlagCall6);
    ROOM_CALL(SsCommCall, 6, 0, 0.0f, 0.0f, 0.0f, 0.0f);
  }
  EvtTaskEnd();
}

void ViewEnd() {
  CamReturnToArea(0);
  BgmControl(g_work->viewChannel, BGM_CONTROL_FADE, 200, 0);
  SceEventUnlock(0);
}
void ViewSkip(uint32_t) {
  ViewEnd();
  EvtTaskEnd();
}
void ViewEvent(uint32_t) {
  RoomFlagOn(kFlagView);
  // The channel has to be stored before the skip is armed, as a skip ends in ViewEnd, which fades
  // it.
  g_work->viewChannel = ROOM_CALL(BgmPlay, 0, 51, BGM_RESUME, 0, 0);
  RoomSkipArm(ViewSkip, -1);
  SceEventLock(1);
  ROOM_CALL(EffKillAll);
  RoomCamera(11);
  RoomCameraWait();
  // Disarmed before the normal end, so that a late skip does not run ViewEnd a second time.
  RoomSkipDisarm();
  ViewSkip(0);
}

// ---- Ambience and music -----------------------------------------------------------------------------------

void Crossfade(int quiet, int loud) {
  RoomTrace("Ambience %d quiet", quiet);
  SndAmbienceRestoreVolume(loud, 2000);
  // The quiet stream is taken down to 1 and not stopped, so the next change can bring it back.
  SndAmbienceSetVolume(quiet, 1, 2000);
}

void AmbienceTask(uint32_t) {
  EvtWait(1);
  const bool fromR109 = g_SystemWork->game.previousRoom == 0x109;
  SndAmbienceStart(0, fromR109 ? 1 : 0);
  SndAmbienceStart(1, fromR109 ? 0 : 1);
  // The byte must match the two starts. From 0x109, stream 0 starts with 1, stream 1 with 0 and
  // the byte is 1, so a player already in area 5 causes no crossfade.
  g_work->quietStream0 = fromR109 ? 1 : 0;
  for (;; EvtWait(1)) {
    const bool inside = AreaIsTouched(5) != 0;
    if (inside && !g_work->quietStream0) {
      g_work->quietStream0 = 1;
      Crossfade(0, 1);
    } else if (!inside && g_work->quietStream0) {
      g_work->quietStream0 = 0;
      Crossfade(1, 0);
    }
  }
}

void MusicTask(uint32_t) {
  for (bool on = false;; EvtWait(1)) {
    const bool alert = ActorFamilyEngagedNear(g_PlayerUnit, 9e8f);
    if (alert && !on) {
      ROOM_CALL(BgmRoomPlay, 1, 0, 1);
      on = true;
    } else if (!alert && on) {
      St1FightMusicOff();
      on = false;
    }
  }
}

}  // namespace

void R108DialSetUp(int dial, int gateA, int gateB, int message) {
  RoomDialSetUp(&g_dial, dial, gateA, gateB, message);
  AreaEnable(kPrizeArea, 1);
  RoomPauseRun(AreaGetItemUnit(kPrizeArea), 1);
  if (GameProgressFlagTest(kProgressSolved)) {
    RoomDialGatesAt(g_dial, kGateOpen);
    // Once the shop flag is set as well, neither script is armed and the dial area gets none from
    // here.
    if (!ShopFlagTest(kShopFlagPrize)) ArmPrize();
  } else {
    RoomAreaSet(kDialArea, DialEvent);
  }
}

void R108Init() {
  SysFlagClear(kSysFlagClear);
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  ST1_START(MusicTask);
  ST1_START(AmbienceTask);
  R108DialSetUp(49, 50, 51, 2);
  RoomAreaSet(4, NoticeArea);
  ST1_START(BellTask);
  ROOM_CALL(ReadModuleGet, kModule23, nullptr, 0);
  if (!RoomFlagIs(kFlagCall6)) RoomAreaSet(6, CallA);
  if (!RoomFlagIs(kFlagView)) RoomAreaSet(18, ViewEvent);
  AreaSetPromptStyle(4, 1);
}

void R108Frame() {}
