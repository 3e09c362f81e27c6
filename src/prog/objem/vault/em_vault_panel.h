// EmVaultPanel (id 0x56): a breakable barrier characters vault through (a window, a low wall, a
// boarded opening). It blocks with collision boxes, tells the player, the partner and the enemies
// whether they may pass, breaks when shot, exploded or vaulted through, swaps to its broken model and
// keeps the break in its record word.
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/seam/em_objem_port.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/world/motion/motion_data.h"

class HitObject;

// Flag bits, numbered from the most significant bit.
enum : uint32_t {
  VAULT_FLAG_DISABLED = 0,
  VAULT_FLAG_NO_PLAYER = 1,
  VAULT_FLAG_NO_ENEMY = 2,
  VAULT_FLAG_UNBREAKABLE = 3,
  VAULT_FLAG_BITS = 64,
};
enum : uint32_t { VAULT_HOLD_MOTION = 0x1, VAULT_HOLD_MAIN = 0x2, VAULT_HOLD_SECOND = 0x4 };
enum : uint16_t { VAULT_RECORD_VAULTED = 0x2 };
enum : uint8_t { VAULT_KINDS = 17 };

// A blocking box: its sizes, offset and attribute, and its collision object.
struct VaultBox {
  float halfWidth = 0.0f, height = 0.0f, halfDepth = 0.0f;
  Vec4 offset{};
  uint32_t attribute = 0;
  HitObject* object = nullptr;
};

class EmVaultPanel : public EnemyBase {
 public:
  void Move() override;

  uint32_t holdFlags = 0;
  VaultBox boxes[2];
  uint8_t effectBank = 255;
  uint8_t record = 255;
  const uint8_t* package = nullptr;
  uint32_t packageLength = 0;
  uint32_t flagWords[VAULT_FLAG_BITS / 32] = {};
  int32_t areas[2] = {-1, -1};
  int32_t shake = 0;
  Vec4 savedRotation{};
  uint8_t dropFlag = 0;
  uint8_t vaultSide = 0;
  MotionData vaultMotions[3]{};
  MotionData auxMotion{};  // the event system's stand-in for the side's motion, bound at the vault
};
static_assert(sizeof(EmVaultPanel) <= 7680);

// Creation, the effect bank, the record word, the destroy and the break from a point are declared
// with the placements' calls (the room objects' ObjObjemPort) and at the end of this header.
bool EmVaultPanelCheck(EnemyBase* unit, const Vec4* from, const Vec4* to, EnemyBase* panel, uint16_t* record,
                       Vec4* direction, Vec4* panelPosition);
int EmVaultPanelSide(const EnemyBase* panel, const Vec4* point);
// The player's motion for a vault from the side (0 to 2): the event system's block of that side in
// the second character's scenario once its progress passed 3, else the panel's own; null for none.
const MotionData* EmVaultPanelMotion(EmVaultPanel* panel, int side);
void EmVaultPanelAllow(EnemyBase* panel, int allow, int which);
int EmVaultPanelAllowed(const EnemyBase* panel, int which);
void EmVaultPanelEnable(EnemyBase* panel, int on);
bool EmVaultPanelIsEnabled(const EnemyBase* panel);
void EmVaultPanelSetFlag(EnemyBase* panel, uint32_t bit, int on);
bool EmVaultPanelTestFlag(const EnemyBase* panel, uint32_t bit);
void EmVaultPanelBreakFrom(EnemyBase* panel, const Vec4* from, int breakFlag, int second);
void EmVaultPanelBang(EnemyBase* panel);
void EmVaultPanelClear(EnemyBase* panel);
void EmVaultPanelMarkRecord(EnemyBase* panel, uint16_t bits);
bool EmVaultPanelGetSize(const EnemyBase* panel, Vec4* size);
// One frame (motion frame i) of the player's vault from a side (0 front, 1 behind, 2 over); true
// when the panel broke on it. The vault task runs it every frame of the player's motion.
bool EmVaultPanelVaultFrame(EnemyBase* panel, EnemyBase* player, int side, int i, const Vec4& saved);
// Whether no standing toppler reaches into the panel's opening.
bool EmVaultPanelFreeOfToppler(const EnemyBase* panel);

// The object enemies' answers to the enemy code's port (EmObjemPort) and the player's vault: the panel
// a segment reaches that lets the unit through, with its record (null none); the vault as an event task
// (its argument the panel's pool ticket); whether a panel is broken; broken away from a point.
EnemyBase* EmVaultPanelAhead(const EnemyBase* unit, const Vec4* from, const Vec4* to, EmVaultPanelInfo* out);
void EmVaultPanelActionTask(uint32_t ticket);
bool EmVaultPanelBroken(const EnemyBase* panel);
void EmVaultPanelBreakFrom(EnemyBase* panel, const Vec4* from);

struct Vec4;
// The placements' vault panel: made at the position and rotation with its panel number, placement
// instance and package (null: none made), and the effect bank (255 none) it spawns from.
EnemyBase* EmVaultPanelCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int panel,
                              int instance, const uint8_t* package, uint32_t packageLength);

void EmVaultPanelSetEffectBank(EnemyBase* unit, int bank);

// A vault panel: its persistent word (0 none), broken at once (its persistent word marked), broken
// from a point.
uint16_t EmVaultPanelGetRecord(EnemyBase* panel);
void EmVaultPanelDestroy(EnemyBase* panel);
void EmVaultPanelBreakFrom(EnemyBase* panel, const Vec4* point);
