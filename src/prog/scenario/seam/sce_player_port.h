// What the scenario engine asks of the player and the partner: the player's status bits, whether he
// takes a prompt, his left hand, traversal, area action, damage, side spots, aim and weapon, and the
// partner's state, hiding, damage, arrival and commands. The player installs his form at start-up
// (PlScenarioPortInstall); tests bind their own. The least form has no player and no partner: nothing
// happens, and every prompt is taken.
#pragma once

#include <cstdint>

struct Vec4;

class ScePlayerPort {
 public:
  virtual ~ScePlayerPort() = default;
  // ---- The player ----
  // The player's status bits (his routine bytes as bits; 0x20000 in an event).
  virtual uint32_t PlGetStatus() = 0;
  // Whether the player accepts an action prompt now.
  virtual bool PlPromptAllowed() = 0;
  // The left-hand pose (7 the traversal grip, 99 back to the pose before).
  virtual void PlSetLeftHand(int pose) = 0;
  // The traversal move to a point with a yaw and a jump kind.
  virtual void PlStartTraversal(const Vec4* point, float yaw, int kind) = 0;
  // Sub-state 17 of the normal routine (the player action).
  virtual void PlEnterSubState17() = 0;
  // True when the area-action button started the area action this frame.
  virtual bool PlTryAreaAction() = 0;
  // The damage of a room's damage area: kind, damage, the heavy bit, the stagger and the direction
  // (123.0: none).
  virtual void PlDamage(int kind, int damage, int heavy, int stagger, float direction) = 0;
  // The look target's side spot: 1 free on the positive side, 2 on the negative, 0 none.
  virtual int PlSideSpotCheck() = 0;
  virtual void PlCancelAim() = 0;
  // The held weapon told that its ammunition or the weapon item changed.
  virtual void PlWeaponRebind() = 0;
  // ---- The partner ----
  // The partner's state bits (0x20000000: she follows free).
  virtual uint32_t PartnerGetStateBits() = 0;
  // Kind 1 sends the partner to hide at the place (point and facing), 0 orders it to come out.
  virtual void PartnerHideAt(const Vec4* place, int kind) = 0;
  // The escorted partner stands free for an order.
  virtual bool PartnerIsFree() = 0;
  virtual void PartnerDamage(int kind, int damage, int heavy, int stagger, float direction) = 0;
  // The partner of a type (1 the escorted partner, 2 the armed ally, others the companion of id 2) at a
  // position and yaw, and a command (0 to 7) with its flags.
  virtual void PartnerSpawn(int type, const float position[4], float yaw) = 0;
  virtual void PartnerCommand(int command, int flags) = 0;
};

// No player and no partner: no status, no action, a prompt is taken (as the player's own answer
// without a player).
class ScePlayerLeast : public ScePlayerPort {
 public:
  uint32_t PlGetStatus() override { return 0; }
  bool PlPromptAllowed() override { return true; }
  void PlSetLeftHand(int) override {}
  void PlStartTraversal(const Vec4*, float, int) override {}
  void PlEnterSubState17() override {}
  bool PlTryAreaAction() override { return false; }
  void PlDamage(int, int, int, int, float) override {}
  int PlSideSpotCheck() override { return 0; }
  void PlCancelAim() override {}
  void PlWeaponRebind() override {}
  uint32_t PartnerGetStateBits() override { return 0; }
  void PartnerHideAt(const Vec4*, int) override {}
  bool PartnerIsFree() override { return false; }
  void PartnerDamage(int, int, int, int, float) override {}
  void PartnerSpawn(int, const float[4], float) override {}
  void PartnerCommand(int, int) override {}
};

// The form in use: a test's bound one, else the installed owner's, else the least.
ScePlayerPort& ScePlayerPortGet();
// The owner's form beneath any bound one (the least until one is installed).
ScePlayerPort& ScePlayerPortInstalled();
void ScePlayerPortInstall(ScePlayerPort* owner);
// A test's form; null: the installed one again.
void ScePlayerPortBind(ScePlayerPort* port);
