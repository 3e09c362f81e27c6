// Enemy type 0x26, module "rel\em26.rel": a small stationary creature. It idles at its place, drifts
// back to it, lets out sounds and small effects, and bites the player who comes close once it has lost
// half of its hit points; an explosion or blast area kills it at once. It is updated only while it can
// be seen. Its motions play mirrored or not, chosen once at init.
//
// Its package: 3 the model data, 4 the textures (5 for variant 1), 6 the effect data (bank 30), motions
// 7 and 8 (idle), 9, 10, 11 and 15 (flinch), 12 (death), 13 and 14 (bite) with key tables 21 and 22,
// and 16 to 20 the death's key tables (one by set number).
#pragma once

#include <cstdint>

#include "prog/em/em_frame.h"
#include "prog/enemy/lib/em_damage.h"

struct ModuleRecord;
class EmSoundHelper;
class EmSharedHelper;

enum : uint8_t { EM26_IDLE = 0, EM26_BITE = 1, EM26_MOVE_STATES = 2 };
// typeFlags: the motions play mirrored; killed by an explosion or blast area; the ones cleared every
// Move (the damage dispatchers' bit among them).
enum : uint32_t { EM26_MIRRORED = 0x10, EM26_BURNT = 0x20, EM26_FRAME_BITS = 0xF };
enum : int { EM26_BANK = 30 };
extern const char EM26_MODULE_FILE[];
// The bite: reach 600, damage 300, leaving the player 1 hit point.
extern const EmAttackParam EM26_BITE_ATTACK;

class Em26 : public EmType {
 public:
  static constexpr uint8_t kType = 0x26;
  void Move() override;

  Vec4 home{};
  int32_t effectTimer = 0, soundTimer = 0;
  uint32_t sound = 0;  // the last idle or hurt sound
  uint8_t bitten = 0;
  HitShape shapes[2];
  EmSoundHelper* soundSlots = nullptr;
  EmSharedHelper* shared = nullptr;
};

// Whether a hit of the kind is ignored (no damage, no reaction).
bool Em26IgnoresKind(uint8_t kind);
// The damage of a hit of the kind (100 above kind 48, else the damage table's).
int Em26HitDamage(const Em26* unit, uint8_t kind, bool near);
// The hit effect of the kind (near: from within 6000; close: the camera eye within 2000 of part 0).
int Em26HitEffect(uint8_t kind, bool near, bool close);

Em26* Em26Construct(void* slot);
int Em26Create(void* slot);
int Em26Prolog(int argument, ModuleRecord* record);
void Em26Register();
