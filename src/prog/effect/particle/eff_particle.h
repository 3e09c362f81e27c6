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
  PDF_RAY = 0x40,
  PDF_BATCHED = 0x80,
  PDF_CONSOLE_ASPECT = 0x100,
  PDF_FARTHEST = 0x200,
  PDF_STILL = 0x1000,
  PDF_NO_SPIN = 0x2000,
};

// State bits, and the draw modes the hooks write.
enum : uint8_t { PTS_LIVE = 0x1, PTS_DYING = 0x2 };
enum : uint8_t { PT_DRAW_UNSET = 0, PT_DRAW_FRAME = 1, PT_DRAW_SCREEN = 2 };
enum : uint8_t { PT_DETACH_NEVER = 255 };
// Blend modes.
enum : uint8_t { PT_BLEND_NORMAL = 0, PT_BLEND_ADD = 1, PT_BLEND_DARKEN = 2, PT_BLEND_DARKEN_FADE = 3,
                 PT_BLEND_PREMULTIPLIED = 4, PT_BLEND_LAST = 5 };

// Texture-set descriptor fields.
enum : uint32_t { EFF_DESC_WIDTH = 0, EFF_DESC_HEIGHT = 2, EFF_DESC_ANCHOR_X = 4, EFF_DESC_ANCHOR_Y = 6,
                  EFF_DESC_FRAMES = 8, EFF_DESC_LOOP = 11 };
enum : uint8_t { EFF_LOOP_END = 0, EFF_LOOP_WRAP = 1, EFF_LOOP_HOLD = 2, EFF_LOOP_COUNT = 3 };

class EffParticle {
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
  // Moves the particle from its frame's space into the one the matrix maps to.
  void ApplyFrame(const Mtx44& m);
  // The colour of this frame's draw (R, G, B, A); non-zero when A is not 0.
  int GetDrawColor(uint8_t out[4]) const;
  // pos in world space (through the frame's world matrix unless the frame is the world frame).
  Vec4 WorldPosition() const;
  bool InWorldFrame() const;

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
};
