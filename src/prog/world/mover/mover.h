// Scripted moves of a unit (and up to four followers): an eased move from a start pose to an end pose
// over a number of frames with acceleration, cruise and deceleration phases and an optional random
// shake, or a fall under constant acceleration that bounces on a floor height. A room script starts a
// move and calls MoverStep once a frame until it answers false. UnitSlide slides and turns the player
// or the partner onto a target pose over a number of frames, carrying the motion's own root movement
// into the target.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

class ModelObject;

enum : uint8_t {
  MOVER_NO_TURN = 0x1,
  MOVER_NO_MOVE = 0x2,
  MOVER_TURN_ROOT_PART = 0x4,  // turn the unit's first part instead of the unit
  MOVER_SHAKE = 0x8,
  MOVER_BOUNCE = 0x10,         // a fall stops on the floor height (the end position's y)
};
enum : uint8_t { MOVER_KIND_EASED = 0, MOVER_KIND_NONE = 1, MOVER_KIND_FALL = 2 };
enum : uint32_t { MOVER_FOLLOWERS = 4 };
// Set in the unit's flags word when a mover takes it.
enum : uint32_t { UNIT_MOVER_ATTACHED = 0x20 };

struct Mover {
  uint8_t state = 0;
  uint8_t reverse = 0;
  uint8_t kind = MOVER_KIND_EASED;
  uint8_t flags = 0;
  ModelObject* unit = nullptr;
  ModelObject* followers[MOVER_FOLLOWERS] = {};
  uint32_t frame = 0;
  uint32_t frames = 0;
  uint32_t accelFrames = 0, cruiseFrames = 0, decelFrames = 0;
  Vec4 velocity{};
  Vec4 turnRate{};
  Vec4 basePosition{}, baseRotation{};
  Vec4 positionOffset{}, rotationOffset{};
  Vec4 endPosition{}, endRotation{};
  Vec4 startPosition{}, startRotation{};
  Vec4 acceleration{}, deceleration{};
  Vec4 turnAcceleration{}, turnDeceleration{};
  float accelShare = 0.0f, decelShare = 0.0f;
  float givenAccelShare = 0.0f, givenDecelShare = 0.0f;
  uint16_t shakeStepsIn = 0, shakeStepsOut = 0;
  float shakeFactors[3] = {};
  float bounce = 0.0f;
};

// Placement (nothing without a unit).
void MoverTranslate(Mover* mover, const Vec4* delta);
void MoverTurn(Mover* mover, const Vec4* delta);
void MoverMoveTo(Mover* mover, const Vec4* point);
void MoverTurnTo(Mover* mover, const Vec4* rotation);
void MoverPlaceAtStart(Mover* mover);
void MoverFinish(Mover* mover);
void MoverStop(Mover* mover);

// Set-up. Percents are of the move's frames.
void MoverAttach(Mover* mover, ModelObject* unit, uint8_t flags);
void MoverBegin(Mover* mover, uint32_t frames, const Vec4* positionOffset, const Vec4* rotationOffset,
                float accelPercent, float decelPercent, uint8_t flags);
void MoverStart(Mover* mover, ModelObject* unit, uint32_t frames, const Vec4* positionOffset, float accelPercent,
                float decelPercent);
void MoverStartEx(Mover* mover, ModelObject* unit, uint32_t frames, const Vec4* rotationOffset, float accelPercent,
                  float decelPercent, uint8_t flags);
void MoverStartFull(Mover* mover, ModelObject* unit, uint32_t frames, const Vec4* positionOffset,
                    const Vec4* rotationOffset, float accelPercent, float decelPercent, uint8_t flags);
void MoverBeginMove(Mover* mover, uint32_t frames, const Vec4* positionOffset, float accelPercent, float decelPercent);
void MoverBeginTurn(Mover* mover, uint32_t frames, const Vec4* rotationOffset, float accelPercent, float decelPercent,
                    uint8_t flags);
void MoverStartDrop(Mover* mover, ModelObject* unit, const Vec4* initialVelocity, float gravity, float dropHeight,
                    float bounce);
void MoverBeginDrop(Mover* mover, const Vec4* initialVelocity, float gravity, float dropHeight, float bounce);
void MoverSetReverse(Mover* mover, int on);
void MoverSetParams(Mover* mover, uint16_t stepsIn, uint16_t stepsOut, float factorIn, float factorMiddle,
                    float factorOut);
// One frame of the move; true while it is under way, false without a unit.
bool MoverStep(Mover* mover);

struct UnitSlide {
  ModelObject* unit = nullptr;
  Vec4 targetPosition{}, targetRotation{};
  Vec4 savedPosition{}, savedRotation{};
  uint8_t framesLeft = 255;  // 255 idle
};
enum : uint8_t { UNIT_SLIDE_IDLE = 255 };

void UnitSlideInit(UnitSlide* slide);
void UnitSlideStart(UnitSlide* slide, ModelObject* unit, const Vec4* targetPosition, const Vec4* targetRotation,
                    uint8_t frames);
// Early in the owner's frame: what moved the unit since the last step is carried into the target.
void UnitSlideTrack(UnitSlide* slide);
// After the owner's state routines: one step toward the target.
void UnitSlideStep(UnitSlide* slide);
