// EmLever (id 0x5B): a two-position lever the player pulls through an action prompt or shoots. It
// drives up to two gates and can be chained to a further lever, so that pulling one moves the chain.
// Its handle is joint 1, turned about x by the lever angle: 0 on (gates open), 78 degrees off (gates
// closed); each move takes 8 frames and moves the gates when it ends.
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/object/seam/obj_objem_port.h"

enum : uint8_t { LEVER_IDLE = 0, LEVER_TURNING_ON = 1, LEVER_TURNING_OFF = 2 };
enum : int32_t { LEVER_MOVING = 0, LEVER_ON = 1, LEVER_OFF = 2 };
// 0 stays; 1 stays on (no prompt or chain turns it off); 2 springs back off; 3 springs back on.
enum : uint8_t { LEVER_MODE_STAYS = 0, LEVER_MODE_STAYS_ON = 1, LEVER_MODE_SPRINGS_OFF = 2, LEVER_MODE_SPRINGS_ON = 3 };
constexpr float LEVER_OFF_ANGLE = 1.3613569f;
enum : int32_t { LEVER_CART_COOLDOWN = 150 };

class EmLever : public EnemyBase {
 public:
  void Move() override;

  int32_t state = LEVER_ON;
  int32_t onFlag = 1;
  UnitRef<EnemyBase> gateA, gateB, next;
  uint8_t mode = LEVER_MODE_STAYS;
  uint8_t shotToggle = 1;
  uint8_t cartLaunch = 0;
  int32_t cartCooldown = 0;
  float promptRadius = 1500.0f;
  uint8_t record = 255;
  uint8_t promptOn = 1;
  float angle = 0.0f;
};
static_assert(sizeof(EmLever) <= 7680);

EmLever* LeverOf(EnemyBase* unit);

// Made at the position and rotation (each when given) with its record index; null when its record word
// says it is used up, when no slot is free or when the model data is refused.
EnemyBase* EmLeverCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int record);
int EmLeverGetState(EnemyBase* lever);
int EmLeverIsOn(EnemyBase* lever);
// Put on or off at once (the gates stay as they are).
void EmLeverSetOn(EnemyBase* lever);
void EmLeverSetOff(EnemyBase* lever);
// The first and the second gate it drives, put at once in the lever's position.
void EmLeverDrive(EnemyBase* lever, EnemyBase* gate);
void EmLeverDriveSecond(EnemyBase* lever, EnemyBase* gate);
// The next lever of the chain, put at once in this lever's position.
void EmLeverLink(EnemyBase* lever, EnemyBase* next);
// Along the chain from the lever: each off lever turns on (stopping at the first that is not off), and
// each on lever that is not of mode 1 turns off (stopping at the first that is not).
void EmLeverResetChain(EnemyBase* lever);
void EmLeverThrowChain(EnemyBase* lever);
// Its configuration: the prompt on or off, the variant (1: the prompt from any side), the modes, the
// cart launch, no toggling by shots, the wide prompt (2000).
void EmLeverSetPrompt(EnemyBase* lever, int on);
void EmLeverSetVariant(EnemyBase* lever, int variant);
void EmLeverSetMode1(EnemyBase* lever);
void EmLeverSetMode2(EnemyBase* lever);
void EmLeverSetMode3(EnemyBase* lever);
void EmLeverSetCart(EnemyBase* lever);
void EmLeverNoShoot(EnemyBase* lever);
void EmLeverWidePrompt(EnemyBase* lever);
