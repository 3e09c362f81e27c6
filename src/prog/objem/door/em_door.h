// EmDoor (id 0x51): a hinged door leaf. It swings open when opened or bashed, closes by itself when
// its swing area is empty, can be held by room scripts, locked by a lock number (153: none), fitted
// with bars and boards, struck, knocked flat or destroyed, and keeps what broke in its record word.
// The leaf lies along its local -x from the hinge (the placement position); the door frame has its
// origin at the middle of the closed leaf and turns with the closed yaw.
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/seam/em_objem_port.h"
#include "prog/object/seam/obj_objem_port.h"

class HitObject;

enum : uint32_t {
  DOOR_BAR_FRONT = 0x80000000u,
  DOOR_BAR_BACK = 0x40000000u,
  DOOR_IN_USE = 0x20000000u,
  DOOR_OPEN = 0x10000000u,
  DOOR_PANELS = 0xFF00u,      // panel 1 (0x8000) down to panel 8 (0x100) knocked out
  DOOR_PANEL_MATRICES = 0xFFC0u,
};
enum : uint8_t { DOOR_HOLD_SCRIPT = 0x1, DOOR_HOLD_HEAVY = 0x2 };
// Record word bits beside the destroyed bit.
constexpr uint16_t DOOR_RECORD_BACK_BAR = 0x2;
constexpr uint16_t DOOR_RECORD_FRONT_BAR = 0x4;
constexpr uint16_t DOOR_RECORD_BOARD_1 = 0x8;  // board 2 0x10, board 3 0x20; variant 4: its panel
constexpr uint16_t DOOR_RECORD_FLAT_0 = 0x40;
constexpr uint16_t DOOR_RECORD_FLAT_1 = 0x80;
enum : int { DOOR_UNLOCKED = 153, DOOR_UNLOCK_FLAGS = 256 };
enum : uint8_t {
  DOOR_REST = 0,
  DOOR_SWING_OPEN = 1,
  DOOR_BY_HAND = 2,
  DOOR_SWING_CLOSED = 3,
  DOOR_DESTROYED = 4,
  DOOR_STRUCK = 5,
  DOOR_SET_OPEN = 6,
  DOOR_CLOSE = 7,
  DOOR_FALL = 8,
  DOOR_FLAT = 9,
};
enum : uint32_t { DOOR_WALLS = 6 };

class EmDoor : public EnemyBase {
 public:
  void Move() override;

  float height = 2300.0f;
  float halfWidth = 650.0f;
  float closedYaw = 0.0f;
  Vec4 frameOrigin{};  // the middle of the closed leaf
  uint32_t doorBits = 0;
  uint8_t hold = 0;
  int lock = DOOR_UNLOCKED;
  uint8_t openSide = 0;
  uint8_t silent = 0;
  uint8_t effectBank = 255;
  uint8_t record = 255;
  uint8_t pushFrames = 0;
  int32_t timer = 0;
  float tiltSpeed = 0.0f;
  Vec4 openerPosition{};
  UnitRef<EnemyBase> pairedLeaf;
  // Barricades: the bar objects (front, back), their hit counts and shake angles; the boards object,
  // its three counts and one shake angle; the panel counter.
  UnitRef<ModelObject> bars[2];
  int32_t barCount[2] = {};
  float barShake[2] = {};
  UnitRef<ModelObject> boards;
  int32_t boardCount[3] = {};
  float boardShake = 0.0f;
  float panelCounter = 1.0f;
  HitShape leafShapes[3]{};   // top, hinge post, outer post (the main leaf shape is the unit's own)
  HitShape panelShapes[8]{};
  HitShape barShapes[2]{};
  HitShape boardShapes[3]{};
  HitObject* walls[DOOR_WALLS] = {};
  uint32_t handSound = 0;
  // The player's door routines: frames counted by the routine, the second-press window.
  int32_t routineFrame = 0;
  int32_t pressWindow = 0;
  Vec4 handPoint{};  // where the hand opening takes the player, and his yaw there
  float handYaw = 0.0f;
  uint8_t bothLeaves = 0;
};
static_assert(sizeof(EmDoor) <= 7680);

// Creation (EmDoorCreate), the effect bank and the part shapes are declared with the placements'
// calls (the room objects' ObjObjemPort). The script commands only write fields; the others need hit points.
void EmDoorSetLock(EnemyBase* door, int lock);
void EmDoorLinkPair(EnemyBase* door, EnemyBase* other);
void EmDoorSetOpen(EnemyBase* door, int side);
void EmDoorClose(EnemyBase* door);
void EmDoorRelease(EnemyBase* door);
void EmDoorResetClosed(EnemyBase* door);
void EmDoorSetBrokenOpen(EnemyBase* door, int side);
void EmDoorSetSilent(EnemyBase* door);

// The door-unlock flags of SystemWork (n from 0 to 255; others are refused: false, nothing set).
bool DoorUnlockFlagSet(int n);
bool DoorUnlockFlagTest(int n);

// Barricades and damage.
void EmDoorAddBar(EnemyBase* door, const PlacementData& bar, int front, int modelIndex, int heavy);
bool EmDoorHasBar(const EnemyBase* door);

// Openers.
// The state, the frame, the opening from a point, the strike, the break, the door near a unit and the
// partner's use are declared at the end of this header.
void EmDoorOpenByHand(EnemyBase* door, int side);
bool EmDoorCanOpen(EnemyBase* door, const Vec4* position);
bool EmDoorIsClear(EnemyBase* door);
// The door-use point: where the player or the partner last opened or kicked a door.
const Vec4* EmDoorUsePoint();

// ---- Inside the door's files --------------------------------------------------------------------

// The door of a unit (null unless it is a live door).
EmDoor* DoorOf(EnemyBase* unit);
// Whether the position lies in front of the closed leaf (within 90 degrees of the closed yaw).
bool DoorInFront(const EmDoor* d, const Vec4& position);
// A point in the door frame, and out of it.
Vec4 DoorLocal(const EmDoor* d, const Vec4& point);
Vec4 DoorWorld(const EmDoor* d, float x, float y, float z);
// Every bar and board knocked off at once.
void DoorDropBarricades(EmDoor* d);
// The damage intake of the door's variant family; the barricade shake and placement.
void DoorTakeHit(EmDoor* d);
void DoorBarricadeUpkeep(EmDoor* d);
// The player's prompt and the sounds of a variant (strike or open; kick or bash).
void DoorPrompt(EmDoor* d);
int DoorStrikeSound(const EmDoor* d, bool kick);
int DoorOpenSound(const EmDoor* d, bool bash, int* category);
// The hand opening's motion, entry 30 of the player's data package (tracks for the door and the
// player); null when the package lacks it (the opening then runs on the door's own frames).
struct MotionData;
const MotionData* DoorHandMotion();
// Notes the door-use point of the user in SystemWork.
void DoorNoteUse(const Vec4& position);
// Whether no toppler blocks the swing.
bool DoorBarricaded(const EmDoor* d);

// The door's state (in this order: destroyed 1, held 3, in use 1, barricaded 3, blocked by a toppler
// 2, locked 3, else free 0); its frame (the middle of the closed leaf, the closed yaw, the half-width);
// opened from a point (a bash, silent, forced to fall over), struck from a point (a blow, a kick or only
// a shake) and broken from a point; a usable door within the unit's reach (null: none), and the
// partner's use of it (she opens it as the player's companion does).
int EmDoorGetState(EnemyBase* door);
void EmDoorGetFrame(EnemyBase* door, Vec4* position, float* yaw, float* halfWidth);
void EmDoorOpenFrom(EnemyBase* door, const Vec4* position, int bash, int silent, int forced);
void EmDoorStrike(EnemyBase* door, int mode, const Vec4* position, int silent);
void EmDoorBreak(EnemyBase* door, const Vec4* position);
EnemyBase* EmDoorFindNear(const EnemyBase* unit);
void EmDoorPartnerUse(EnemyBase* door);

struct Vec4;
class ModelObject;
// The stored facing direction of a door character (id 0x51): its closed yaw's forward axis, false for a
// unit that is no door.
bool EmDoorDirection(const ModelObject* door, Vec4* out);

// The placements' door: made at the position and rotation with its variant and placement instance
// (null: none made), and the effect bank (255 none) it spawns from.
EnemyBase* EmDoorCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int variant, int instance);

void EmDoorSetEffectBank(EnemyBase* unit, int bank);
