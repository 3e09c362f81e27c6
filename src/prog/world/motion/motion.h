// Playing motions on models: MotSet starts a motion on a MotWork, MotAdvanceFrame steps the play
// position one tick (the game's tick scale x the motion's speed), MotApplyPose evaluates every track
// into the model's parts, and MotUpdate, once per frame per model, combines them with root motion,
// the blend layer, view culling, the cross-fade from the pose a motion started on and the in-between
// joints. Character code times its actions with MotCheckFrame and the step status.
#pragma once

#include <cstdint>

#include "prog/world/motion/mot_work.h"

class ModelObject;

// Starts data on the motion (null data: the model has no motion). blend: cross-fade frames (low byte);
// flags: MOT_PLAY_*; start: the first play frame, clamped to the play range.
void MotSet(ModelObject* model, MotWork* motion, const MotionData* data, const MotFrameTable* table,
            uint32_t blend, uint32_t flags, int start);
// MotSet on the model's own motion.
void ModelMotSet(ModelObject* model, const MotionData* data, uint32_t blend, int start, uint32_t flags,
                 const MotFrameTable* table);
// One tick; the status (MOT_STATUS_*).
uint16_t MotAdvanceFrame(MotWork* motion);
// Evaluates every track at the current time into the parts (and the camera record).
void MotApplyPose(ModelObject* model, MotWork* motion);
// True when the last pose step passed frame f (false until the first pose after MotSet).
bool MotCheckFrame(const MotWork* motion, float f);
float MotGetFrameCount(const MotWork* motion);  // -1 without a motion
float MotGetTime(const MotWork* motion);        // -1 without a motion
// The status of the model's motion, -1 without one.
int ModelGetMotFrame(const ModelObject* model);
void MotFreeze(ModelObject* model);
void MotUnfreeze(ModelObject* model);
uint16_t MotDataFrameWord(const MotionData* data);
// The two root tracks at the previous time word (zero for a missing track).
void MotGetRootPrev(const ModelObject* model, Vec4* position, Vec4* rotation);

// ---- The per-frame update ------------------------------------------------------------------------

// Constants of the culling and the scale tests.
constexpr float kMotCullLift = 1000.0f;     // sphere centre above the position
constexpr float kMotCullRadius = 1000.0f;
constexpr float kMotAlwaysVisible = 3000.0f;
constexpr float kMotFarDepth = -10000.0f;   // view-space z beyond which evaluation is linear

// The pipeline: root motion, culling, pose, layer, link, solver, cross-fade, in-between joints.
// Returns the main motion's status.
uint16_t MotUpdate(ModelObject* model);
uint16_t ModelMotUpdate(ModelObject* model);
// MotApplyPose, MotAdvanceFrame and the cross-fade step, for motions driven outside MotUpdate.
uint16_t MotStepLayer(ModelObject* model, MotWork* motion);
// The root step of a motion since its previous sample, in the model's facing; unless flags has
// 0x8 the motion's root state moves on.
void MotBlendSample(ModelObject* model, MotWork* motion, uint32_t flags, Vec4* positionStep, Vec4* rotationStep);
// position += the step turned by the model's world matrix; rotation += the rotation step.
void MotApplyRootDelta(ModelObject* model, const Vec4* positionStep, const Vec4* rotationStep);
void ModelSavePose(ModelObject* model);
// Blends each part's new pose (in its position, rotation, scale) into its local matrix by weight c.
void ModelBlendPose(ModelObject* model, float c, bool additiveOnly);
// One step of the cross-fade MotSet starts with blend frames.
void MotCrossfade(ModelObject* model, MotWork* motion);
void ModelClearBlendLayer(ModelObject* model);
// Back to the bind pose, the motion detached; flags bit 0x1 keeps the scales.
void ModelUpdateBindPose(ModelObject* model, uint32_t flags);
