// What the world core asks of the player and the partner: the status, aim and weapon the camera follows, the
// partner's state bits, the health, follow state and held weapon the HUD shows, whether an action prompt may
// be taken, and the weapon package's slots of the scope view. The player installs his form at start-up
// (PlWorldPortInstall); tests bind their own. The least form is a room without a player.
#pragma once

#include <cstdint>

class ModelObject;
struct Vec4;

// The weapon object the player's weapon holder holds, as the HUD's timer gauge reads it: its flag byte
// and its two timers with their limits.
struct PlHeldWeapon {
  uint8_t flags = 0;
  int32_t timer[2] = {};
  int32_t limit[2] = {};
};

class WorldPlayerPort {
 public:
  virtual ~WorldPlayerPort() = default;
  // The player's status bits, whether he aims and the aim value, the weapon in use (16: the knife), and the
  // partner's state bits.
  virtual uint32_t PlGetStatus() = 0;
  virtual bool PlIsAiming(const ModelObject* player) = 0;
  virtual float PlAimValue() = 0;
  virtual uint32_t PlEffectiveWeapon() = 0;
  virtual uint32_t PartnerGetStateBits() = 0;
  // What the HUD and the prompts read: the health class (0 fine, 1 caution, 2 danger), the partner's follow
  // state, the held weapon's timers (false: none), whether the player accepts a prompt now.
  virtual int PlHealthClass() = 0;
  virtual uint32_t PartnerGetFollowState() = 0;
  virtual bool PlHeldWeaponGet(PlHeldWeapon* out) = 0;
  virtual bool PlPromptAllowed() = 0;
  // A slot of the weapon package with the bytes to its end (null: none).
  virtual const uint8_t* WeaponDataSlot(uint32_t slot, uint32_t* length) = 0;
};

// Without a player nothing is aimed or held, every state word is 0, no prompt is taken and the weapon package
// has no slot.
class WorldPlayerLeast : public WorldPlayerPort {
 public:
  // Without the player and the partner (prog/player).
  uint32_t PlGetStatus() override { return 0; }
  bool PlIsAiming(const ModelObject*) override { return false; }
  float PlAimValue() override { return 0.0f; }
  uint32_t PlEffectiveWeapon() override { return 0; }
  uint32_t PartnerGetStateBits() override { return 0; }
  // Without the player and the partner (prog/player).
  int PlHealthClass() override { return 0; }
  uint32_t PartnerGetFollowState() override { return 0; }
  bool PlHeldWeaponGet(PlHeldWeapon*) override { return false; }
  bool PlPromptAllowed() override { return false; }
  // Without the player's weapons (prog/player/weapon).
  const uint8_t* WeaponDataSlot(uint32_t, uint32_t*) override { return nullptr; }
};

// The form in use: a test's bound one, else the installed owner's, else the least.
WorldPlayerPort& WorldPlayerPortGet();
// The owner's form beneath any bound one (the least until one is installed).
WorldPlayerPort& WorldPlayerPortInstalled();
void WorldPlayerPortInstall(WorldPlayerPort* owner);
// A test's form; null: the installed one again.
void WorldPlayerPortBind(WorldPlayerPort* port);
