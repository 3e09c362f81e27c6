// What the player asks of the weapon objects above him: a thrown object just made launched. The
// weapon objects install their form at start-up (WeaponPlayerPortInstall); tests bind their own. The
// least form leaves the object where it was made.
#pragma once

class ModelObject;
struct Vec4;

class PlWeaponPort {
 public:
  virtual ~PlWeaponPort() = default;
  // A thrown object launched with the thrower's rotation and the throw pitch.
  virtual void ThrownObjectLaunch(ModelObject* object, const Vec4* rotation, float pitch) = 0;
};

class PlWeaponLeast : public PlWeaponPort {
 public:
  // Without the thrown weapon objects.
  void ThrownObjectLaunch(ModelObject*, const Vec4*, float) override {}
};

// The form in use: a test's bound one, else the installed owner's, else the least.
PlWeaponPort& PlWeaponPortGet();
// The owner's form beneath any bound one (the least until one is installed).
PlWeaponPort& PlWeaponPortInstalled();
void PlWeaponPortInstall(PlWeaponPort* owner);
// A test's form; null: the installed one again.
void PlWeaponPortBind(PlWeaponPort* port);
