/*
 * Runs two views from the player's head or from a given eye and target, steered by pad 0, and
 * draws their screen overlays. A mover's constructor places the camera and loads its overlay, and
 * its destructor unloads it. Both Updates take the zoom first, because the turning speed depends
 * on it, then the turn, the view matrix, the overlay and last the filter fade. The hold counters,
 * the sway and g_CamScopeDisplay live outside the movers, so their values outlast any one mover.
 */
#include "prog/world/camera/cam_first_person.h"

#include <cmath>

#include "prog/render/idtex/idtex_service.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/seam/rt_menu_port.h"
#include "prog/world/camera/cam_player.h"
#include "prog/world/hud/hud.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/seam/world_effect_port.h"
#include "prog/world/seam/world_menu_port.h"
#include "prog/world/seam/world_player_port.h"
#include "prog/world/view/camera_view.h"

CamScopeDisplay g_CamScopeDisplay;

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kZoomGain = 0.001f;
// Negative, so a positive stick value lowers the angle. A deflection of 40 at no zoom gives 40 *
// -0.05 = -2 degrees per frame.
constexpr float kTurnGain = -0.05f * kDegToRad;  // per stick unit
constexpr float kButtonTurn = 0.06283186f;       // per frame at the full hold count
constexpr float kHoldFrames = 7.0f;
constexpr float kScopeLens = 9.0f, kScopeLensLong = 3.0f, kLookLens = 3.0f;

// Pad bits of the first-person views.
enum : uint32_t {
  kAimHeld = PAD_SELECT,        // 0x10: gates the scope's zoom and turning
  kTurnLeft = PAD_LEFT,         // 0x01
  kTurnRight = PAD_RIGHT,       // 0x02
  kTurnUp = PAD_DOWN,           // 0x04 (the pad calls it down)
  kTurnDown = PAD_UP,           // 0x08
  kTurnBits = kTurnLeft | kTurnRight | kTurnUp | kTurnDown,
};

// Texture sets, layout sets, areas, messages.
constexpr int kScopeTextures = 11, kLookTextures = 4;
constexpr int kScopeSet = 37, kLookSet = 36, kOverlayArea = 13, kLayoutMode = 5;
constexpr uint32_t kScopeTextureSlot = 3, kScopeLayoutSlot = 4;  // + the variant
constexpr int kScopeMessage = 171, kLookMessage = 1, kScopeWindow = 2, kLookWindow = 1, kFontKind = 4;
constexpr uint32_t kMessageFlags = 0x200a1;
constexpr uint8_t kScopeTexture = 154, kDisplayAlpha = 220;
const int kHudSets[4] = {33, 32, 35, 48};

// Zoom-changed filter.
constexpr float kFadeLength = 5.0f, kFadeStartLength = 30.0f, kFilterStrength = 7.0f;
constexpr uint8_t kFadeLevel = 220, kFadeStartLevel = 255;

// The language's text style of the overlays' caption element; values above 7 leave it.
bool LanguageStyle(int* style) {
  static const int8_t kStyles[8] = {0, 0, 0, 2, 1, 4, 3, 0};
  const uint8_t language = g_OptionWork->language;
  if (language > 7) return false;
  *style = kStyles[language];
  return true;
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
bool Inverted() { return g_OptionWork->optionBits & kCamOptionInvert; }

// The hold counter grows to 7 while a stick or turn bit is held.
float HoldStep(float counter) {
  const PadChannel& pad = g_PadChannels[0];
  if (pad.STICK_X || pad.STICK_Y || (pad.button & kTurnBits)) return counter < kHoldFrames ? counter + 1.0f : counter;
  return 0.0f;
}

// Radians to turn this frame, with k the slowdown from zoom. Only the buttons ramp with the hold
// count: at k = 1 they give about 0.009 on the first frame and 0.0628 (3.6 degrees) from the
// seventh, while the stick acts in full at once.
float YawStep(float k, float hold) {
  const PadChannel& pad = g_PadChannels[0];
  float d = pad.STICK_X * k * kTurnGain;
  if (pad.button & kTurnLeft) d += kButtonTurn * hold * k / kHoldFrames;
  if (pad.button & kTurnRight) d -= kButtonTurn * hold * k / kHoldFrames;
  return d;
}

float PitchStep(float k, float hold) {
  const PadChannel& pad = g_PadChannels[0];
  float d = pad.STICK_Y * k * kTurnGain;
  if (pad.button & kTurnDown) d -= kButtonTurn * hold * k / kHoldFrames;
  if (pad.button & kTurnUp) d += kButtonTurn * hold * k / kHoldFrames;
  return Inverted() ? -d : d;
}

// An element position on the 640 x 480 layout as a message position.
void MessageAt(const LayoutPlace& p, int* x, int* y) {
  *x = static_cast<int>(0.8f * (static_cast<float>(static_cast<int>(p.x)) + 320.0f));
  *y = static_cast<int>(0.8f * (240.0f - static_cast<float>(static_cast<int>(p.y)))) -
       WorldMenuPortGet().MesGlyphHeight(kFontKind) / 2;
}

float g_scopeHold = 0.0f, g_lookHold = 0.0f;
// The scope's sway.
struct Sway {
  uint8_t counter = 0;
  float speed[2] = {}, phase[2] = {};
  float amplitude = 0.0f, target = 0.0f;
};
Sway g_sway;

}  // namespace

// Linear between the two lenses: zoom 0.5 with a longest lens of 9 gives 45 + 0.5 * (9 - 45) = 27.
// There is no upper clamp here, so the movers clamp the zoom first.
float CamZoomFov(float zoom, float longest) {
  return zoom > 0.0f ? kCamScopeFov + zoom * (longest - kCamScopeFov) : kCamScopeFov;
}

// The arctangent spans -pi to pi; it is taken from 1.5 pi and the rest divided by pi, so the
// result runs from 0.5 to 2.5. A back axis of (0, 0, -1) gives 1.5.
float CamLookHeading(const Vec4& b) { return (4.712389f - std::atan2(-b.x, -b.z)) * 0.31830987f; }

// One step per 2.8 degrees, cut down to a whole number: at 24 degrees 1 + 21 / 2.8 = 8.5 reads 8.
int CamZoomReadout(float fov) { return static_cast<int>(1.0f - (fov - kCamScopeFov) * 0.35714287f); }

// State 0 counts up while the zoom changes, and state 1 counts down once it stops. From rest, five
// changing frames raise the strength through 1.4, 2.8, 4.2 and 5.6 to 7 and switch to state 1,
// where a further change puts the counter straight back to the full length.
void CamFade::Step(bool changed) {
  if (changed) length = kFadeLength, level = kFadeLevel;
  if (state == 0) {
    if (changed) {
      if (static_cast<float>(++counter) >= length) state = 1;
    } else {
      // A pause before the full count starts the rise over from zero instead of running it back
      // down.
      counter = 0;
    }
  } else if (changed) {
    counter = static_cast<int32_t>(length);
  } else if (--counter < 0) {
    state = 0;
    length = kFadeLength;
    level = kFadeLevel;
  }
  const float shown = static_cast<float>(counter) < length ? static_cast<float>(counter) : length;
  WorldEffectPortGet().LightningSet(1, length > 0.0f ? shown / length * kFilterStrength : 0.0f, 100, 1);
  g_CamScopeDisplay.alpha = 0;
}

// ---- The scope view -----------------------------------------------------------------------------------

void CamScopeOverlay::Load(uint8_t variant) {
  uint32_t length = 0;
  if (const uint8_t* pack = WorldPlayerPortGet().WeaponDataSlot(kScopeTextureSlot, &length))
    IdTexLoadPack(pack, length, kScopeTextures);
  if (variant <= 2)
    if (const uint8_t* layout = WorldPlayerPortGet().WeaponDataSlot(kScopeLayoutSlot + variant, nullptr))
      WorldMenuPortGet().LayoutLoad(layout, LAYOUT_ALL, kScopeSet, kOverlayArea, kLayoutMode, 0);
  loaded = 1;
  int style;
  if (LanguageStyle(&style)) WorldMenuPortGet().LayoutElementStyleSet(kScopeSet, 4, style);
}

void CamScopeOverlay::Draw(float z) {
  if (g_SystemWork->game.weaponId == 14) {
    const float f = static_cast<float>(g_SystemWork->game.frameCounter);
    for (int e : {1, 2}) WorldMenuPortGet().LayoutElementTrackDrop(kScopeSet, e, 5);
    // From zoom 0 to 1 element 1 turns from -90 to 180 degrees, with a wobble of 0.08 * 270 = 21.6
    // degrees either way that repeats every 45 frames. Element 2 goes from 90 to -90 with a wobble
    // of 9 degrees over 60 frames.
    const float left = -90.0f + 270.0f * (z + 0.08f * std::sin(kMathTwoPi * std::fmod(f, 45.0f) / 45.0f));
    const float right = 90.0f - 180.0f * (z + 0.05f * std::cos(kMathTwoPi * std::fmod(f, 60.0f) / 60.0f));
    WorldMenuPortGet().LayoutElementRotationSet(kScopeSet, 1, 0.0f, 0.0f, left);
    WorldMenuPortGet().LayoutElementRotationSet(kScopeSet, 2, 0.0f, 0.0f, right);
  }
  if (!loaded) return;
  WorldMenuPortGet().MesSetCharSize(kScopeWindow, 18, 18);
  int x, y;
  // MessageAt takes a centred layout position with y upwards to a top-left one at 0.8 scale: (0,
  // 0) becomes x 256 and y 192, and y then loses half a glyph's height to centre the text on the
  // element.
  MessageAt(WorldMenuPortGet().LayoutElementPlaceGet(kScopeSet, 254), &x, &y);
  WorldMenuPortGet().MesWindowOpen(kScopeMessage, x, y, kMessageFlags, kScopeWindow, 0, kFontKind);
}

void CamScopeOverlay::Unload() {
  IdTexRelease(kScopeTextures);
  WorldMenuPortGet().LayoutUnload(LAYOUT_ALL, kScopeSet);
  WorldMenuPortGet().MesClose(kScopeWindow);
  loaded = 0;
}

void CamScopeOverlay::Save() {
  saved[0] = WorldMenuPortGet().LayoutElementTrackFrame(kScopeSet, 0, 0);
  saved[1] = WorldMenuPortGet().LayoutElementTrackFrame(kScopeSet, 16, 1);
}

void CamScopeOverlay::Restore() {
  WorldMenuPortGet().LayoutElementTrackFrameSet(kScopeSet, 0, 0, saved[0]);
  // Save keeps the frame of element 16 alone, and elements 16 to 19 all get it back, so they
  // resume in step.
  for (int e = 16; e <= 19; ++e) WorldMenuPortGet().LayoutElementTrackFrameSet(kScopeSet, e, 1, saved[1]);
}

CamEventMover::CamEventMover(const Vec4* eye, const Vec4* target) {
  const Mtx44 pm = CamPlayerMatrix();
  Vec4 worldEye, direction;
  if (eye && target) {
    worldEye = *eye;
    direction = Vec4{target->x - eye->x, target->y - eye->y, target->z - eye->z, 0.0f};
  } else {
    worldEye = CamPlayerHead();
    direction = Vec4{pm.at(2, 0), pm.at(2, 1), pm.at(2, 2), 0.0f};
  }
  VecNormalizeOrZero(&direction, &direction);
  direction = Vec4{direction.x * kCamLookDistance, direction.y * kCamLookDistance, direction.z * kCamLookDistance, 0};
  // Kept in the player's frame so that Update can rebuild the world view from wherever the player
  // then stands and faces.
  localEye = CamToLocal(pm, worldEye);
  localDirection = CamDirToLocal(pm, direction);
  const SystemWorkGame& g = g_SystemWork->game;
  // The variant picks both the layout slot and the lens, so it must be settled before
  // overlay.Load. Weapons not named here, and variant values above 2, stay at the default 0.
  if ((g.weaponId == 9 || g.weaponId == 10 || g.weaponId == 40) && g.weaponVariant <= 2) variant = g.weaponVariant;
  if (g.weaponId == 13 || g.weaponId == 14 || g.weaponId == 29) variant = 0;
  block.roll = 0.0f;
  block.fov = kCamScopeFov;
  block.eye = worldEye;
  lower.x = -kCamScopePitchLimit;
  upper.x = kCamScopePitchLimit;
  overlay.Load(variant);
  g_CamScopeDisplay = CamScopeDisplay{1, 1, kScopeTexture, kDisplayAlpha};
  // Begins in the falling state at 30 of 30, so the filter opens near full strength and dies away
  // over 30 still frames.
  fade = CamFade{1, 30, kFadeStartLength, kFadeStartLevel};
}

CamEventMover::~CamEventMover() {
  overlay.Unload();
  g_CamScopeDisplay.shown = 0;
}

void CamEventMover::Update() {
  const PadChannel& pad = g_PadChannels[0];
  const float zoomBefore = zoom;
  const bool held = pad.button & kAimHeld;
  if (held && pad.SUB_STICK_Y != 0) zoom += pad.SUB_STICK_Y * kZoomGain;
  zoom = Clamp(zoom, 0.0f, 1.0f);
  block.fov = CamZoomFov(zoom, variant == 1 ? kScopeLensLong : kScopeLens);
  g_scopeHold = HoldStep(g_scopeHold);
  const float k = 1.0f - 0.9f * zoom;
  ModelObject* player = CamPlayer();
  // Yaw goes into the player model, not into the camera angles, so the body turns with the scope.
  // Its matrix is therefore recomputed further down, before CamPlayerMatrix is read.
  if (held && (pad.STICK_X || (pad.button & (kTurnLeft | kTurnRight))) && player)
    player->rotation.y += YawStep(k, g_scopeHold);
  if (held && (pad.STICK_Y || (pad.button & (kTurnUp | kTurnDown))))
    angles.x = Clamp(angles.x + PitchStep(k, g_scopeHold), lower.x, upper.x);

  // The test reads the old value, and the wrap past 0 is overwritten with 150 at once, so a new
  // pick comes every 151 Updates.
  if (g_sway.counter-- == 0) {
    g_sway.counter = 150;
    for (float& s : g_sway.speed) s = (MathRandSF() * 0.5f + 1.0f) * kButtonTurn;
    g_sway.target = MathRandF() * 0.0005f;
  }
  g_sway.amplitude = 0.95f * g_sway.amplitude + 0.05f * g_sway.target;
  sway[0] = std::cos(g_sway.phase[0]) * g_sway.amplitude;
  // The two amplitudes share a total of 0.0005: 0.0002 in pitch leaves 0.0003 in yaw.
  sway[1] = std::cos(g_sway.phase[1]) * (0.0005f - g_sway.amplitude);
  for (int i = 0; i < 2; ++i) g_sway.phase[i] = MathWrapAngle(g_sway.phase[i] + g_sway.speed[i]);
  // The sway is summed into the stored angles after the pitch clamp. Update adds nothing else to
  // angles.y, since steering goes to the player.
  angles = Vec4{angles.x + sway[0], angles.y + sway[1], angles.z + sway[2], 1.0f};

  Mtx44 turn;
  const Vec4 turnAngles{angles.x, angles.y, 0.0f, 0.0f};
  MtxMakeRotXYZ(&turn, &turnAngles);
  Vec4 d;
  MtxApplyVector(&turn, &localDirection, &d);
  if (player) player->CalcMatrix();
  const Mtx44 pm = CamPlayerMatrix();
  block.eye = CamToWorld(pm, localEye);
  block.target = CamToWorld(pm, Vec4{localEye.x + d.x, localEye.y + d.y, localEye.z + d.z, 1.0f});
  CamCalcViewMatrixLevel(&block);
  overlay.Draw(zoom);
  // Compares the zoom after clamping, so pushing the stick further at either end counts as no
  // change.
  fade.Step(zoom != zoomBefore);
}

void CamEventMover::Save(float* zoomOut, float* pitchOut) const {
  *zoomOut = zoom;
  *pitchOut = angles.x;
  // The cast is needed because the overlay stores the track frames in itself. They do not leave
  // through the arguments, so Restore has to run on the same mover to get them back.
  const_cast<CamScopeOverlay&>(overlay).Save();
}

void CamEventMover::Restore(float zoomIn, float pitchIn) {
  zoom = zoomIn;
  angles.x = pitchIn;
  fade = CamFade{0, 0, kFadeLength, kFadeLevel};
  overlay.Restore();
}

// ---- The look view ------------------------------------------------------------------------------------

void CamLookOverlay::Setup(const CamOverlayMover* mover, const void* record, const void* data) {
  for (int set : kHudSets) WorldMenuPortGet().LayoutUnload(LAYOUT_ALL, set);
  g_SystemWork->room.gameFlags |= CAM_GAME_LOOK_OVERLAY;
  IdTexRelease(kLookTextures);
  IdTexLoadPack(record, kLookTextures);  // the record leads with its texture pack
  if (data) WorldMenuPortGet().LayoutLoad(data, LAYOUT_ALL, kLookSet, kOverlayArea, kLayoutMode, 0);
  for (int i = 0; i < 3; ++i) marks[i] = WorldMenuPortGet().LayoutElementPlaceGet(kLookSet, 1 + i);
  int style;
  if (StatFlagTest(CAM_STAT_NO_WATER_LOW)) {
    WorldMenuPortGet().LayoutElementShow(kLookSet, 48, 0);
    WorldMenuPortGet().LayoutElementShow(kLookSet, 27, 0);
  } else if (LanguageStyle(&style)) {
    WorldMenuPortGet().LayoutElementStyleSet(kLookSet, 13, style);
  }
  lastFov = mover->block.fov;
  bar = WorldMenuPortGet().LayoutElementPlaceGet(kLookSet, 53);
  WorldMenuPortGet().LayoutElementSizeGet(kLookSet, 53, &barWidth, &barHeight);
  // DrawView scales from this copy; scaling the current colour instead would compound the fade
  // from frame to frame.
  WorldMenuPortGet().MesColourGet(colour);
}

void CamLookOverlay::DrawView(const CamOverlayMover* mover) {
  const float h = CamLookHeading(mover->block.back);
  WorldMenuPortGet().LayoutElementScrollSet(kLookSet, 0, h, h + 1.0f);
  static const float kMarks[5] = {0.0f, 0.5f, 1.0f, 1.5f, 2.0f};
  static const int kMarkStyles[5] = {3, 0, 1, 2, 3};
  int next = 0;
  for (int m = 0; m < 5 && next < 3; ++m) {
    // Marks lie a quarter turn apart, counted in half turns, and the strip shows h - 0.5 to h +
    // 0.5. At h = 1.0 the marks 0.5, 1.0 and 1.5 fit; at 1.2 only 1.0 and 1.5 do, and the spare
    // element is hidden after the loop. Marks 0 and 2 are the same direction and share style 3.
    if (kMarks[m] < h - 0.5f || kMarks[m] > h + 0.5f) continue;
    const int e = 1 + next++;
    WorldMenuPortGet().LayoutElementShow(kLookSet, e, 1);
    WorldMenuPortGet().LayoutElementStyleSet(kLookSet, e, kMarkStyles[m]);
    LayoutPlace p = WorldMenuPortGet().LayoutElementPlaceGet(kLookSet, e);
    p.x = marks[0].x + (marks[2].x - marks[0].x) * (kMarks[m] - (h - 0.5f));
    WorldMenuPortGet().LayoutElementPlaceSet(kLookSet, e, p);
  }
  for (int e = 1 + next; e <= 3; ++e) WorldMenuPortGet().LayoutElementShow(kLookSet, e, 0);
  if (!StatFlagTest(CAM_STAT_NO_WATER_LOW)) {
    WorldMenuPortGet().MesSetStyle(kLookWindow, 1);
    int x, y;
    MessageAt(WorldMenuPortGet().LayoutElementPlaceGet(kLookSet, 54), &x, &y);
    WorldMenuPortGet().MesWindowOpen(kLookMessage, x, y, kMessageFlags, kLookWindow, 0, kFontKind);
    const float alpha = WorldMenuPortGet().LayoutElementAlpha(kLookSet, 27) / 255.0f;
    uint8_t scaled[4];
    for (int i = 0; i < 4; ++i) scaled[i] = static_cast<uint8_t>(colour[i] * alpha);
    WorldMenuPortGet().MesColourSet(scaled);
  }
  const float fov = mover->block.fov;
  const int n = CamZoomReadout(fov);
  // The factor of 10 puts a fixed 0 in element 32, ahead of the units, tens and hundreds: 16 gives
  // 160 and the styles 0, 6, 1, 0.
  int digits = 10 * n;
  for (int e = 32; e <= 35; ++e, digits /= 10) WorldMenuPortGet().LayoutElementStyleSet(kLookSet, e, digits % 10);
  const float v = 1.0f - static_cast<float>(n - 1) * 0.06666667f;
  WorldMenuPortGet().LayoutElementScaleSet(kLookSet, 53, v, 1.0f);
  LayoutPlace p = bar;
  // v is the unfilled share of the bar, 1 at readout 1 and 0 at 16. The place shifts by half the
  // lost height: at readout 7 v is 0.6, so the bar is 0.4 of barHeight high and sits 0.3 of it
  // lower.
  p.y = bar.y - 0.5f * barHeight * v;
  WorldMenuPortGet().LayoutElementPlaceSet(kLookSet, 53, p);
  WorldMenuPortGet().LayoutElementSizeSet(kLookSet, 53, barWidth, (1.0f - v) * barHeight);
  for (int e = 5; e <= 8; ++e)
    WorldMenuPortGet().LayoutElementShow(
        kLookSet, e, (barHeight * 0.25f + p.y) * 2.0f >= WorldMenuPortGet().LayoutElementReference(kLookSet, e));
  WorldMenuPortGet().LayoutElementShow(kLookSet, 28, 0);
  WorldMenuPortGet().LayoutElementShow(kLookSet, 29, 0);
  if (fov > lastFov) WorldMenuPortGet().LayoutElementShow(kLookSet, 29, 1);
  if (fov < lastFov) WorldMenuPortGet().LayoutElementShow(kLookSet, 28, 1);
  lastFov = fov;
}

void CamLookOverlay::Unload() {
  WorldMenuPortGet().LayoutElementPlaceSet(kLookSet, 53, bar);
  WorldMenuPortGet().LayoutElementSizeSet(kLookSet, 53, barWidth, barHeight);
  WorldMenuPortGet().LayoutUnload(LAYOUT_ALL, kLookSet);
  g_SystemWork->room.gameFlags &= ~CAM_GAME_LOOK_OVERLAY;
  HudInit();
  if (StatFlagTest(CAM_STAT_NO_WATER_LOW)) HudShow(0);
  for (int w = 0; w < 16; ++w) WorldMenuPortGet().MesClose(w);
}

CamOverlayMover::CamOverlayMover(const Vec4* eye, const Vec4* target, const void* record, const void* data)
    : overlayRecord(record), overlayData(data) {
  const Mtx44 pm = CamPlayerMatrix();
  if (eye && target) {
    follows = 0;
    block.eye = *eye;
    block.target = *target;
    block.up = Vec4{0.0f, -1.0f, 0.0f, 0.0f};
  } else {
    follows = 1;
    block.eye = CamPlayerHead();
    block.target = Vec4{block.eye.x + pm.at(2, 0), block.eye.y + pm.at(2, 1), block.eye.z + pm.at(2, 2), 1.0f};
    block.up = Vec4{pm.at(1, 0), -pm.at(1, 1), pm.at(1, 2), 0.0f};
  }
  block.fov = kCamScopeFov;
  CamCalcViewMatrix(&block);
  if (follows) {
    localEye = CamToLocal(pm, block.eye);
    localTarget = CamToLocal(pm, block.target);
    localUp = CamDirToLocal(pm, block.up);
  }
  pitchLower = yawLower = -kCamLookLimit;
  pitchUpper = yawUpper = kCamLookLimit;
  overlay.Setup(this, record, data);
  g_CamScopeDisplay.alpha = kDisplayAlpha;
  g_CamScopeDisplay.shown = 0;
  g_CamScopeDisplay.mode = 0;
  fade = CamFade{1, 30, kFadeStartLength, kFadeStartLevel};
}

CamOverlayMover::~CamOverlayMover() {
  overlay.Unload();
  g_CamScopeDisplay.shown = 0;
}

void CamOverlayMover::SetLimits(float pl, float pu, float yl, float yu) {
  pitchLower = pl, pitchUpper = pu, yawLower = yl, yawUpper = yu;
}

void CamOverlayMover::Update() {
  const PadChannel& pad = g_PadChannels[0];
  if (follows) {
    // Turns are made in the player's frame: the stored local view goes into the block here, is
    // turned, and is stored again below before the block changes to world coordinates. The local
    // fields thus hold the turns alone, without the player's own motion.
    block.eye = localEye, block.target = localTarget, block.up = localUp;
    CamCalcViewMatrix(&block);
  }
  const float zoomBefore = zoom;
  zoom = Clamp(zoom + pad.SUB_STICK_Y * kZoomGain, 0.0f, 1.0f);
  block.fov = CamZoomFov(zoom, kLookLens);
  g_lookHold = HoldStep(g_lookHold);
  const float k = 1.0f - 0.9f * zoom;
  if (pad.STICK_X || (pad.button & (kTurnLeft | kTurnRight))) {
    const float next = Clamp(yaw + YawStep(k, g_lookHold), yawLower, yawUpper);
    const Vec4 up{0.0f, 1.0f, 0.0f, 0.0f}, eye = block.eye;
    // Turns by the clamped difference: yaw 1.0 with a step of 0.1 and a limit of 1.047 turns only
    // 0.047.
    CamRotateAbout(&block, &up, &eye, next - yaw);
    yaw = next;  // held exactly at a limit
  }
  if (pad.STICK_Y || (pad.button & (kTurnUp | kTurnDown))) {
    // pitch has the opposite sign to its limits, so they swap: limits of -0.2 and 1.0 let it run
    // from -1.0 to 0.2.
    const float next = Clamp(pitch + PitchStep(k, g_lookHold), -pitchUpper, -pitchLower);
    CamTurn(&block, 'x', next - pitch);
    pitch = next;
  }
  if (follows) {
    localEye = block.eye, localTarget = block.target, localUp = block.up;
    const Mtx44 pm = CamPlayerMatrix();
    block.eye = CamToWorld(pm, localEye);
    block.target = CamToWorld(pm, localTarget);
    block.up = CamDirToWorld(pm, localUp);
    block.up.w = 0.0f;
  }
  CamCalcViewMatrix(&block);
  overlay.DrawView(this);
  fade.Step(zoom != zoomBefore);
}
