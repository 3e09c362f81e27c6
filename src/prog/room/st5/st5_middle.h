// What several rooms of the second scenario's middle (0x504 to 0x512) share: entries brought in and
// marked killed, the one-shot doors of a table, the enemy-wall row of the drop-bridge rooms, the fight
// music that waits for an enemy near the player, the chapter title card, the game sounds stopped before
// a closing scene, the battle music of a watch and a door barred from room blocks.
#pragma once

#include <cstdint>
#include <initializer_list>

struct HitSurfaceRow;
struct Vec4;
class EnemyBase;

// Progress flag 193: the gate event of room 0x507 ran; rooms 0x504 to 0x506 take their later layout.
enum : uint32_t { ST5_PROGRESS_GATE_EVENT = 193 };

// Entry n brought in (ActorFindEnemy(n, -1, 1, 1, 1)), traced "ActorFindEnemy n made" or "... none";
// whether a character stands for it.
bool St5BringIn(int entry);
// The entries marked killed in the current placement list, so that they do not come back (nothing
// while no list is current); traced "MarkKilled n".
void St5MarkKilled(std::initializer_list<int> entries);

// A one-shot door of a room's table: its area, the item area it shows, its room flag and camera, and
// the door animation (kind, sound, set objects, item area; -1 none).
struct St5Door {
  int area, itemArea;
  uint32_t flag;
  int camera;
  int kind, sound, first, second, doorItemArea;
};
// Called before a door of the table opens the first time (its row).
using St5DoorHook = void (*)(const St5Door& door);
// Every door of the table armed (SceAreaOneShot): animated the first time, at once on a later entry.
void St5DoorsArm(const St5Door* doors, int count, St5DoorHook beforeOpening = nullptr);

// The hanging prop of model and texture blocks at a place and turn (variant 2, drawn as "obm9c00"), with
// its idle, triggered and fall motions from three blocks bound into `motions` (kept by the caller for
// the room's stay); null, with a fault line, when its blocks are missing.
struct MotionData;
EnemyBase* St5HangingProp(int modelBlock, int textureBlock, const Vec4& at, float yaw, const int motionBlocks[3],
                          MotionData motions[3]);

// Row `row` of the traversal table: its last two motions from a room block (bound into `motion`, kept
// by the caller) and slot 145 of the player's package; the other six stay. A missing one is a fault.
void St5TraverseSet(int row, int block, MotionData* motion);

// The squares' devices (rooms 0x500, 0x504, 0x505) in scenario kind 2: EtcModel instance n's twenty
// motions, blocks 37 to 42 and 43 among the EtcModel package's entries.
void St5SquareDeviceMotions(int instance);
// The same list with blocks b to b + 5 and b + 6 (room 0x518's devices: b = 34).
void St5DeviceMotions(int instance, int firstBlock);

// In an event task, a frame at a time: once a live character of the `watched` set numbers answers its
// hold query (ActorTestOp), every live one of the `woken` set numbers gets its
// wake operation (ActorCallOp12); then it returns. Traced "Woken n".
void St5WakeWhenAlerted(std::initializer_list<int> watched, std::initializer_list<int> woken);

// Parameter row 4 of the enemy-only walls in the drop-bridge rooms.
extern const HitSurfaceRow g_St5WallRow4;

// The music of a fight: waits until an enemy is near the player, room music (1, 3, 1), waits while
// hostiles live, stops it (3). `rest` frames later it starts again (a negative rest: once only); while
// `stop` answers true the watch ends (stopping the music it runs).
void St5FightMusic(int rest, bool (*stop)());

// The chapter card of a first visit (rooms 0x506 and 0x518), through the scenario's game port: its data
// loaded at the set-up (false, with a fault line, when it has none), freed when the room is left before
// it was shown; shown in the first-visit task, stepped until it ends, the screen black, the HUD reset
// and the data freed (nothing without data). Each takes the current room's load.
bool St5ChapterCardLoad();
void St5ChapterCardShow(int card, int fadeSlot);
// A chapter's opening in the first-visit task: the card under the play lock, the scene under another,
// area `area` triggered, fade slot 1 black, a frame, black again.
void St5ChapterOpening(int card, const char* scene, int area);

// The game's sounds stopped (when asked) and the sound categories given, each traced.
void St5SoundsStop(bool gameSounds, std::initializer_list<int> categories);

// Whether a live character of ids first..last is active (state bit 5) with hit points left.
bool St5Fighting(uint8_t first, uint8_t last);
// The battle music, as an endless event-script loop: room music (1, 0, 1) once `fighting` answers true,
// stopped (3) once it answers false again, watched every frame.
[[noreturn]] void St5BattleMusic(bool (*fighting)());

// EtcModel door n barred with the model and textures of two room blocks (EmDoorAddBar with its model
// index and weight); nothing without the door, the fault "door bar blocks m and t" without the blocks.
void St5DoorBar(int door, int modelBlock, int textureBlock, int modelIndex, int heavy);
