// The view: the per-frame camera (CamUpdate) that turns the camera controller's result into the camera
// block published in SystemWork (basis, view and projection matrices, eye-target distance), hands it
// to the renderer (field of view x 1.32 in radians, eye and target x 0.01 in PC units), and the view
// frustum tests with which the game culls characters, effects and parts; also the camera block
// utilities, the screen-to-world direction and the key-table helpers the world code shares.
//
// A camera block's basis follows the console screen: it is built against a world up of (0, -1, 0), so
// for a level camera the block's up axis points down in the world and its right axis to the viewer's
// left; the back axis points from the target to the eye.
#pragma once

#include <cstdint>

#include "prog/runtime/draw/frustum.h"
#include "prog/runtime/memory/work.h"

enum : int { CAM_PROJECTION_PERSPECTIVE = 1, CAM_PROJECTION_ORTHOGRAPHIC = 2 };

constexpr float kCamAspect = 4.0f / 3.0f;
constexpr float kCamRendererFovScale = 1.32f;  // the game's vertical 4:3 field of view to the renderer's
constexpr float kCamRendererUnits = 0.01f;     // game units to PC units

// The view handed to the renderer: field of view in radians, eye and target in PC units.
struct CamRendererRecord {
  float fov = 0.0f;
  Vec4 eye{};
  Vec4 target{};
  int32_t changed = 0;
};
// View 0 the game camera, 1 the event camera.
const CamRendererRecord* CamRendererView(int view);
// The event system's camera block, handed to the renderer's second view while set.
extern const CamBlock* g_EventCameraBlock;

// The per-frame camera: controller, shake, projection, distance, view matrix, frustum, hand-off.
void CamUpdate();

// Basis from eye, target and the block's up.
void CamCalcViewMatrix(CamBlock* block);
// Basis from eye, target, the world up (0, -1, 0) and the roll; looking straight up or down keeps
// the block's present right axis.
void CamCalcViewMatrixRoll(CamBlock* block);
void CamCalcViewMatrixLevel(CamBlock* block);
// The roll of the block's basis against its level basis.
float CamCalcRoll(const CamBlock* block);
// Eye, target and up turned about the axis through the point; basis and roll rebuilt.
void CamRotateAbout(CamBlock* block, const Vec4* axis, const Vec4* point, float angle);
// About the block's own right ('x'), up ('y') or back ('z') axis (either case), through the eye
// (turn) or the target (orbit); another letter does nothing.
void CamTurn(CamBlock* block, int axis, float angle);
void CamOrbit(CamBlock* block, int axis, float angle);
void CamSetEyeDistance(CamBlock* block, float distance);
void CamBlockSet(CamBlock* block, const Vec4* eye, const Vec4* target, float roll, float fov);
void CamGetUp(const CamBlock* block, Vec4* out);
// The published block back to eye (0, 1000, 2000), target 0, roll 0, fov 50; perspective projection.
void CamResetBlock();
// The 2D screen projection from the published block (perspective or orthographic by the mode).
void CamApplyProjection();
// A world point on the console screen (512 x 448, centre (256, 224)); 1 when it lies in front of
// the camera. The screen values are written either way.
int CamProjectPoint(const Vec4* point, Vec4* out);
// The world direction through a screen pixel, from the published block.
void CamScreenToWorldDir(float x, float y, Vec4* out);
// The unit direction through a point of the 512 x 448 console screen (centre (256, 224)).
void CamScreenRay(float x, float y, Vec4* out);
void CamPublishToRenderer(const CamBlock* block);
// Sets status word 1 bit 0x40 and keeps the colour.
void CamSetClearColour(uint32_t colour, int unused);

// ---- Frustum tests -----------------------------------------------------------------------------

// The view frustum in world space (rebuilt by FrustumUpdate).
const FrustumShape* CamGetFrustum();
// Inside within 0.01 of each plane (a point on a plane is inside).
bool CamPointInView(const Vec4* point, const FrustumShape* frustum);
bool CamSphereInView(const Vec4* centre, float radius, const FrustumShape* frustum);
// The midpoint inside, or a crossing of some plane strictly between the ends that lies inside.
bool CamSegmentInView(const Vec4* a, const Vec4* b, const FrustumShape* frustum);
bool CamCapsuleInView(const Vec4* start, const Vec4* direction, float length, const FrustumShape* frustum);
// An upright cylinder from its base centre: the centre point, then its axis.
bool CamCylinderInView(const Vec4* base, float height, const FrustumShape* frustum);

struct CamCone {
  Vec4 apex;
  Vec4 axis;
  float halfAngle;
  float length;
  float baseRadius;  // written by the test: length x sin(halfAngle)
};
bool CamConeContains(const Vec4* point, float radius, CamCone* cone);
// Contained, and the angle between the cone's axis and the reversed direction below maxAngle.
bool CamConeSees(const Vec4* point, CamCone* cone, float radius, const Vec4* direction, float maxAngle);

// ---- Key tables --------------------------------------------------------------------------------

struct HermiteKey {
  float time, value, outSlope, inSlope;
};
static_assert(sizeof(HermiteKey) == 16);
// The cubic between two keys with the slopes scaled by the interval, and its slope; a zero interval
// holds key a.
float MathHermiteKey(const HermiteKey* a, const HermiteKey* b, float t);
float MathHermiteKeySlope(const HermiteKey* a, const HermiteKey* b, float t);
// The value of a table of keys in rising time at x (MathHermite on the first pair around x); 0 outside.
float MathTableLerp(const HermiteKey* keys, int32_t count, float x);
// The same on a key table as data hold it (an i32 count, then the keys, little-endian): the count is
// bounded by the keys the table's length holds (a negative count holds none).
float MathTableLerpBlock(const uint8_t* table, uint32_t length, float x);
// False for no table or output, no keys or an x outside them.
bool MathTableSample(const HermiteKey* keys, int32_t count, float x, float* out);

// The camera view back to rest (a soft reset).
void CameraReset();
