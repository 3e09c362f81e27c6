/*
 * Plays the lift's departure and arrival as event-task bodies that wait frame by frame and end
 * their own task. Each starts with LiftCar, which can refuse before anything is locked or hidden,
 * then locks events, puts the weapons away and starts the three motions through LiftPlay.
 * LiftFrames counts the scene's frames and times the partner's lines. A departure ends in a fade
 * and hands over to the area, while an arrival takes the car away and shows the hidden objects
 * again. Both scenes share one static set of motion records.
 */
#include "prog/room/st2/st2_lift.h"

#include <initializer_list>
#include <utility>

#include "prog/effect/fade/fade.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_script.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_object_port.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr char kCarModel[] = "XFile\\Obj\\obm\\obm5e00.pmd";
enum : int { kStreamDepart = 228, kStreamArrive = 229, kMessageStay = 118, kCostumeLines = 2 };
enum : int { kBlocksDepart = 27, kBlocksArrive = 32 };
enum : uint32_t { kStreamFlags = 0x80000003u };
enum : int { kPartnerFollow = 1, kPartnerHold = 5, kPartnerLine = 8 };

void Command(int command, int flags = 0) {
  RoomTrace("PartnerCommand %d %d", command, flags);
  ScePlayerPortGet().PartnerCommand(command, flags);
}
void Place(ModelObject* unit, const Vec4& at, float yaw) {
  if (!unit) return;
  const Vec4 turn{0.0f, yaw, 0.0f, 0.0f};
  ModelSetPos(unit, &at);
  ModelSetRot(unit, &turn);
}
void PartnerSay(int n) {
  if (const ModelObject* partner = g_PartnerUnit) {
    RoomTrace("SndSeRequest %d %d", kPartnerLine, n);
    SceSoundPortGet().SndSeRequest(kPartnerLine, n, &partner->position.x, partner->id, 0, nullptr);
  }
}
void Weapons(bool show) {
  ScePlayerPortGet().PlSetLeftHand(1);
  ROOM_CALL(PlShowWeapon, show ? 0 : 1, 0);
}

// The car built with its drawing model and the scene's set objects hidden; when the player may not
// leave, message 118 instead and false.
bool LiftCar(const St2LiftScene& s, ModelObject** car) {
  *car = nullptr;
  // Asked before anything is built, so a refusal leaves nothing to undo. True can still come with
  // a null car, and the scene then plays without one.
  if (!AreaCanLeaveRoom()) {
    RoomMessage(kMessageStay, 1);
    return false;
  }
  // The origin is only a starting place; LiftPlay moves the car to the scene's spot.
  const Vec4 turn{0.0f, s.carYaw, 0.0f, 0.0f}, origin{0.0f, 0.0f, 0.0f, 1.0f};
  *car = RoomSetObjFromBlocks(s.carModel, s.carTexture, origin, turn, kCarModel);
  RoomSetObjsShow({s.hidden[0], s.hidden[1]}, false);
  if (*car) (*car)->flags |= 0x20;
  return true;
}
// Player, partner and car at the scene's place, held, with their motions of three room blocks.
MotionData g_liftMotions[3];
// Player, partner and car take firstBlock, the next and the one after, so 27 gives 27, 28 and 29.
// A missing unit or block drops that motion alone. The car has its own yaw and is not paused.
void LiftPlay(const St2LiftScene& s, ModelObject* car, int firstBlock) {
  ModelObject* units[3] = {g_PlayerUnit, g_PartnerUnit, car};
  for (int i = 0; i < 3; ++i) {
    Place(units[i], s.at, i == 2 ? s.carYaw : s.yaw);
    if (i < 2) RoomPauseRun(units[i], 1);
    if (units[i] && RoomMotionBind(&g_liftMotions[i], firstBlock + i))
      ModelMotSet(units[i], &g_liftMotions[i], i == 2 ? 10 : 0, 0, 1, nullptr);
  }
}
void LiftSounds() {
  if (!g_PlayerUnit) return;
  RoomSound(3, &g_PlayerUnit->position);
  RoomSound(4, &g_PlayerUnit->position);
}
// Frames of a lift scene with the partner's lines at their counts (costume setting 2 only).
void LiftFrames(int frames, int count, std::initializer_list<std::pair<int, int>> lines) {
  // The count runs on from the caller's value, so line times are measured from the scene's start,
  // not from this loop's.
  const bool say = g_SystemWork->game.costumeChoice == kCostumeLines;
  for (int i = 0; i < frames; ++i, ++count) {
    if (say)
      for (const auto& [at, n] : lines)
        if (count == at) PartnerSay(n);
    EvtWait(1);
  }
}
// The partner in her script state for the scene, and out of it again.
void PartnerScript(const St2LiftScene& s, bool enter) {
  ModelObject* partner = g_PartnerUnit;
  if (!s.partnerScript || !partner) return;
  RoomTrace(enter ? "PartnerEnterScript" : "PartnerLeaveScript");
  if (enter)
    SceUnitEventBegin(partner);
  else
    SceUnitEventEnd(partner, 0);
}
// Lifts the pause that LiftPlay put on the player and the partner.
void HoldEnd() {
  RoomPauseRun(g_PlayerUnit, 0);
  RoomPauseRun(g_PartnerUnit, 0);
}

}  // namespace

void St2LiftDepart(const St2LiftScene& s, int area) {
  ModelObject* car = nullptr;
  // The early end comes before SceEventLock, so a refused departure leaves no lock behind.
  if (!LiftCar(s, &car)) return EvtTaskEnd();
  SceEventLock(0);
  ROOM_CALL(BgmPlay, 1, kStreamDepart, kStreamFlags, 0, 0);
  Weapons(false);
  Command(kPartnerHold);
  PartnerScript(s, true);
  LiftPlay(s, car, kBlocksDepart);
  LiftFrames(115, 0, {{1, 67}, {15, 67}, {30, 67}, {60, 75}});
  LiftSounds();
  // The 115 frames, these 50 and the 15 of the fade make 180 frames before control is given back.
  EvtWait(50);
  FadeSet(2, 0, 0xff000000u, 15, 0.0f, 0);
  EvtWait(15);
  HoldEnd();
  SceEventUnlock(0);
  Weapons(true);
  // The callback has to go first, or the trigger would meet it again instead of the area's own
  // handler.
  AreaClearCallback(area);
  AreaTrigger(area);
  EvtTaskEnd();
}

void St2LiftArrive(const St2LiftScene& s, const St2LiftAfter& after) {
  ModelObject* car = nullptr;
  if (!LiftCar(s, &car)) return EvtTaskEnd();
  SceEventLock(0);
  Weapons(false);
  EvtWait(1);
  ROOM_CALL(BgmPlay, 1, kStreamArrive, kStreamFlags, 0, 0);
  Command(kPartnerHold);
  PartnerScript(s, true);
  LiftPlay(s, car, kBlocksArrive);
  EvtWait(20);
  LiftSounds();
  // Starts at 20 for the frames already waited, so the counts run from 20 to 159 and the lines
  // come 88 and 125 frames into this loop.
  LiftFrames(140, 20, {{108, 75}, {145, 67}});
  HoldEnd();
  PartnerScript(s, false);
  // The car goes before the set objects it stood in for are shown, so the two do not appear
  // together.
  if (car) SceObjectPortGet().SetObjPoolRelease(car);
  RoomSetObjsShow({s.hidden[0], s.hidden[1]}, true);
  SceEventUnlock(0);
  Weapons(true);
  Place(g_PlayerUnit, after.player, after.playerYaw);
  Place(g_PartnerUnit, after.partner, after.partnerYaw);
  Command(kPartnerFollow, 1);
  EvtTaskEnd();
}
