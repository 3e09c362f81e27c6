// What the sound system asks of the effects above it: whether a footstep stands in water, and the
// footprint a footstep leaves. The effects install their form at start-up (EffSoundPortInstall);
// tests bind their own. The least form has no water and leaves no footprint.
#pragma once

struct Vec4;

class SndEffectPort {
 public:
  virtual ~SndEffectPort() = default;
  // Nonzero when footstep `foot` (the footstep index / 2) at the position stands in water.
  virtual int EffFootInWater(int foot, const Vec4* position) = 0;
  // The footprint effect of the foot on the floor material `kind`.
  virtual void EffFootstepSpawn(int foot, int kind, const Vec4* position) = 0;
};

// No water and no footprint.
class SndEffectLeast : public SndEffectPort {
 public:
  // Without the effects' water surfaces.
  int EffFootInWater(int, const Vec4*) override { return 0; }
  // Without the effects' footprints.
  void EffFootstepSpawn(int, int, const Vec4*) override {}
};

// The form in use: a test's bound one, else the installed owner's, else the least.
SndEffectPort& SndEffectPortGet();
// The owner's form beneath any bound one (the least until one is installed).
SndEffectPort& SndEffectPortInstalled();
void SndEffectPortInstall(SndEffectPort* owner);
// A test's form; null: the installed one again.
void SndEffectPortBind(SndEffectPort* port);
