// The leg and arm solver that the motion code runs: its set-up when a motion starts and its per-frame
// step after the first link of the unscaled skeleton. The solver is the two-bone limb chains of
// prog/effect/limb (LimbChainSetup, LimbChainPass), which register themselves here at start-up; with
// no solver registered the motion runs none.
#pragma once

class ModelObject;
struct MotWork;

struct MotIkHooks {
  void (*setup)(ModelObject* model, MotWork* motion);
  void (*apply)(ModelObject* model, int mode);
};
// Sets the solver (the last one registered holds); true.
bool MotIkRegister(const MotIkHooks& hooks);

// Marks the chains of the motion's solver tracks on the model's joints.
void MotIkSetup(ModelObject* model, MotWork* motion);
// Places the chains' ends on the floor; sets MOT_STATE_RELINK on the main motion when it turned any
// joint (their local matrices are written, so the second link carries the parts below them).
void MotIkApply(ModelObject* model, int mode);
