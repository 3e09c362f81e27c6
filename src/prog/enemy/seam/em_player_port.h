// What the enemy code asks of the player and the partner: damage, the external routines an enemy
// hands them, the weapons shown and the weapon mode, voices, the button mash, the hand poses and head
// variant, and the equipped weapon's rounds. The player installs its form at start-up
// (PlayerPortsInstall); tests bind their own. The least form is a room without a player.
#pragma once

#include <cstdint>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/seam/em_blocks.h"

class EmPlayerPort {
 public:
  virtual ~EmPlayerPort() = default;
  // The player's damage reaction of a kind with its damage, stagger and direction (123.0: none).
  virtual void PlDamage(EnemyBase* player, uint8_t kind, int damage, int unused, uint8_t stagger, float direction) = 0;
  // The player or the partner handed to a routine of an enemy or object (routine bytes (4, 0, 0, 0), a
  // no-hit timer of 10, the linked unit), and given back to their own routines.
  virtual void PlSetExtRoutine(EnemyBase* unit, EmRoutine routine) = 0;
  virtual void PartnerSetExtRoutine(EnemyBase* unit, EmRoutine routine) = 0;
  virtual void PlClearExtRoutine() = 0;
  virtual void PartnerClearExtRoutine() = 0;
  // Player kind 0 with system flag 0x20 clear holding item 254.
  virtual bool PlHasDamageCutItem() = 0;
  // The weapon-mode word (1 while the held weapon object is in its alternative mode).
  virtual uint32_t PlWeaponMode() = 0;
  // The weapons shown (mode 0) or hidden (mode 1); the player's own effects ended; a voice; whether he
  // may use a weapon action.
  virtual void PlShowWeapon(int mode, int force) = 0;
  virtual void PlKillOwnEffects() = 0;
  virtual uint32_t PlPlayVoice(int n) = 0;
  virtual bool PlCanUseWeaponAction() = 0;
  // His face animation.
  virtual void PlSetFaceAnim(int n) = 0;
  // The hand poses (right, left; 1 and 99 the held weapon's own and the previous left) and the second
  // head variant (flag 0 swaps the head for its severed form).
  virtual void PlSetHands(int right, int left) = 0;
  virtual void PlHeadVariantSecond(int flag) = 0;
  // The button-mash counter of the grab holds: cleared, counted this frame, read.
  virtual void PlMashReset() = 0;
  virtual void PlMashCount() = 0;
  virtual int32_t PlMashGet() = 0;
  // Whether the equipped weapon has rounds loaded (the common family's aim check).
  virtual bool PlWeaponRoundsLoaded() = 0;
  // The escorted partner told she is caught or taken (argument 1); her voice stopped, and a voice
  // (category, index) played at her joint 4 after stopping the last, its handle kept.
  virtual void PartnerSignal(int argument) = 0;
  virtual void PartnerStopVoice() = 0;
  virtual void PartnerPlayVoice(int category, int index) = 0;
  // ---- The placement lists ----
  // The partner of a spawn type (2 the armed ally) placed at the point with the yaw.
  virtual void PartnerSpawn(int type, const float position[4], float yaw) = 0;
  // ---- Type 0x2D ----
  // The head variant of an enemy's blocks (his virtual operation 16: a head model and its textures).
  virtual void PlHeadVariant(const EmBlock& model, const EmBlock& texture) = 0;
  // ---- Types 0x3B and 0x3C ----
  // The partner state byte (2: the one a crushing blow blasts rather than kills).
  virtual uint8_t PartnerStateByte() = 0;
  // ---- Type 0x39 ----
  // Slot n of the player's data package (the models and textures of items he carries), or none.
  virtual EmBlock PlPackageSlot(uint32_t slot) = 0;
  // ---- Type 0x36 ----
  // The escorted partner's operation 10, her face (1: the start of a hold or a fling).
  virtual void PartnerCallSlot10(int value) = 0;
};

// Without a player nothing happens and the queries answer no (rounds are loaded). The damage-cut item
// needs no owner of its own: the system work, the flag and the item port's count answer it.
class EmPlayerLeast : public EmPlayerPort {
 public:
  void PlDamage(EnemyBase*, uint8_t, int, int, uint8_t, float) override {}
  void PlSetExtRoutine(EnemyBase*, EmRoutine) override {}
  void PartnerSetExtRoutine(EnemyBase*, EmRoutine) override {}
  void PlClearExtRoutine() override {}
  void PartnerClearExtRoutine() override {}
  bool PlHasDamageCutItem() override;
  uint32_t PlWeaponMode() override { return 0; }
  void PlShowWeapon(int, int) override {}
  void PlKillOwnEffects() override {}
  uint32_t PlPlayVoice(int) override { return 0; }
  bool PlCanUseWeaponAction() override { return false; }
  void PlSetFaceAnim(int) override {}
  void PlSetHands(int, int) override {}
  void PlHeadVariantSecond(int) override {}
  void PlMashReset() override {}
  void PlMashCount() override {}
  int32_t PlMashGet() override { return 0; }
  bool PlWeaponRoundsLoaded() override { return true; }
  // Waits for the escorted partner's operation (an empty one in the partner's base class): nothing.
  void PartnerSignal(int) override {}
  void PartnerStopVoice() override {}
  void PartnerPlayVoice(int, int) override {}
  // ---- The placement lists ----
  // Waits for the player's partner: none is placed.
  void PartnerSpawn(int, const float[4], float) override {}
  // ---- Type 0x2D ----
  // Waits for the player's head variant of an enemy's texture block (his own takes a slot of his
  // package): the head stays.
  void PlHeadVariant(const EmBlock&, const EmBlock&) override {}
  // ---- Types 0x3B and 0x3C ----
  uint8_t PartnerStateByte() override { return 0; }
  // ---- Type 0x39 ----
  EmBlock PlPackageSlot(uint32_t) override { return {}; }
  void PartnerCallSlot10(int) override {}
};

// The form in use: a test's bound one, else the installed owner's, else the least.
EmPlayerPort& EmPlayerPortGet();
// The owner's form beneath any bound one (the least until one is installed).
EmPlayerPort& EmPlayerPortInstalled();
void EmPlayerPortInstall(EmPlayerPort* owner);
// A test's form; null: the installed one again.
void EmPlayerPortBind(EmPlayerPort* port);
