/*
 * Reads light environments out of a table of raw little-endian bytes and brings older tables up to
 * the current layout in place. A lookup goes from the count to the offset list to the environment,
 * testing each step against the table's length before reading on. The two accessors for an
 * environment's lights test nothing themselves and rely on a pointer that came from the lookup.
 */
#include "prog/effect/light/light_table.h"

#include <cstring>

#include "dwr/files/dwr_stream.h"
#include "prog/runtime/draw/room_block.h"

namespace {

constexpr const char* kSource = "light table";
constexpr uint8_t kShadingMax = 5, kShadingFallback = 3;

// The offsets start right after the four header bytes, so entry 3 is read at byte 16. Nothing is
// tested here: n must be below a count whose offsets were found to fit.
uint32_t EnvOffset(const LightTableBlock& t, uint32_t n) { return DwrLoadLE32(t.data + LIGHT_TABLE_HEADER + 4 * n); }

// Whether an environment at offset o holds its header and its lights within the table.
bool EnvFits(const LightTableBlock& t, uint32_t o) {
  // Offset 0 marks an absent environment. The header has to fit before the light count inside it
  // may be read.
  if (o == 0 || !RoomBlockFits(t.length, o, 1, LIGHT_ENV_HEADER)) return false;
  const uint32_t count = DwrLoadLE32(t.data + o + LIGHT_ENV_COUNT);
  // With 3 lights an environment takes 100 + 3 * 112 = 436 bytes from its offset.
  return RoomBlockFits(t.length, o + LIGHT_ENV_HEADER, count, LIGHT_RECORD_SIZE);
}

void Put32(uint8_t* p, uint32_t v) { DwrStoreLE32(p, v); }

// One step of the upgrade on every light record of an environment.
template <typename F>
void EachRecord(uint8_t* env, F f) {
  const uint32_t count = LightEnvLightCount(env);
  for (uint32_t i = 0; i < count; ++i) f(env + LIGHT_ENV_HEADER + i * LIGHT_RECORD_SIZE);
}

// Each test names the last version without a field, so a table takes the steps from its own
// version on: version 40 starts at the fade frames, version 48 takes none.
void UpgradeEnv(uint8_t* e, uint8_t v) {
  if (v <= 32) {
    e[LIGHT_ENV_DETAIL] = 0, e[LIGHT_ENV_DETAIL + 1] = 5, e[LIGHT_ENV_DETAIL + 2] = 0;
    Put32(e + LIGHT_ENV_DETAIL_DISTANCE, 0);
  }
  if (v <= 34) EachRecord(e, [](uint8_t* r) { r[LIGHT_REC_GROUP] = 0; });
  if (v <= 35) {
    Put32(e + LIGHT_ENV_VALUE_92, DwrLoadLE32(e + LIGHT_ENV_VALUE));
    Put32(e + LIGHT_ENV_VALUE_96, DwrLoadLE32(e + LIGHT_ENV_VALUE));
  }
  if (v <= 36)
    EachRecord(e, [](uint8_t* r) {
      // Only flicker records change: their first four parameter bytes become the colour, and the
      // parameters stay where they are.
      if (r[LIGHT_REC_ROUTINE] == LIGHT_ROUTINE_FLICKER) std::memcpy(r + LIGHT_REC_COLOUR, r + LIGHT_REC_PARAMS, 4);
    });
  if (v <= 37) e[LIGHT_ENV_SHADING] = e[LIGHT_ENV_SHADING + 1] = 2;
  // The 16 bytes end just before the shading bytes at 64, which the step above may have set.
  if (v <= 38) std::memset(e + LIGHT_ENV_FLAGS, 0, 16);  // the flags and the three colour sets
  if (v <= 39) std::memset(e + LIGHT_ENV_GLARE_COLOUR, 0, 3);
  if (v <= 40) e[LIGHT_ENV_FADE_FRAMES] = 0;
  if (v <= 41)
    EachRecord(e, [](uint8_t* r) {
      // A mask of 0x01 becomes 0x41, while 0x02 stays as it is.
      if (r[LIGHT_REC_MASK] & 0x1) r[LIGHT_REC_MASK] |= LIGHT_MASK_OLD_SET;
    });
  if (v <= 42) EachRecord(e, [](uint8_t* r) { r[LIGHT_REC_PRIORITY] = 3; });
  // Clears the direction, strength and speed bytes, which lie side by side at 76 to 78.
  if (v <= 43) std::memset(e + LIGHT_ENV_WIND_DIRECTION, 0, 3);
  if (v <= 47) e[LIGHT_ENV_RENDER_MODE] = 0;
}

}  // namespace

// When the offsets do not fit, the answer is 0 and not a shortened count, so no environment of
// such a table can be reached.
uint32_t LightTableEnvCount(const LightTableBlock& t) {
  if (!t.data || t.length < LIGHT_TABLE_HEADER) return 0;
  const uint32_t count = DwrLoadLE16(t.data + LIGHT_TABLE_COUNT);
  return RoomBlockFits(t.length, LIGHT_TABLE_HEADER, count, 4) ? count : 0;
}

uint8_t LightTableVersion(const LightTableBlock& t) {
  return t.data && t.length >= LIGHT_TABLE_HEADER ? t.data[LIGHT_TABLE_VER] : 0;
}

const uint8_t* LightTableEnv(const LightTableBlock& t, int n) {
  if (n < 0 || static_cast<uint32_t>(n) >= LightTableEnvCount(t)) return nullptr;
  const uint32_t o = EnvOffset(t, static_cast<uint32_t>(n));
  return EnvFits(t, o) ? t.data + o : nullptr;
}

uint32_t LightEnvLightCount(const uint8_t* env) { return DwrLoadLE32(env + LIGHT_ENV_COUNT); }

const uint8_t* LightEnvRecord(const uint8_t* env, uint32_t i) { return env + LIGHT_ENV_HEADER + i * LIGHT_RECORD_SIZE; }

// Null data is answered empty without a warning. A broken environment is reported but the table is
// kept, because LightTableEnv repeats the same test at each lookup.
LightTableBlock LightTableCheck(const char* name, LightTableBlock t) {
  if (!t.data) return LightTableBlock{nullptr, 0};
  if (t.length < LIGHT_TABLE_HEADER) {
    RoomBlockRefuse(name, "%u bytes hold no %s header", t.length, kSource);
    return LightTableBlock{nullptr, 0};
  }
  const uint32_t count = DwrLoadLE16(t.data + LIGHT_TABLE_COUNT);
  if (!RoomBlockFits(t.length, LIGHT_TABLE_HEADER, count, 4)) {
    RoomBlockRefuse(name, "%u environment offsets need %llu bytes, the table has %u", count,
                    static_cast<unsigned long long>(LIGHT_TABLE_HEADER + 4ull * count), t.length);
    return LightTableBlock{nullptr, 0};
  }
  for (uint32_t n = 0; n < count; ++n) {
    const uint32_t o = EnvOffset(t, n);
    if (o == 0 || EnvFits(t, o)) continue;
    // Asking for the header alone tells the two failures apart. The light count may be read for
    // the message only when the header fits.
    if (!RoomBlockFits(t.length, o, 1, LIGHT_ENV_HEADER))
      RoomBlockRefuse(name, "environment %u at offset %u has no room for its header in %u bytes", n, o, t.length);
    else
      RoomBlockRefuse(name, "environment %u at offset %u: %u lights need %llu bytes, the table has %u", n, o,
                      DwrLoadLE32(t.data + o + LIGHT_ENV_COUNT),
                      static_cast<unsigned long long>(o + LIGHT_ENV_HEADER +
                                                      uint64_t{LIGHT_RECORD_SIZE} * DwrLoadLE32(t.data + o + LIGHT_ENV_COUNT)),
                      t.length);
  }
  return t;
}

void LightTableUpgrade(uint8_t* table, uint32_t length) {
  const LightTableBlock t{table, length};
  const uint8_t version = LightTableVersion(t);
  // A table of the current version or a newer one is left whole: its shading bytes and largest
  // count are not touched either.
  if (version >= LIGHT_TABLE_VERSION) return;
  const uint32_t count = LightTableEnvCount(t);
  uint32_t largest = 0;
  for (uint32_t n = 0; n < count; ++n)
    if (const uint8_t* env = LightTableEnv(t, static_cast<int>(n))) {
      // The lookup answers a const pointer; its distance from the table's start gives the same
      // place in the writable bytes.
      uint8_t* e = table + (env - table);
      UpgradeEnv(e, version);
      if (LightEnvLightCount(e) > largest) largest = LightEnvLightCount(e);
      for (int k = 0; k < 2; ++k)
        if (e[LIGHT_ENV_SHADING + k] > kShadingMax) e[LIGHT_ENV_SHADING + k] = kShadingFallback;
    }
  // The header has one byte for the largest count, so 300 lights are stored as 255.
  table[LIGHT_TABLE_MAX_LIGHTS] = static_cast<uint8_t>(largest > 255 ? 255 : largest);
  // With the new version in place a second call returns early and does not clear fields that were
  // filled in since.
  table[LIGHT_TABLE_VER] = LIGHT_TABLE_VERSION;
}
