// MotWork: the playing state of one motion on one model (a model's main motion, or a second motion
// applied on top as its blend layer), and the camera record that a motion's camera channels drive.
//
// Time base: the play position is a float in frames; the evaluated time is an unsigned 16-bit word
// with 6 fraction bits (word = trunc(position x 64)), read back as (word >> 6) + (word & 0x3f) / 64.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"
#include "prog/world/motion/motion_data.h"

// Play flags (MotSet's flags argument).
enum : uint16_t {
  MOT_PLAY_ROOT_MOTION = 0x1,     // the root tracks move and turn the model
  MOT_PLAY_BACKWARDS = 0x2,
  MOT_PLAY_LOOP = 0x4,            // otherwise play once and hold the last frame
  MOT_PLAY_FROZEN = 0x8,
  MOT_PLAY_MIRRORED = 0x40,       // cleared when the model has no mirror table
  MOT_PLAY_NO_CAMERA = 0x100,     // ignore the motion's camera channels
  MOT_PLAY_SMOOTH_ROOT = 0x400,   // smooth the root step during a cross-fade
  MOT_PLAY_HOLD_RULE = 0x1000,    // flips the evaluator's end rule (set from the frame table)
  MOT_PLAY_ADDITIVE_RAN = 0x2000,  // an additive layer ran this frame
  MOT_PLAY_FLOAT_TIME = 0x8000,   // evaluate at the play position instead of the time word
};

// Step status.
enum : uint16_t {
  MOT_STATUS_RUNNING = 0,
  MOT_STATUS_WRAPPED = 1,
  MOT_STATUS_WRAPPED_BACK = 2,
  MOT_STATUS_AT_END = 4,
  MOT_STATUS_AT_START = 8,
};

// State flags.
enum : uint32_t {
  MOT_STATE_FLOOR_FOLLOW = 0x40000,    // the limb chains raise their ends to the floor under them
  MOT_STATE_KEEP_SCALE = 0x80000,      // the cross-fade keeps the current scale
  MOT_STATE_SKIPPED = 0x100000,        // the last update skipped the pose (off screen)
  MOT_STATE_DISTANCE_TEST = 0x200000,
  MOT_STATE_FAR = 0x400000,            // linear evaluation
  MOT_STATE_RELINK = 0x800000,         // link again after the leg and arm solver
  MOT_STATE_NO_SOLVER = 0x1000000,
  MOT_STATE_VIEW_CULL = 0x2000000,
  MOT_STATE_JUST_STARTED = 0x4000000,  // MotCheckFrame answers false until the first pose
  MOT_STATE_LAYER = 0x8000000,         // a blend layer: the second set of key caches
  MOT_STATE_NO_SOLVER_SETUP = 0x10000000,
  MOT_STATE_KEEP_LAYER = 0x20000000,   // MotSet keeps the model's blend layer
  MOT_STATE_KEEP_MATRIX = 0x40000000,  // the pose leaves the model's own matrix alone
  MOT_STATE_ADDITIVE = 0x80000000,     // an additive layer
};

// One frame-table entry as the motion keeps it.
struct MotFrameEntry {
  uint8_t events = 0;     // event bits of the frame
  uint8_t soundCue = 0;   // sound number + 1, 0 = none; cleared once played
  uint16_t timeWord = 0;  // motion time, frames x 64
};

// The event camera record driven by a motion's camera channels. Slots 0 to 4 hold the track index
// of each camera channel (255 none): slots 0 and 1 translation tracks with joint bytes 0 and 1, slots
// 2 and 3 rotation tracks with joint bytes 2 and 3, slot 4 the translation track with joint byte 4.
// The camera reads vector 0 as the eye and 1 as the target (both relative to matrixSource) and the y
// of vectors 2 and 3 as the roll and the fov (radians).
// Camera record flags: the unit-motion camera may look across the owner without the eye being held
// beside it.
enum : uint8_t { MOT_CAMERA_NO_CLAMP = 0x02 };

struct MotCameraRecord {
  uint8_t slots[5] = {255, 255, 255, 255, 255};
  uint8_t mode = 0;         // 0 off, 1 follows the model's matrix, 2 a copy of it taken at the start
  uint8_t value = 0;        // trunc(vector 4's y x 0.01)
  uint8_t active = 0;       // read by the camera controller
  uint8_t blendFrames = 0;  // read by the camera controller
  uint8_t flags = 0;        // MOT_CAMERA_*, set by the owner
  Vec4 vectors[5] = {};
  const Mtx44* matrixSource = nullptr;  // the model's world matrix, or matrixCopy
  Mtx44 matrixCopy = {};
  uint16_t keyCaches[5][3] = {};
};

struct MotWork {
  Vec4 rootStep{};          // the last root translation step
  Vec4 rootRot{};           // root rotation track at the current time
  Vec4 rootRotPrev{};
  Vec4 rootRotPerLoop{};    // end minus start, each angle wrapped
  Vec4 rootPos{};           // root translation track at the current time
  Vec4 rootPosPrev{};
  Vec4 rootPosPerLoop{};
  Vec4 linkedPos{};         // the model's position at its last link
  const MotionData* data = nullptr;  // null: no motion
  uint16_t rootKeyCaches[12] = {};   // rotation x, y, z, translation x, y, z; then the layer's
  float frameCount = 0.0f;
  float currentTime = 0.0f;
  float lastTime = 0.0f;
  float previousTime = 0.0f;
  uint16_t rootTransTrack = 0;  // 0xffff none (set by MotSet)
  uint16_t rootRotTrack = 0;
  uint16_t playFlags = 0;
  uint16_t status = 0;
  uint32_t stateFlags = 0;
  const MotFrameTable* table = nullptr;
  MotFrameEntry current;
  MotFrameEntry previous;  // the entry of the frame just shown: the character code reads its events
  MotFrameEntry older;
  float position = 0.0f;
  float speed = 1.0f;
  uint16_t playLength = 0;
  uint8_t blendTotal = 0;
  uint8_t blendLeft = 0;
  float layerWeight = 0.0f;
  MotCameraRecord* camera = nullptr;
  uint8_t trackCount = 0;
};

enum : uint16_t { MOT_NO_TRACK = 0xFFFF };

// The time word of a play position (the console's 16-bit truncation) and back to frames.
uint16_t MotTimeWord(float position);
inline float MotWordToFrames(uint16_t word) { return static_cast<float>(word >> 6) + (word & 0x3f) / 64.0f; }
