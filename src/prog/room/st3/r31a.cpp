// Room 0x31a: a lift landing. Area 0 offers the action prompt and rides the player up and away to room
// 0x318; arriving from room 0x318 (not on a resumed game) he is carried in on the same lift. Every entry
// marks progress flag 80.
#include "prog/effect/area/eff_water.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"

namespace {

enum : uint32_t { kProgressLanding = 80, kSysResumed = 23 };
enum : int { kAreaLift = 0 };
enum : uint8_t { kPromptStyle = 1 };
enum : uint16_t { kLiftRoom = 0x318 };
// Kinds of the lift records: leaving toward positive y, arriving from positive y.
enum : int32_t { kLeaveUp = 3, kArriveFromAbove = 2 };

constexpr Vec4 kLiftAt{3250.0f, -578.0f, 0.0f, 0.0f}, kStandAt{3085.0f, 0.0f, -100.0f, 0.0f};
constexpr Vec4 kStandTurn{0.0f, 1.35f, 0.0f, 0.0f};
constexpr Vec4 kNextAt{27850.0f, 826.0f, 4380.0f, 0.0f}, kNextTurn{0.0f, -1.48f, 0.0f, 0.0f};
// Only the departure's next-room fields are read (the arrival stays in the room).
const SceLiftRecord kLiftLeave{kLeaveUp, 0, kLiftAt, kStandAt, kStandTurn, 1, 0, 1, kNextAt, kNextTurn, kLiftRoom};
const SceLiftRecord kLiftArrive{kArriveFromAbove, 0, kLiftAt, kStandAt, kStandTurn, 1, 2, 1, kNextAt, kNextTurn,
                                kLiftRoom};

struct R31aWork {
  uint8_t unused;
};
R31aWork* g_work = nullptr;

}  // namespace

void R31aInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  EffWaterQueryBlock(1);
  AreaSetCallback(kAreaLift, ROOM_TASK_LEVEL, 0, SceLiftRide, SceLiftRecordIndex(&kLiftLeave), ROOM_TASK_PLAIN);
  AreaSetPromptStyle(kAreaLift, kPromptStyle);
  if (!SysFlagTest(kSysResumed) && g_SystemWork->game.previousRoom == kLiftRoom)
    RoomStart(SceLiftRide, SceLiftRecordIndex(&kLiftArrive));
  RoomProgressOn(kProgressLanding);
}

void R31aFrame() {}
