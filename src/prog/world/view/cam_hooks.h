// What the per-frame camera and the motions call of the camera controller (its areas, modes, movers
// and motion cameras). Least bodies in prog/world/pending.cpp until the controller is built.
#pragma once

struct CamBlock;
struct MotCameraRecord;
class ModelObject;

// Before the controller's update, every frame.
void CamControllerPreStep();
// The controller's update of its own block.
void CamControllerUpdate();
// The controller's block, or null while it has none.
const CamBlock* CamControllerBlock();
// The block set to override the camera for this frame when the controller lets it (null: none); the
// override and the controller's frame flag that holds it off are cleared.
const CamBlock* CamControllerTakeOverride();
// A motion with camera channels started on (or left) the owner.
void CamMotionCamAdd(MotCameraRecord* record, ModelObject* owner);
void CamMotionCamRemove(MotCameraRecord* record, ModelObject* owner);
