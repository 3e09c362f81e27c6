// Enemy type 0x3B, module "rel\em3b.rel": two bodies by the placement's variant. Variant 0 is a huge
// machine that stands until a script sets bit 0 of its placement flags, then runs one long motion
// through the room (the motion carries it from the room's origin) and kills the player, the partner and
// the common-family enemies that come near three of its parts; damage never takes it below 1 hit point
// but makes it break down at frame 250 or 320 of its run; it sets flag bit 1 when its run or breakdown
// is over. Variants 1 and 2 are an explosive object: shots and blasts set it off; variant 1 first rolls
// along the floor for 80 frames, crushing on its way, variant 2 explodes at once.
//
// Its package: 3 and 4 the machine's mesh and textures, 5 the effect data (bank 48), 6 the run, 7 and 8
// the breakdowns, 9 the start; 10 and 11 the object's mesh and textures, 12 its rest and roll, 13 its
// hit, 14 the partner's crushed motion. Its sounds are the room's (category 6) and the player's (1).
#pragma once

#include <cstdint>

#include "prog/em/em_frame.h"

struct ModuleRecord;

enum : uint8_t {
  EM3B_WAIT = 0, EM3B_RUN = 1, EM3B_BREAKDOWN = 2, EM3B_POSE = 3, EM3B_ROLL_FUSE = 4, EM3B_FUSE = 5,
  EM3B_GONE = 6, EM3B_BLAST = 7, EM3B_MOVE_STATES = 8,
};
enum : uint8_t { EM3B_VARIANT_ROLLING = 1, EM3B_VARIANT_BLAST = 2 };
// The placement flags of the script interface: the run's start, and its end.
enum : uint32_t { EM3B_FLAG_START = 0x1, EM3B_FLAG_OVER = 0x2 };
enum : int { EM3B_RECOVERY_FRAMES = 150, EM3B_ROLL_FRAMES = 80 };
// The run's two breakdown frames.
constexpr float EM3B_BREAK_EARLY = 250.0f, EM3B_BREAK_LATE = 320.0f;
extern const char EM3B_MODULE_FILE[];

class Em3b : public EmType {
 public:
  static constexpr uint8_t kType = 0x3B;
  void Move() override;
  // The recovery countdown runs (after 1 hit point was reached, or after the object went off).
  bool IsRecovering() const { return recovery > 0; }
  // The character whose death breaks the machine down at its next breakdown point (linkedUnit).
  void SetLinked(EnemyBase* character) { linkedUnit.Set(character); }

  uint32_t frameFlags = 0;
  int32_t wait = 0;
  int32_t soundCountdown = 0;
  int32_t recovery = 0;
  uint8_t effectId = 0;
  uint32_t fuseSound = 0, ambientSound = 0;
  HitShape shapes[2];
};

// The machine's damage of a hit of the kind, the player within 4000 (near).
int Em3bMachineDamage(uint8_t kind, bool near);
// The crush reaches: the machine's parts 2500 (player, partner) and 4500 (enemies), the rolling
// object's 1500 and 1700.
constexpr float EM3B_CRUSH_PLAYER = 2500.0f, EM3B_CRUSH_ENEMY = 4500.0f;
constexpr float EM3B_ROLL_PLAYER = 1500.0f, EM3B_ROLL_ENEMY = 1700.0f;

// The partner's routine while the machine crushes her: its motion 14 from its package, her hit points 0.
void Em3bPartnerCrushed(EnemyBase* partner);

Em3b* Em3bConstruct(void* slot);
int Em3bCreate(void* slot);
int Em3bProlog(int argument, ModuleRecord* record);
void Em3bRegister();
