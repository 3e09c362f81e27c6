/*
 * Binds particle type numbers to the code that makes and draws them, and keeps the function slots
 * through which particles call out. One constant table serves both registration and the billboard
 * query, so a type added there is known to both. Each create hook builds its class in a pool slot
 * or hands back the dummy particle when no slot was given. The callback slots are separate state:
 * they are set and cleared by index and stay empty until something is stored in them.
 */
#include "prog/effect/particle/eff_classes.h"

#include "prog/effect/particle/eff_draw.h"

namespace {

// Null marks an empty slot. EffParticleCallbackCall relies on that, so clearing is simply writing
// null.
EffParticleCallback g_callbacks[EFF_CALLBACKS] = {};

struct TypeEntry {
  uint8_t type;
  // An instance of EffCreateParticle, which fixes the class at compile time and so also checks
  // that it fits a pool slot.
  EffCreateHook create;
  EffDrawHook draw;
};

// Every registered type: its class and draw hook (the shared billboard hook, a hook of its own that
// for 11, 14 and 71 ends in the shared one, or none for the trail buffer 63).
const TypeEntry kTypes[] = {
    {EFF_PT_BILLBOARD, EffCreateParticle<EffPtBillboard>, EffBillboardDraw},
    {EFF_PT_STREAK, EffCreateParticle<EffPtStreak>, EffPtStreakDraw},
    {EFF_PT_LINE, EffCreateParticle<EffPtLine>, EffPtLineDraw},
    {EFF_PT_SPARK, EffCreateParticle<EffPtSpark>, EffPtSparkDraw},
    {EFF_PT_SCREEN_LAYER, EffCreateParticle<EffPtScreenLayer>, EffPtScreenLayerDraw},
    {EFF_PT_FLUTTER, EffCreateParticle<EffPtFlutter>, EffBillboardDraw},
    {EFF_PT_CURVE_PATH, EffCreateParticle<EffPtCurvePath>, EffBillboardDraw},
    {EFF_PT_DROP, EffCreateParticle<EffPtDrop>, EffBillboardDraw},
    {EFF_PT_TILED_SPRITE, EffCreateParticle<EffPtTiledSprite>, EffPtTiledSpriteDraw},
    {EFF_PT_SCREEN_TRAIL, EffCreateParticle<EffPtScreenTrail>, EffPtScreenTrailDraw},
    {EFF_PT_ARC_PREVIEW, EffCreateParticle<EffPtArcPreview>, EffPtArcPreviewDraw},
    {EFF_PT_JITTER, EffCreateParticle<EffPtJitter>, EffPtJitterDraw},
    {EFF_PT_GROUND_SPAWNER, EffCreateParticle<EffPtGroundSpawner>, EffDrawNothing},
    {EFF_PT_INERT_A, EffCreateParticle<EffPtInert>, EffBillboardDraw},
    {EFF_PT_LENS_FLARE, EffCreateParticle<EffPtLensFlare>, EffPtLensFlareDraw},
    {EFF_PT_INERT_B, EffCreateParticle<EffPtInert>, EffDrawNothing},
    {EFF_PT_FLOOR_SNAP, EffCreateParticle<EffPtFloorSnap>, EffBillboardDraw},
    {EFF_PT_PARAM_ONLY, EffCreateParticle<EffPtParamOnly>, EffDrawNothing},
    {EFF_PT_TRAIL, EffCreateParticle<EffPtTrail>, EffPtTrailDraw},
    {EFF_PT_INERT_C, EffCreateParticle<EffPtInert>, EffBillboardDraw},
    {EFF_PT_REACH, EffCreateParticle<EffPtReach>, EffBillboardDraw},
    {EFF_PT_AMBIENT_FIELD, EffCreateParticle<EffPtAmbientField>, EffBillboardDraw},
    {EFF_PT_STRAND, EffCreateParticle<EffPtStrand>, EffPtStrandDraw},
    {EFF_PT_CAMERA_SPACE, EffCreateParticle<EffPtCameraSpace>, EffBillboardDraw},
    {EFF_PT_HEAT_HAZE, EffCreateParticle<EffPtHeatHaze>, EffPtHeatHazeDraw},
    {EFF_PT_BEAM, EffCreateParticle<EffPtBeam>, EffPtBeamDraw},
    {EFF_PT_JOINT_JITTER, EffCreateParticle<EffPtJointJitter>, EffBillboardDraw},
    {EFF_PT_SURFACE, EffCreateParticle<EffPtSurface>, EffBillboardDraw},
    {EFF_PT_TRAIL_BUFFER, EffCreateParticle<EffPtTrailBuffer>, nullptr},
    {EFF_PT_FLOATER, EffCreateParticle<EffPtFloater>, EffBillboardDraw},
    {EFF_PT_REPELLED, EffCreateParticle<EffPtRepelled>, EffBillboardDraw},
    {EFF_PT_INERT_D, EffCreateParticle<EffPtInert>, EffBillboardDraw},
    {EFF_PT_INERT_E, EffCreateParticle<EffPtInert>, EffBillboardDraw},
    {EFF_PT_POSITION_CALL, EffCreateParticle<EffPtPositionCall>, EffBillboardDraw},
    {EFF_PT_FLARE_SOURCE, EffCreateParticle<EffPtFlareSource>, EffPtFlareSourceDraw},
    {EFF_PT_FILTER_REQUEST, EffCreateParticle<EffPtFilterRequest>, EffPtFilterRequestDraw},
    {EFF_PT_SCREEN_WRAP, EffCreateParticle<EffPtScreenWrap>, EffPtScreenWrapDraw},
    {EFF_PT_SWAY, EffCreateParticle<EffPtSway>, EffBillboardDraw},
    {EFF_PT_SURFACING, EffCreateParticle<EffPtSurfacing>, EffBillboardDraw},
    {EFF_PT_SHAKE, EffCreateParticle<EffPtShake>, EffDrawNothing},
    {EFF_PT_STILL_FRAME, EffCreateParticle<EffPtStillFrame>, EffBillboardDraw},
    {EFF_PT_SEA_CONTROL, EffCreateParticle<EffPtSeaControl>, EffDrawNothing},
    {EFF_PT_RIPPLE_RINGS, EffCreateParticle<EffPtRippleRings>, EffDrawNothing},
    {EFF_PT_WAVE_SHEET, EffCreateParticle<EffPtWaveSheet>, EffDrawNothing},
    {EFF_PT_AREA_EXCLUDED, EffCreateParticle<EffPtAreaExcluded>, EffBillboardDraw},
};

}  // namespace

// Compares hook pointers, so a type with a hook of its own answers false even when that hook ends
// in the shared one. The inert types registered with the shared hook answer true although their
// Setup refuses elements.
bool EffTypeUsesBillboard(uint32_t type) {
  for (const TypeEntry& t : kTypes)
    if (t.type == type) return t.draw == EffBillboardDraw;
  // A type number without a table entry counts as not using the billboard hook.
  return false;
}

// Hands over the table in order. A type's number must be registered here before its hooks can be
// found by that number.
void EffRegisterAll() {
  for (const TypeEntry& t : kTypes) EffParticleRegisterType(t.type, t.create, t.draw);
}

void EffParticleCallbackClear() {
  for (EffParticleCallback& c : g_callbacks) c = nullptr;
}

// Storing null empties the slot again, and storing over a used slot replaces its function. With
// eight slots, index 7 is the last accepted and 8 or -1 changes nothing.
void EffParticleCallbackSet(EffParticleCallback function, int index) {
  if (index >= 0 && index < static_cast<int>(EFF_CALLBACKS)) g_callbacks[index] = function;
}

// An empty slot or an index out of range makes this do nothing, so particles may call without
// asking first. The position pointer is passed on unchecked, so the stored function must cope with
// whatever the caller gives.
void EffParticleCallbackCall(int index, const Vec4* position) {
  if (index >= 0 && index < static_cast<int>(EFF_CALLBACKS) && g_callbacks[index]) g_callbacks[index](position);
}
