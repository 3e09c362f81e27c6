// The steps several stage-1 room files share beyond the room-script conventions: bringing placement
// entries in, the player set down after a scripted stretch, the room music of the sieges and the item
// screen of a "use it here" message.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "prog/runtime/memory/vecmath.h"
#include "prog/world/motion/motion_data.h"

class EnemyBase;
class ModelPart;

// Placement entry n brought in: its character made unless present or recorded as killed in the current
// list, with the tag, and the entry's enabled bit set. Traced "ActorFindEnemy n".
EnemyBase* St1BringIn(int entry, uint8_t tag = 1);
void St1BringIn(std::initializer_list<int> entries, uint8_t tag = 1);
// The enabled bit of each entry cleared (or set).
void St1EntriesEnable(std::initializer_list<int> entries, int on);
// The player at a point turned (0, yaw, 0), his matrix rebuilt, the camera's target on him and the room
// camera restarted.
void St1PlayerSetDown(const Vec4& at, float yaw);
// The player's matrix rebuilt, the camera's target on him and the room camera restarted.
void St1CameraOnPlayer();
// The room music of a fight on (BgmRoomPlay 1, 3, 1) and stopped with a fade of 3.
void St1FightMusicOn();
void St1FightMusicOff();
// In an event task: a room message with its camera and sound (flags 4: the camera kept); then the
// item screen over the event when the player holds what opens it, else the camera back to the area's.
void St1UseItHere(int message, int camera, int sound, bool holdsKey);

// EtcModel door n barricaded with a bar from room data blocks (model, textures): a missing block is the
// fault "door bar blocks m and t"; a missing door (or another class at n) nothing.
void St1DoorBar(int door, int modelBlock, int textureBlock);
// A part the partner works (a lever or a swing gate), in an event task: closing, room sound 19 at the
// partner and the angle on `axis` (0 x, 1 y, 2 z) stepped by 0.2 a frame back to exactly 0; opening,
// room sound 20 and a step that starts at 0.1 and grows by 0.1 a frame out to exactly 1.692. `sign`
// (+1 or -1) is the side the part opens to. A missing part: the sound alone.
void St1PartnerSwing(ModelPart* part, int axis, float sign, bool close);
// A pair of set objects opened as double doors: the first parts turned -110 and +110 degrees about y,
// at once or in 30 frames with room sound 26 (in an event task).
void St1DoorPairTurn(int left, int right, bool animated);

// A character made in place from a placement record written into `entry` (EmSpawnFromEntry, traced
// "EmSpawnFromEntry 0xid"); a keeper's record has the byte after its hit points set.
struct St1Placement {
  uint8_t id, variant, startKind;
  int16_t hp, x, y, z, yaw;
  uint32_t last;
};
void St1SpawnInPlace(const St1Placement& p, uint8_t* entry, bool keeper);

// The carried prop a character takes away: the effect data of `effectBlock` as bank 204, debris model
// 32, the prop from `modelBlock` at the place (both switches 1) with its sixteen chase words from
// blocks 29 to 41 and 43 to 45 (bound into `chase`, which lives while the room does) and the scale 4.2.
// Without the debris model: the fault "no debris model 32", no prop, and false. A missing model block is
// the fault "carried prop block n" and no prop.
struct St1CarriedChase {
  MotionData motions[7];
  MotFrameTable tables[9];
};
bool St1CarriedPropSetUp(St1CarriedChase* chase, int effectBlock, int modelBlock, const Vec4& at, const Vec4& turn,
                         EnemyBase** prop);

// The frames to a storm room's next lightning flash: (a random 0 to 29, plus 18) times 5.
int St1LightningFrames();

// The colour bytes of set object n's first model data (a lightning sky's flash and rest); nothing when
// the object or its data is missing.
void St1SetObjColour(int n, uint8_t r, uint8_t g, uint8_t b);

// A lightning sky in an event script that never ends: after a frame the effect-mode hooks of slot 0
// (flash and rest), then a countdown of (random byte mod 30) x firstFactor + firstBase frames, and at
// each zero effect 1/effect (effect id 1, group 0; only while mode bit `modeBit` holds, unless it is
// -1), room sound 29 and a countdown of (random byte mod 30) x factor + base.
struct St1Lightning {
  void (*flash)();
  void (*rest)();
  int firstBase, firstFactor, base, factor;
  int effect, modeBit;
};
[[noreturn]] void St1LightningRun(const St1Lightning& sky);

// A room script started (RoomStart) with its name traced ("Start SiegeTask"), so that a visit's log
// tells which scripts ran.
#define ST1_START(task, ...) (RoomTrace("Start %s", #task), RoomStart(task __VA_OPT__(, ) __VA_ARGS__))
