// The leg and arm solver that the motion code runs (owned by the menu subsystem's motion support):
// its set-up when a motion starts and its per-frame step after the first link of the unscaled
// skeleton. Least bodies in prog/menu/pending.cpp until it is built.
#pragma once

class ModelObject;
struct MotWork;

// Marks the chains of the motion's solver tracks on the model's joints.
void MotIkSetup(ModelObject* model, MotWork* motion);
// Places the chains' ends on the floor; may set MOT_STATE_RELINK on the main motion.
void MotIkApply(ModelObject* model, int mode);
