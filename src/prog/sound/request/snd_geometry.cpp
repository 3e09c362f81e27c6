/*
 * Computes where a sound lies for the listener and the pan, volume and pitch that follow from it.
 * SndStbBind copies a room's curves into g_stb, and the distance functions read them until the
 * next bind or clear; with no block bound, SndDistanceVolume returns its volume unchanged and
 * SndDistancePitch returns 0. The attenuations take a request's two volumes by pointer and change
 * them in place, so each one works on what the one before it left.
 */
#include "prog/sound/request/snd_geometry.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "dwr/files/dwr_stream.h"
#include "prog/runtime/draw/floor_sound.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/read.h"
#include "prog/sound/seam/snd_enemy_port.h"
#include "prog/sound/seam/snd_room_port.h"
#include "prog/sound/work/snd_work.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kPanPerRadian = 40.743664f;

// Parallel arrays, with the keys already scaled; the interpolation counts on keys in ascending
// order.
struct Curve {
  std::vector<float> keys;
  std::vector<float> values;
};

struct Stb {
  bool loaded = false;
  bool hasProfile[SND_STB_PROFILES] = {};
  uint8_t profiles[SND_STB_PROFILES][SND_PROFILE_BYTES] = {};
  Curve curves[SND_CURVE_TABLES][SND_CURVES];
};
Stb g_stb;

uint16_t g_rand = 3383;

bool StbRefuse(const char* fault) {
  ReadErrorPrint("sound", "STB", fault);
  SndStbClear();
  return false;
}

}  // namespace

bool SndPlayerPosition(float out[3]) {
  float p[4];
  float yaw = 0.0f;
  if (SndEnemyPortGet().PlayerPlacementGet(p, &yaw)) {
    out[0] = p[0];
    out[1] = p[1];
    out[2] = p[2];
    return true;
  }
  out[0] = out[1] = out[2] = 0.0f;
  return false;
}

SndGeometry SndListenerGeometry(const float position[3]) {
  const CamBlock& cam = g_SystemWork->camera;
  const float x[3] = {cam.camera.at(0, 0), cam.camera.at(0, 1), cam.camera.at(0, 2)};
  const float y[3] = {0.0f, 1.0f, 0.0f};
  const float z[3] = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
  float origin[3];
  SndPlayerPosition(origin);
  const float d[3] = {position[0] - origin[0], position[1] - origin[1], position[2] - origin[2]};
  // Straight ahead is -z. A sound out along the positive side axis has lx above 0 and lz at 0, so
  // its angle is -pi/2 and its pan 0.
  const float lx = d[0] * x[0] + d[1] * x[1] + d[2] * x[2];
  const float ly = d[0] * y[0] + d[1] * y[1] + d[2] * y[2];
  const float lz = d[0] * z[0] + d[1] * z[1] + d[2] * z[2];
  SndGeometry g;
  g.angle = -std::atan2(lx, -lz);
  g.elevation = std::atan2(ly, -lz);
  const float e[3] = {position[0] - cam.eye.x, position[1] - cam.eye.y, position[2] - cam.eye.z};
  g.distance = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
  return g;
}

int SndPanFromAngle(float angle) {
  float f = std::fabs(angle);
  // Angles behind the listener are folded to the front: 2.5 becomes 0.64 and gives pan 90, while
  // 1.0 gives 104 and -1.0 gives 23.
  if (f >= kPi / 2) f = kPi - f;
  const float pan = angle >= 0 ? 64.0f + f * kPanPerRadian : 64.0f - f * kPanPerRadian;
  return std::clamp(static_cast<int>(std::trunc(pan)), 0, 127);
}

int SndRearFromAngle(float angle) {
  // Grows with the angle from 0 ahead through 64 at the side to 127 behind. The truncated part is
  // negative on the way, so fractions round up: 1.0 gives 40.74 and so 41.
  const int pan = 127 + static_cast<int>(std::trunc(std::fabs(angle) * kPanPerRadian - 127.0f));
  return std::clamp(pan, 0, 127);
}

// ---- STB -------------------------------------------------------------------------------------------

void SndStbClear() { g_stb = Stb{}; }
bool SndStbLoaded() { return g_stb.loaded; }

bool SndStbBind(const uint8_t* block, uint32_t length) {
  SndStbClear();
  if (!block) return false;
  // Each table holds 32 offsets of 4 bytes, hence the starts at 64, 192, 320 and 448 and the end
  // at 576. An offset of 0 means that the profile or curve is absent.
  constexpr uint32_t kProfileTable = 64, kCurveTables[SND_CURVE_TABLES] = {192, 320, 448}, kEnd = 576;
  if (length < kEnd) return StbRefuse("the block is shorter than its offset tables");
  for (int n = 0; n < SND_STB_PROFILES; ++n) {
    const uint32_t at = DwrLoadLE32(block + kProfileTable + 4 * n);
    if (!at) continue;
    // Comparing at with length first keeps length - at from wrapping below zero.
    if (at > length || length - at < SND_PROFILE_BYTES) return StbRefuse("a distance profile lies outside the block");
    g_stb.hasProfile[n] = true;
    std::memcpy(g_stb.profiles[n], block + at, SND_PROFILE_BYTES);
  }
  for (int t = 0; t < SND_CURVE_TABLES; ++t) {
    for (int c = 0; c < SND_CURVES; ++c) {
      const uint32_t at = DwrLoadLE32(block + kCurveTables[t] + 4 * c);
      if (!at) continue;
      if (at > length || length - at < 8) return StbRefuse("a curve lies outside the block");
      const uint32_t count = DwrLoadLE32(block + at);
      const float scale = std::bit_cast<float>(DwrLoadLE32(block + at + 4));
      // Dividing the room that is left avoids an overflow in count * 8: a curve at 576 in a block
      // of 600 bytes can hold (600 - 576 - 8) / 8 = 2 points.
      if (count > (length - at - 8) / 8) return StbRefuse("a curve's points run past the block");
      Curve& curve = g_stb.curves[t][c];
      for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = block + at + 8 + 8 * i;
        const float key = std::bit_cast<float>(DwrLoadLE32(p));
        // A point takes 8 bytes: the key as a float, two bytes that are not read, and a signed
        // 16-bit value.
        float value = static_cast<int16_t>(DwrLoadLE16(p + 6));
        if (t == SND_CURVE_PITCH) value *= 100.0f;
        curve.keys.push_back(key * scale);
        curve.values.push_back(value);
      }
    }
  }
  g_stb.loaded = true;
  return true;
}

const uint8_t* SndStbProfile(int n) {
  if (!g_stb.loaded || n < 0 || n >= SND_STB_PROFILES || !g_stb.hasProfile[n]) return nullptr;
  return g_stb.profiles[n];
}

bool SndCurveValue(int table, int curve, float x, float* value) {
  if (!g_stb.loaded || table < 0 || table >= SND_CURVE_TABLES || curve < 0 || curve >= SND_CURVES) return false;
  const Curve& c = g_stb.curves[table][curve];
  if (c.keys.empty()) return false;
  const size_t n = c.keys.size();
  // Finds the first key above x. Outside the keys the nearest end value holds; with keys 1000 and
  // 3000 and values 128 and 0, x = 1500 gives 96.
  size_t i = 0;
  while (i < n && !(c.keys[i] > x)) ++i;
  if (i == 0) {
    *value = c.values[0];
  } else if (i == n) {
    *value = c.values[n - 1];
  } else {
    const float k0 = c.keys[i - 1], k1 = c.keys[i];
    const float t = k1 > k0 ? (x - k0) / (k1 - k0) : 0.0f;
    *value = c.values[i - 1] + (c.values[i] - c.values[i - 1]) * t;
  }
  return true;
}

int SndDistanceVolume(int volume, int curve, float distance) {
  float value = 0.0f;
  if (curve == 0xff || !SndCurveValue(SND_CURVE_VOLUME, curve, distance, &value)) return volume;
  // A curve value of 128 leaves the volume as it is; volume 100 with 96 gives 75.
  return static_cast<int>(std::trunc(volume * value / 128.0f));
}

int SndDistancePitch(int curve, float distance) {
  float value = 0.0f;
  if (curve == 0xff || !SndCurveValue(SND_CURVE_PITCH, curve, distance, &value)) return 0;
  return static_cast<int>(std::trunc(value));
}

// ---- Attenuations ----------------------------------------------------------------------------------

namespace {

void ScaleBoth(int* volume, int* volume2, int percent) {
  for (int* v : {volume, volume2}) {
    // Zero stays zero and anything else stays at least 1, because SndSeRequest drops a request
    // with a zero volume.
    if (*v == 0) continue;
    *v = std::max(1, static_cast<int>(std::trunc(*v * (percent * 0.01f))));
  }
}

}  // namespace

void SndLineOfSightAtten(int* volume, int* volume2, const float* position, int percent) {
  if (!position || percent < 1 || percent > 99) return;
  float from[3];
  SndPlayerPosition(from);
  from[1] += 1500.0f;
  if (SndRoomPortGet().EnemyWallsBlock(from, position)) ScaleBoth(volume, volume2, percent);
}

void SndAreaIsolation(int* volume, int* volume2, const float* position, uint8_t isolationFlags) {
  if (!position || !(isolationFlags & SND_PARAM_ISOLATED)) return;
  float player[3];
  SndPlayerPosition(player);
  const FseEntry* area = SndRoomPortGet().RoomFseFind(FSE_MUFFLE, player, 0xff);
  if (!area) return;
  if (SndRoomPortGet().FseAreaContains(area, position)) return;
  if (*volume) *volume = 1;
  if (*volume2) *volume2 = 1;
}

void SndAreaVolumeScale(int* volume, int* volume2, int percent) {
  if (percent == 0) return;
  float player[3];
  SndPlayerPosition(player);
  if (SndRoomPortGet().RoomFseFind(FSE_SCALE, player, 0xff)) ScaleBoth(volume, volume2, percent);
}

// ---- Random bytes ----------------------------------------------------------------------------------

uint8_t SndRandByte() {
  const uint32_t s = g_rand;
  const uint32_t h = ((s >> 8) + 3 * s) & 0xff;
  const uint32_t l = (3 * s) & 0xff;
  // From 3383 the two bytes are 178 and 165, so the next state is 45733 and 178 is returned. A
  // state that maps to itself, such as 0, moves on by one so that the generator does not stick
  // there.
  const uint16_t next = static_cast<uint16_t>(h * 256 + l);
  g_rand = next == s ? static_cast<uint16_t>(s + 1) : next;
  return static_cast<uint8_t>(h);
}

void SndRandReset() { g_rand = 3383; }
