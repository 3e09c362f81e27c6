// Light tables: the upgrade of older versions (on a copy, the loaded bytes untouched), and tables whose
// offsets or light counts reach past their bytes.
#include "prog/effect/light/light_table.h"

#include <gtest/gtest.h>

#include "dwr/files/dwr_stream.h"
#include "effect/light/light_fixtures.h"
#include "prog/runtime/draw/room_block.h"

namespace effect_light_light_table_test {

namespace {

using lighttest::Env;
using lighttest::Rec;
using lighttest::Table;

const uint8_t* EnvOf(const LightTableBlock& t, int n) { return LightTableEnv(t, n); }

class LightTableTest : public lighttest::LightTest {};

TEST_F(LightTableTest, AVersion36TableGetsEveryStepFrom36OnAndReads49) {
  Env e;
  e.U32(LIGHT_ENV_VALUE, 0x11223344).U32(LIGHT_ENV_VALUE_92, 7).U8(LIGHT_ENV_SHADING, 9).U8(LIGHT_ENV_SHADING + 1, 9);
  e.U32(LIGHT_ENV_FLAGS, 1).U8(LIGHT_ENV_COLOURS, 5).U8(LIGHT_ENV_GLARE_COLOUR, 5).U8(LIGHT_ENV_FADE_FRAMES, 30);
  e.U8(LIGHT_ENV_RENDER_MODE, 4).U8(LIGHT_ENV_WIND_DIRECTION, 9).U8(LIGHT_ENV_DETAIL + 1, 1);
  Rec flicker;
  flicker.routine = LIGHT_ROUTINE_FLICKER;
  flicker.params[0] = 9, flicker.params[1] = 8, flicker.params[2] = 7, flicker.params[3] = 6;
  flicker.mask = 0x1, flicker.group = 44, flicker.priority = 0;
  Rec plain;
  plain.mask = 0x2;
  e.lights = {flicker, plain};
  Env small;
  small.lights = {plain};
  std::vector<uint8_t> t = Table({e, std::nullopt, small}, 36);
  const std::vector<uint8_t> stored = t;
  Install(t);
  EXPECT_EQ(room_, stored);  // the loaded table is never written

  const LightTableBlock& u = g_LightManager.tables[1];
  ASSERT_NE(u.data, room_.data());
  EXPECT_EQ(u.data[LIGHT_TABLE_VER], 49);
  EXPECT_EQ(u.data[LIGHT_TABLE_MAX_LIGHTS], 2);
  const uint8_t* env = EnvOf(u, 0);
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(DwrLoadLE32(env + LIGHT_ENV_VALUE_92), 7u);  // the step of 35 is not for 36
  EXPECT_EQ(env[LIGHT_ENV_DETAIL + 1], 1);                 // nor that of 32
  EXPECT_EQ(env[LIGHT_ENV_SHADING], 2);                    // 37
  EXPECT_EQ(DwrLoadLE32(env + LIGHT_ENV_FLAGS), 0u);       // 38
  EXPECT_EQ(env[LIGHT_ENV_COLOURS], 0);
  EXPECT_EQ(env[LIGHT_ENV_GLARE_COLOUR], 0);               // 39
  EXPECT_EQ(env[LIGHT_ENV_FADE_FRAMES], 0);                // 40
  EXPECT_EQ(env[LIGHT_ENV_WIND_DIRECTION], 0);             // 43
  EXPECT_EQ(env[LIGHT_ENV_RENDER_MODE], 0);                // 47
  const uint8_t* r0 = LightEnvRecord(env, 0);
  EXPECT_EQ(0, std::memcmp(r0 + LIGHT_REC_COLOUR, r0 + LIGHT_REC_PARAMS, 4));  // 36: flicker colour
  EXPECT_EQ(r0[LIGHT_REC_GROUP], 44);                                         // 34 not applied
  EXPECT_EQ(r0[LIGHT_REC_MASK], 0x41);                                        // 41
  EXPECT_EQ(LightEnvRecord(env, 1)[LIGHT_REC_MASK], 0x2);
  EXPECT_EQ(r0[LIGHT_REC_PRIORITY], 3);                                       // 42
  EXPECT_EQ(LightEnvRecord(env, 1)[LIGHT_REC_COLOUR], 200);                   // not a flicker light
  EXPECT_NE(EnvOf(u, 2), nullptr);
}

TEST_F(LightTableTest, TheOldestStepsAndTheShadingClampOfTheUpgrade) {
  Env e;
  e.U32(LIGHT_ENV_VALUE, 0x01020304).F32(LIGHT_ENV_DETAIL_DISTANCE, 5.0f);
  Rec r;
  r.group = 9;
  e.lights = {r};
  std::vector<uint8_t> t = Table({e}, 30);
  LightTableUpgrade(t.data(), static_cast<uint32_t>(t.size()));
  const uint8_t* env = EnvOf(lighttest::Block(t), 0);
  EXPECT_EQ(env[LIGHT_ENV_DETAIL], 0);
  EXPECT_EQ(env[LIGHT_ENV_DETAIL + 1], 5);
  EXPECT_EQ(RoomBlockLoadF32(env + LIGHT_ENV_DETAIL_DISTANCE), 0.0f);
  EXPECT_EQ(LightEnvRecord(env, 0)[LIGHT_REC_GROUP], 0);
  EXPECT_EQ(DwrLoadLE32(env + LIGHT_ENV_VALUE_92), 0x01020304u);
  EXPECT_EQ(DwrLoadLE32(env + LIGHT_ENV_VALUE_96), 0x01020304u);
  // A current table is left alone, however its shading bytes read.
  Env high;
  high.U8(LIGHT_ENV_SHADING, 8);
  std::vector<uint8_t> current = Table({high});
  const std::vector<uint8_t> before = current;
  LightTableUpgrade(current.data(), static_cast<uint32_t>(current.size()));
  EXPECT_EQ(current, before);
  // ...and read as 3 once applied.
  Install(current);
  ASSERT_EQ(LightSetEnv(0, 0), 1);
  EXPECT_EQ(LightEnvClassByte(0), 3);
}

// Offsets and counts are checked against the table: each broken table is refused with a line naming it,
// and its environments read as absent.
TEST_F(LightTableTest, BrokenTablesAreRefusedAndTheirEnvironmentsReadAbsent) {
  Env ok;
  ok.lights = {Rec{}};
  const std::vector<uint8_t> good = Table({ok, ok});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int absent;  // the environment that must read absent
    const char* message;
  };
  std::vector<uint8_t> shortHeader = {3, 0};
  std::vector<uint8_t> manyOffsets = good;
  manyOffsets[LIGHT_TABLE_COUNT] = 200;
  std::vector<uint8_t> farOffset = good;
  DwrStoreLE32(&farOffset[LIGHT_TABLE_HEADER + 4], static_cast<uint32_t>(good.size()) - 20);
  Env many = ok;
  many.countOverride = 3;  // three lights claimed, one stored
  const std::vector<uint8_t> tooManyLights = Table({ok, many});
  Env huge = ok;
  huge.countOverride = 0x40000000;  // 112 x count wraps 32 bits
  const std::vector<uint8_t> wrapping = Table({ok, huge});
  const Case cases[] = {
      {"short", shortHeader, 0, "LIT block: 2 bytes hold no light table header"},
      {"offsets", manyOffsets, 0, "LIT block: 200 environment offsets need 804 bytes"},
      {"header", farOffset, 1, "has no room for its header"},
      {"count", tooManyLights, 1, "LIT block: environment 1 at offset 224: 3 lights need 660 bytes, the table has 436"},
      {"wrap", wrapping, 1, "environment 1 at offset 224: 1073741824 lights"},
  };
  for (const Case& c : cases) {
    Install(c.bytes);
    EXPECT_NE(std::string(RoomBlockLastError()).find(c.message), std::string::npos) << c.what << ": " << RoomBlockLastError();
    EXPECT_EQ(LightTableEnv(g_LightManager.tables[1], c.absent), nullptr) << c.what;
    EXPECT_EQ(LightAdd(LIGHT_TABLE_ROOM, c.absent, 0, 0), nullptr) << c.what;
  }
  // The first environment of the last two stays usable.
  EXPECT_NE(LightTableEnv(g_LightManager.tables[1], 0), nullptr);
}

}  // namespace

}  // namespace effect_light_light_table_test
