// Enemy type 0x3C, module "rel\em3c.rel": a large creature that walks or runs after the player along the
// room's routes, strikes with a long limb, lies in ambush to pull the player in (a button prompt frees
// him), and has its head burst into a growth of props when badly hurt or hit too often on its weak spot.
// Of several creatures only the nearest (two above rank 2) attack; a stuck one opens the closed doors in
// its way; at death its body falls apart into 25 loose parts and fades.
//
// Its package: 3 the effect data (bank 49); 5 to 15 the bodies and arms of the two model sets; motions
// 15 to 40 (the alternate set 41 to 66), the ambush poses 68 and 70; 72 and 73 the growth's model, 74 on
// its motions (86 on for the alternate models), 96 and 97 its link data; 69 and 99 the partner's escape
// and pull; 101 to 103 the small props' model, textures and motion; 104 to 107 the player's pull,
// escapes and throw.
#pragma once

#include <cstdint>

#include "prog/em/em_frame.h"
#include "prog/enemy/seam/em_blocks.h"
#include "prog/world/objects/unit_refs.h"

struct ModuleRecord;

// Move sub-states; damage sub-states; the die sub-state.
enum : uint8_t {
  EM3C_DORMANT = 0, EM3C_AMBUSH = 1, EM3C_STAND = 2, EM3C_WALK = 3, EM3C_RUN = 4, EM3C_TURN = 5,
  EM3C_ATTACK = 6, EM3C_LUNGE = 7, EM3C_MOVE_STATES = 8,
};
enum : uint8_t { EM3C_STAGGER = 0, EM3C_FLINCH = 1, EM3C_WEAK_HIT = 2 };
// Frame flags.
enum : uint32_t {
  EM3C_ROUTE = 0x1, EM3C_HEAD_BURST = 0x10, EM3C_ALERTED = 0x80, EM3C_DAMAGE_RUNS = 0x100,
  EM3C_WEAK_RUNS = 0x200, EM3C_INVULNERABLE = 0x400, EM3C_BURST_DONE = 0x800,
  EM3C_PER_FRAME = 0x1 | 0x2 | 0x4 | 0x100 | 0x200 | 0x400,
};
// The key-table events its motions carry: the attack window (the ambush prompt ends at its first), the
// catch's effect, the turn, the weak-spot burst, and the footsteps.
enum : uint8_t { EM3C_KEY_WEAK = 0x1, EM3C_KEY_WINDOW = 0x2, EM3C_KEY_CATCH = 0x4, EM3C_KEY_TURN = 0x8,
                 EM3C_KEY_STEPS = 0x30 };
// The placement parameter's starts.
enum : uint8_t { EM3C_START_DORMANT = 1, EM3C_START_AMBUSH = 2 };
// The loose parts: 25 of five points each.
enum : int { EM3C_PARTS = 25, EM3C_PART_POINTS = 5, EM3C_SHAPES = 11, EM3C_SMALL_PROPS = 4 };
// The world-pause status flags the ambush holds.
enum : uint32_t { EM3C_STAT_PAUSE = 35, EM3C_STAT_PAUSE_B = 70 };
extern const char EM3C_MODULE_FILE[];

struct Em3cPart {
  float point[EM3C_PART_POINTS][3];
  float previous[EM3C_PART_POINTS][3];
  float speed[EM3C_PART_POINTS][3];
  uint8_t floor[EM3C_PART_POINTS];
  uint8_t loose = 0, group = 0, delay = 0, landed = 0;
};

class Em3c : public EmType {
 public:
  static constexpr uint8_t kType = 0x3C;
  void Move() override;
  ~Em3c() override;

  uint32_t frameFlags = 0;
  int32_t wait = 0, second = 0;
  int32_t promptChoice = 0;
  float targetYaw = 0.0f, targetYawAbs = 0.0f, routeDist = 0.0f;
  Vec4 moveTarget{};
  int32_t holdOff = 0, runCooldown = 0, spareCountdown = 0, headCountdown = 0;
  HitShape shapes[EM3C_SHAPES];
  UnitRef<ModelObject> growth;
  UnitRef<ModelObject> smallProps[EM3C_SMALL_PROPS];
  int32_t weakCounter = 0, weakHits = 0;
  int32_t growlCountdown = 0, stuckCount = 0;
  uint8_t effectId = 0, hitLanded = 0, escaped = 0, attackForm = 0, altMotion = 0, altModel = 0;
  uint8_t pauseHeld = 0, landSounded = 0;
  Em3cPart parts[EM3C_PARTS];
  MotionData growthMotionData[OBJ_ENEMY_PROP_MOTIONS] = {};  // the growth's motions (the prop copies their places)
  MotionData smallMotion{};
};

// The damage of a hit: kinds above 48 deal 20, else the kind's damage; a head hit three times, kind 46
// on the head 9999.
int Em3cHitDamage(const Em3c* unit, uint8_t kind, bool near, bool head);
// The others of the type that hold the player up: crowded when too many nearer ones chase him.
bool Em3cCrowded(const Em3c* unit);
// The ambush's hold by rank: 30, 25, 23, 21.
int Em3cHoldFrames(int rank);
// The ambush prompt's callback: the player breaks free.
void Em3cQteSuccess(void* target, int32_t user);
// One frame of the loose parts.
void Em3cPartsStep(Em3c* unit);
// The head's burst and its growth.
void Em3cBurstHead(Em3c* unit);

// The routines on the player and the partner.
void Em3cPlayerPulled(EnemyBase* player);
void Em3cPlayerEscape(EnemyBase* player);
void Em3cPlayerThrown(EnemyBase* player);
void Em3cPartnerPulled(EnemyBase* partner);
void Em3cPartnerEscape(EnemyBase* partner);

Em3c* Em3cConstruct(void* slot);
int Em3cCreate(void* slot);
int Em3cProlog(int argument, ModuleRecord* record);
void Em3cRegister();
