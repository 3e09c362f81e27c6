/*
 * Steps a particle by one frame and works out the colour it is drawn with. MoveCommon is the whole
 * step: MoveBase detaches, moves, scales, spins, fades and ages the particle, then its textures
 * advance. When a stage ends the particle, it is killed and the stages after it are skipped.
 * Position, velocity and acceleration are in the coordinates of `frame` until StepDetach carries
 * them into the world. GetDrawColor changes nothing in the particle.
 */
#include "prog/effect/particle/eff_particle.h"

#include <algorithm>
#include <cmath>

#include "dwr/files/dwr_stream.h"
#include "prog/effect/data/eff_registry.h"
#include "prog/effect/particle/eff_pool.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/effect/data/eff_element.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/base_object.h"

namespace {

// One texture animation: 0 when its set is empty or a loop-mode-0 animation passed its last picture.
int AnimateOne(uint8_t set, uint8_t speed, uint16_t* clock, uint8_t* frame) {
  const uint8_t* d = nullptr;
  if (!EffTexSetDescGet(set, &d)) return 0;
  const uint16_t frames = DwrLoadLE16(d + EFF_DESC_FRAMES);
  const uint8_t loop = d[EFF_DESC_LOOP] & 3;
  *clock = static_cast<uint16_t>(*clock + speed);
  // The picture changes at 64 but only 32 is taken off, so the first one lasts longer: at speed 16
  // from clock 0 it changes after four steps, then every two.
  while (*clock >= 64) {
    *clock = static_cast<uint16_t>(*clock - 32);
    *frame = static_cast<uint8_t>(*frame + 1);
    if (*frame < frames) continue;
    switch (loop) {
      case EFF_LOOP_END: return 0;
      case EFF_LOOP_WRAP: *frame = 0; break;
      case EFF_LOOP_HOLD: *frame = static_cast<uint8_t>(frames ? frames - 1 : 0); break;
      default: break;
    }
  }
  return 1;
}

// The dark-room cap by the effect id's bits and the room (0 when none applies).
uint8_t DarkCap(uint32_t effId, uint16_t room) {
  // Bit A is tested first and wins when both are set.
  if (effId & EFFID_DARK_CAP_A) {
    switch (room) {
      case 0x222: return 20;
      case 0x11F: return 14;
      case 0x210:
      case 0x316: return 60;
      default: return 32;
    }
  }
  if (effId & EFFID_DARK_CAP_B) {
    switch (room) {
      case 0x224: return 9;
      case 0x210:
      case 0x311: return 18;
      case 0x222: return 30;
      default: return 32;
    }
  }
  return 0;
}

}  // namespace

// A null frame counts as the world, so code past this test can read `frame`.
bool EffParticle::InWorldFrame() const { return frame == EffWorldFrame() || !frame; }

Vec4 EffParticle::WorldPosition() const {
  if (InWorldFrame()) return pos;
  Vec4 out;
  MtxApplyPoint(&frame->world, &pos, &out);
  out.w = 1.0f;
  return out;
}

int EffParticle::MoveBase() {
  StepDetach();
  if (!(drawFlags & PDF_STILL) && (moveDelay == 0 || age >= moveDelay)) {
    // The position moves by the old velocity, which changes only afterwards: velocity 10,
    // acceleration -2 and drag 0.5 move it by 10 and leave a velocity of 4.
    pos.x += vel.x, pos.y += vel.y, pos.z += vel.z, pos.w = 1.0f;
    vel.x += accel.x, vel.y += accel.y, vel.z += accel.z, vel.w = 1.0f;
    vel.x *= drag, vel.y *= drag, vel.z *= drag, vel.w *= drag;
  }
  if (!StepScale()) return 0;
  if (!(drawFlags & PDF_NO_SPIN)) StepSpin();
  if (!FadeColor()) return 0;
  return StepLife(true);
}

bool EffParticle::StepDetach() {
  if (InWorldFrame() || detachAge == PT_DETACH_NEVER || age < detachAge) return false;
  // The values are converted before `frame` is switched; from then on WorldPosition returns `pos`
  // as it is, without applying the matrix again.
  ApplyFrame(frame->world);
  frame = EffWorldFrame();
  return true;
}

// Reaching 0 kills: scale 1 with speed -0.5 and damping 1 dies on the second step.
int EffParticle::StepScale() {
  if (scaleSpeed == 0.0f || (scaleDelay != 0 && age < scaleDelay)) return 1;
  scale += scaleSpeed;
  scaleSpeed *= scaleDamp;
  if (scale > 0.0f) return 1;
  EffParticleKill(this);
  return 0;
}

void EffParticle::StepSpin() { rot.x += spin.x, rot.y += spin.y, rot.z += spin.z, rot.w = 1.0f; }

int EffParticle::StepLife(bool refreshRadius) {
  // Tested before ageing: with life 3, the steps at ages 0, 1 and 2 pass and the next one kills.
  // Life 0 sets no limit.
  if (life != 0 && age >= life) {
    EffParticleKill(this);
    return 0;
  }
  ++age;
  if (refreshRadius) radius = std::sqrt(width * width + height * height) * scale;
  return 1;
}

// With fadeIn 10 and fadeOutDelay 5, alpha climbs to its base value at age 10, holds through 14
// and decays from 15 on, until it drops below 4 and the particle dies.
int EffParticle::FadeColor() {
  if (age > fadeIn) {
    if (age >= fadeIn + fadeOutDelay) {
      for (int c = 0; c < 4; ++c) color[c] = std::min(color[c] * colorDecay[c], 255.0f);
      if (color[3] < 4.0f) {
        EffParticleKill(this);
        return 0;
      }
    }
  } else if (fadeIn != 0) {
    const float t = static_cast<float>(age) / static_cast<float>(fadeIn);
    color[3] = baseColor[3] * t;
    if (blend == PT_BLEND_DARKEN_FADE)
      for (int c = 0; c < 3; ++c) color[c] = baseColor[c] * t;
  }
  return 1;
}

// The second texture shares the first one's speed but has its own clock and picture. A 0 from here
// does not kill by itself; MoveCommon does that.
int EffParticle::AnimateTexture() {
  if (drawKind == 0 && !AnimateOne(texture, texSpeed, &texClock, &texFrame)) return 0;
  if ((flags & PTF_TEX2_ANIMATION) && !AnimateOne(texture2, texSpeed, &tex2Clock, &tex2Frame)) return 0;
  return 1;
}

bool EffParticle::Kill() {
  EffParticleKill(this);
  return false;
}

int EffParticle::MoveCommon() {
  if (!MoveBase()) return 0;
  if (!AnimateTexture()) {
    EffParticleKill(this);
    return 0;
  }
  return 1;
}

void EffParticle::Clone(const EffParticle& source) {
  // These two belong to the receiving particle, so they are put back after the record is copied
  // over it.
  const float keepFloat = classFloat;
  const DrawPacket keepPacket = packet;
  static_cast<EffParticleRecord&>(*this) = source;
  classFloat = keepFloat;
  packet = keepPacket;
}

// The position takes the matrix's translation, velocity and acceleration do not. `rot` stays as it
// is unless the particle is frame-oriented.
void EffParticle::ApplyFrame(const Mtx44& m) {
  MtxApplyPoint(&m, &pos, &pos);
  pos.w = 1.0f;
  MtxApplyVector(&m, &vel, &vel);
  MtxApplyVector(&m, &accel, &accel);
  if (flags & PTF_FRAME_ORIENTED) {
    Mtx44 r, turned;
    MtxMakeRotXYZ(&r, &rot);
    MtxMul(&m, &r, &turned);  // r, then m
    MtxToEulerXYZ(&turned, &rot);
  }
}

// Each adjustment works on the bytes left by the one before, so their order affects the result.
// Returns 0 when the final alpha is 0.
int EffParticle::GetDrawColor(uint8_t out[4]) const {
  if (drawFlags & PDF_PREMULTIPLIED) {
    const float a = color[3];
    for (int c = 0; c < 3; ++c) out[c] = EffColourByte(color[c] * a / 255.0f);
    out[3] = 255;
  } else {
    for (int c = 0; c < 4; ++c) out[c] = EffColourByte(color[c]);
  }
  if (!(drawFlags & PDF_NO_TINT) && g_EffWork)
    for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>(out[c] * g_EffWork->tint[c] >> 8);
  // Fades out toward the camera by depth along the view. With fadeFar 100 and fadeNear 50, depth
  // 1000 and beyond is untouched, 750 keeps half and 500 or less nothing. Premultiplied colours
  // fade in RGB, since their alpha no longer carries the opacity.
  if (fadeFar != 0) {
    const CamBlock& cam = g_SystemWork->camera;
    const Vec4 p = WorldPosition();
    const float d = -((p.x - cam.eye.x) * cam.back.x + (p.y - cam.eye.y) * cam.back.y + (p.z - cam.eye.z) * cam.back.z);
    const float start = fadeFar * 10.0f;
    if (d < start) {
      const float span = (static_cast<float>(fadeFar) - static_cast<float>(fadeNear)) * 10.0f;
      const float w = span != 0.0f ? std::max(0.0f, 1.0f - (start - d) / span) : 0.0f;
      if (drawFlags & PDF_PREMULTIPLIED)
        for (int c = 0; c < 3; ++c) out[c] = EffColourByte(out[c] * w);
      else
        out[3] = EffColourByte(out[3] * w);
    }
  }
  if ((blend == PT_BLEND_DARKEN || blend == PT_BLEND_DARKEN_FADE) && out[3] > 1)
    for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(out[c] >> 3);
  // An alpha of exactly 127 becomes 128 unless the particle has the flag matching the current
  // state of the hold switch.
  if (out[3] == 127) {
    const bool hold = StatFlagTest(STAT_FLAG_EFF_ALPHA_HOLD);
    if (!((!hold && (flags & PTF_ALPHA127_CLEAR)) || (hold && (flags & PTF_ALPHA127_SET)))) out[3] = 128;
  }
  if (flags & PTF_DOUBLE_RGB)
    for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(std::min(out[c] * 2, 255));
  if (flags & PTF_ALPHA_X4) out[3] = static_cast<uint8_t>(std::min(out[3] * 4, 255));
  // The caps come after the doubling, so it cannot lift a colour above them. Both can apply, and
  // then the lower one holds.
  if (StatFlagTest(STAT_FLAG_EFF_LOOKUP) && StatFlagTest(STAT_FLAG_EFF_DARK_ROOM)) {
    if (g_EffWork && g_EffWork->darkRoom && type == 0)
      for (int c = 0; c < 3; ++c) out[c] = std::min<uint8_t>(out[c], 32);
    if (const uint8_t cap = DarkCap(effId, g_SystemWork->game.currentRoom))
      for (int c = 0; c < 3; ++c) out[c] = std::min(out[c], cap);
  }
  return out[3] != 0;
}
