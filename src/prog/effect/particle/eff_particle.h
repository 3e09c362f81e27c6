// EffParticle: the base of every particle class, living in one slot of the particle pool. A particle
// is created from an effect element (eff_spawn.h) or by game code (eff_helpers.h), steps once a frame
// through its class's Move (most run MoveBase, then AnimateTexture) and is drawn through its type's
// draw hook (eff_draw.h). The base fields follow the element record's order; a class's own fields
// come after them and the whole class must fit in a pool slot (eff_classes.h).
#pragma once

#include <cstdint>

#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/memory/vecmath.h"

class FrameObject;
class ModelObject;

// The particle types (the element's kind byte); 28 to 62 and 80 to 254 are not registered.
enum : uint8_t {
  EFF_PT_BILLBOARD = 0, EFF_PT_STREAK = 1, EFF_PT_LINE = 2, EFF_PT_SPARK = 3, EFF_PT_SCREEN_LAYER = 4,
  EFF_PT_FLUTTER = 5, EFF_PT_CURVE_PATH = 6, EFF_PT_DROP = 7, EFF_PT_TILED_SPRITE = 8, EFF_PT_SCREEN_TRAIL = 9,
  EFF_PT_ARC_PREVIEW = 10, EFF_PT_JITTER = 11, EFF_PT_GROUND_SPAWNER = 12, EFF_PT_INERT_A = 13,
  EFF_PT_LENS_FLARE = 14, EFF_PT_INERT_B = 15, EFF_PT_FLOOR_SNAP = 16, EFF_PT_PARAM_ONLY = 17, EFF_PT_TRAIL = 18,
  EFF_PT_INERT_C = 19, EFF_PT_REACH = 20, EFF_PT_AMBIENT_FIELD = 21, EFF_PT_STRAND = 22, EFF_PT_CAMERA_SPACE = 23,
  EFF_PT_HEAT_HAZE = 24, EFF_PT_BEAM = 25, EFF_PT_JOINT_JITTER = 26, EFF_PT_SURFACE = 27, EFF_PT_TRAIL_BUFFER = 63,
  EFF_PT_FLOATER = 64, EFF_PT_REPELLED = 65, EFF_PT_INERT_D = 66, EFF_PT_INERT_E = 67, EFF_PT_POSITION_CALL = 68,
  EFF_PT_FLARE_SOURCE = 69, EFF_PT_FILTER_REQUEST = 70, EFF_PT_SCREEN_WRAP = 71, EFF_PT_SWAY = 72,
  EFF_PT_SURFACING = 73, EFF_PT_SHAKE = 74, EFF_PT_STILL_FRAME = 75, EFF_PT_SEA_CONTROL = 76,
  EFF_PT_RIPPLE_RINGS = 77, EFF_PT_WAVE_SHEET = 78, EFF_PT_AREA_EXCLUDED = 79,
};

// Element flags (the particle's flags word).
enum : uint32_t {
  PTF_FRAME_ORIENTED = 0x1,      // the quad turns with its frame instead of facing the camera
  PTF_MIRROR_X = 0x2,
  PTF_MIRROR_Y = 0x4,
  PTF_RANDOM_MIRROR_X = 0x8,
  PTF_RANDOM_MIRROR_Y = 0x10,
  PTF_WORLD_ONCE = 0x20,         // placed in world space once from the joint
  PTF_DOUBLE_RGB = 0x80,
  PTF_SCREEN_SIDE_CLEAR = 0x100,  // drawn only while status flag 16 is clear
  PTF_SCREEN_SIDE_SET = 0x200,    // drawn only while status flag 16 is set
  PTF_LAYER_OVER = 0x400,
  PTF_LAYER_UNDER = 0x800,
  PTF_SCREEN_LAYER = 0x1000,
  PTF_SHELTER_DARK = 0x2000,     // a flare source's alpha falls to 0 under shelter (status flag 38)
  PTF_TEX2_ANIMATION = 0x4000,
  PTF_ALPHA127_CLEAR = 0x8000,    // keeps a drawn alpha of 127 while status flag 56 is clear
  PTF_RENDER_TEXTURE = 0x10000,   // drawn into the render-texture slot of the effect id's layer bits
  PTF_ALPHA_X4 = 0x20000,
  PTF_RECYCLABLE = 0x40000,
  PTF_FACE_YAW = 0x80000,
  PTF_DEPTH_WRITE = 0x200000,
  PTF_LAYER_FRONT = 0x400000,
  PTF_ALPHA127_SET = 0x800000,    // keeps a drawn alpha of 127 while status flag 56 is set
};

// Drawing flags.
enum : uint16_t {
  PDF_PREMULTIPLIED = 0x1,
  PDF_NO_NEAR_DROP = 0x2,
  PDF_NO_TINT = 0x4,
  PDF_SCREEN_LAYER = 0x8,
  PDF_SURFACE = 0x10,
  PDF_DEPTH_TESTED = 0x20,  // a lens flare's drawn copy: tested at its source's depth
  PDF_RAY = 0x40,
  PDF_BATCHED = 0x80,
  PDF_CONSOLE_ASPECT = 0x100,
  PDF_FARTHEST = 0x200,
  PDF_STILL = 0x1000,
  PDF_NO_SPIN = 0x2000,
};

// State bits, and the draw modes the hooks write. PTS_REGISTERED marks a particle the draw pass
// filed in this frame's tables (cleared with the node pools every frame): the slot allocator does not
// recycle it before its hook has run.
enum : uint8_t { PTS_LIVE = 0x1, PTS_DYING = 0x2, PTS_REGISTERED = 0x4 };
enum : uint8_t { PT_DRAW_UNSET = 0, PT_DRAW_FRAME = 1, PT_DRAW_SCREEN = 2 };
enum : uint8_t { PT_DETACH_NEVER = 255 };
// Blend modes.
enum : uint8_t { PT_BLEND_NORMAL = 0, PT_BLEND_ADD = 1, PT_BLEND_DARKEN = 2, PT_BLEND_DARKEN_FADE = 3,
                 PT_BLEND_PREMULTIPLIED = 4, PT_BLEND_LAST = 5 };

// Texture-set descriptor fields.
enum : uint32_t { EFF_DESC_WIDTH = 0, EFF_DESC_HEIGHT = 2, EFF_DESC_ANCHOR_X = 4, EFF_DESC_ANCHOR_Y = 6,
                  EFF_DESC_FRAMES = 8, EFF_DESC_LOOP = 11 };
enum : uint8_t { EFF_LOOP_END = 0, EFF_LOOP_WRAP = 1, EFF_LOOP_HOLD = 2, EFF_LOOP_COUNT = 3 };

using EffDrawHook = void (*)(void* particle);

// The base record: every field a particle class shares, copyable as a whole (EffParticle::Clone).
struct EffParticleRecord {
  uint16_t effId = 0;
  uint8_t group = 0;
  uint8_t bank = 0;
  uint32_t serial = 0;
  const void* tag = nullptr;
  uint8_t state = 0;
  uint8_t type = 0;
  uint8_t texture = 0;
  uint8_t variant = 0;
  uint8_t spare[3] = {};
  uint8_t drawMode = PT_DRAW_UNSET;
  uint16_t fadeNear = 0;
  uint16_t fadeFar = 0;
  uint32_t flags = 0;
  ModelObject* owner = nullptr;
  uint32_t ownerSerial = 0;
  FrameObject* frame = nullptr;
  uint8_t joint = 0;
  uint8_t detachAge = 0;
  uint16_t drawFlags = 0;
  Vec4 pos{0.0f, 0.0f, 0.0f, 1.0f};
  Vec4 vel{};
  float drag = 0.0f;
  Vec4 accel{};
  Vec4 rot{};
  Vec4 spin{};
  float width = 0.0f;
  float height = 0.0f;
  float scale = 1.0f;
  float scaleSpeed = 0.0f;
  float scaleDamp = 0.0f;
  uint8_t baseColor[4] = {};
  float color[4] = {};
  float colorDecay[4] = {};
  uint16_t fadeIn = 0;
  uint16_t fadeOutDelay = 0;
  uint16_t moveDelay = 0;
  uint16_t scaleDelay = 0;
  uint16_t life = 0;
  uint16_t age = 0;
  uint8_t texFrame = 0;
  uint8_t texSpeed = 0;
  uint16_t texClock = 0;
  float radius = 0.0f;
  float classFloat = 0.0f;  // the class's own
  Mtx44 drawMtx{};
  uint8_t drawKind = 0;
  uint8_t drawArg = 0;
  uint16_t tex2Clock = 0;
  uint8_t tex2Frame = 0;
  uint8_t texture2 = 0;
  uint8_t blend = 0;
  uint8_t spareByte = 0;
  DrawPacket packet{};
  uint32_t layer = 0;
  uint32_t layerArg = 0;
  int16_t angleA = 0;
  int16_t angleB = 0;
  Vec4 extra{};
  EffDrawHook drawHook = nullptr;  // the hook the draw pass filed the particle with this frame
};

// A colour channel as a byte: 0 to 255, and 0 for what is not a number.
inline uint8_t EffColourByte(float v) { return !(v > 0.0f) ? 0 : v >= 255.0f ? 255 : static_cast<uint8_t>(v); }

class EffParticle : public EffParticleRecord {
 public:
  EffParticle() = default;
  EffParticle(const EffParticle&) = delete;
  EffParticle& operator=(const EffParticle&) = delete;
  // Never frees: the pool slot is reused once the particle is no longer live.
  virtual ~EffParticle() = default;
  // The per-frame step; 0 when the particle killed itself. The base does nothing.
  virtual int Move() { return 1; }
  // After the spawner filled the base fields from the element; 0 makes the spawner kill it.
  virtual int Setup(const uint8_t* /*element*/, uint32_t* /*seed*/) { return 1; }
  // Run by every kill, after the live bits were cleared.
  virtual void Release() {}

  // The base per-frame step: detach, motion, scale, spin, colour, life. 0 when it killed the particle.
  int MoveBase();
  int FadeColor();
  // The texture-frame step; 0 when an animation ended or a texture set is empty.
  int AnimateTexture();
  // The usual class Move: MoveBase, then AnimateTexture, the particle killed when that fails.
  int MoveCommon();
  // MoveBase's steps for the classes that run them on their own: the detach into world space (true
  // when it happened), the scale (0 when it killed the particle), the spin, the life (0 when it
  // killed the particle; else the age counts on, and the radius is refreshed when asked).
  bool StepDetach();
  int StepScale();
  void StepSpin();
  int StepLife(bool refreshRadius);
  // EffParticleKill of this particle; false (a Move's "killed itself").
  bool Kill();
  // Moves the particle from its frame's space into the one the matrix maps to.
  void ApplyFrame(const Mtx44& m);
  // The colour of this frame's draw (R, G, B, A); non-zero when A is not 0.
  int GetDrawColor(uint8_t out[4]) const;
  // pos in world space (through the frame's world matrix unless the frame is the world frame).
  Vec4 WorldPosition() const;
  bool InWorldFrame() const;
  // Copies another particle's base record onto this one (state, type and layers included), keeping
  // this one's spare float after radius and its draw packet; the class fields are not copied.
  void Clone(const EffParticle& source);
};
