/*
 * Hangs a weapon model on the owner's joint 9 and moves its grip part between the owner's hand and
 * the weapon's own root as the states of the derived weapons ask. Those states start motions with
 * Play and wait on MotionEnded.
 */
#include "prog/weapon/launchers/grip_weapon.h"

#include "prog/player/base/player_base.h"
#include "prog/weapon/base/weapon_data.h"
#include "prog/world/motion/motion.h"

namespace {
enum : int { kGrip = 1, kOwnerHand = 10, kOwnerCarry = 9 };
constexpr float kVolumeSize = 500.0f;
}  // namespace

bool WepGripWeapon::LoadOnJoint9(PlayerBase* p, uint16_t modelSlot, uint16_t textureSlot, const char* file) {
  if (!WepBindModel(this, modelSlot, textureSlot, file)) return false;
  HitBodyInit(&body, 0.0f, 100.0f, 0.0f, 0.0f, 100.0f, 100, 100.0f, 1, 0, 0);
  body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  if (parts && p) parts->parent = ModelGetPart(p, kOwnerCarry);
  const Vec4 centre{0.0f, 0.0f, 0.0f, 0.0f}, size{kVolumeSize, 0.0f, 0.0f, 0.0f};
  ModelVolumeSet(&volume, 1, 1, &centre, &size, 1);
  // The owner is stored only on success; GripToHand does nothing without it.
  owner = p;
  return true;
}

void WepGripWeapon::SetupOwnerMotions() {
  PlayerBase* p = OwnerPlayer();
  if (!p) return;
  p->SetLeftHand(0);
  WepOwnerMotionSet(p, 8, 9);
  WepOwnerHands(p, 1, 4);
}

void WepGripWeapon::GripToHand() {
  ModelPart* grip = ModelGetJoint(this, kGrip);
  if (!grip || !owner) return;
  grip->parent = ModelGetPart(owner, kOwnerHand);
  // Zero offset and rotation put the grip exactly on the hand joint. GripToBody changes the parent
  // alone.
  grip->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
  grip->rotation = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
}

void WepGripWeapon::GripToBody() {
  if (ModelPart* grip = ModelGetJoint(this, kGrip)) grip->parent = parts;
}

void WepGripWeapon::Play(uint16_t slot, uint32_t blend, uint32_t flags) {
  const PlPair m = WepSlotMotion(slot);
  // A slot with no valid motion leaves the current one running, so MotionEnded then reports on
  // that one.
  if (m.Valid()) ModelMotSet(this, m.motion, blend, 0, flags, m.table);
}

bool WepGripWeapon::MotionEnded() const { return ModelGetMotFrame(this) != MOT_STATUS_RUNNING; }
