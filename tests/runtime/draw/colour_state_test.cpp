/*
 * Checks the software copy of the lighting state: two colour channels, eight light slots, and the
 * light objects that are filled in first and then loaded into a slot. Channel calls select their
 * target by id, slots are enabled by mask, and loading copies an object into the slot named by a
 * single bit. Channels, slots and the render mode are globals shared by the tests, so each test
 * sets what it relies on.
 */
#include "prog/runtime/draw/colour_state.h"

#include <gtest/gtest.h>

#include <cmath>

#include "prog/render/mode/render_mode.h"

namespace runtime_draw_colour_state_test {

namespace {

TEST(ColourState, ChannelColoursByIdWithTheAmbientAlphaCut) {
  g_ColourChannels[0] = ColourChannel{};
  g_ColourChannels[1] = ColourChannel{};
  // Id 4 addresses colour and alpha of channel 0 together. A full ambient alpha of 255 is stored
  // as 128, while the colour bytes stay as given.
  LightStateSetColor2(4, 0xFFFFFFFFu);
  EXPECT_EQ(g_ColourChannels[0].ambient[0], 255);
  EXPECT_EQ(g_ColourChannels[0].ambient[3], 128);

  LightStateSetColor(0, 0x11223344u);  // colour only
  // Red is the lowest byte of the packed value: 0x11223344 gives 0x44 for red and 0x22 for blue.
  // The top byte 0x11 is alpha, which id 0 leaves alone.
  EXPECT_EQ(g_ColourChannels[0].material[0], 0x44);
  EXPECT_EQ(g_ColourChannels[0].material[2], 0x22);
  EXPECT_EQ(g_ColourChannels[0].material[3], 0);
  LightStateSetColor(2, 0x80000000u);  // alpha only
  EXPECT_EQ(g_ColourChannels[0].material[0], 0x44);
  EXPECT_EQ(g_ColourChannels[0].material[3], 0x80);
  LightStateSetColor(5, 0xA0010203u);
  EXPECT_EQ(g_ColourChannels[1].material[0], 3);
  EXPECT_EQ(g_ColourChannels[1].material[3], 0xA0);
  LightStateSetColor(6, 0xFFFFFFFFu);  // no such channel
  LightStateSetColor2(9, 0xFFFFFFFFu);
  EXPECT_EQ(g_ColourChannels[1].material[1], 2);
}

TEST(ColourState, SetupEnablesTheMaskedSlotsAndClearsTheRest) {
  // Nonzero values throughout, so that a cleared field can be told from one left alone.
  for (LightSlot& s : g_LightSlots) s = LightSlot{{1, 2, 3}, 5.0f, {9, 9, 9}, 1, {0, 0, 1}, 6.0f, 7.0f, 8.0f, 9.0f, 4.0f};
  // Mask 0x05 has bits 0 and 2 set, hence the two slots singled out below.
  LightStateSetup(0, 1, 1, 0, 0x05);
  for (int n = 0; n < 8; ++n) {
    const LightSlot& s = g_LightSlots[n];
    if (n == 0 || n == 2) {
      EXPECT_EQ(s.enabled, 1u) << n;
      EXPECT_EQ(s.a0, 5.0f) << n;  // an enabled slot keeps what was loaded
    } else {
      EXPECT_EQ(s.enabled, 0u) << n;
      EXPECT_EQ(s.a0 + s.a1 + s.a2 + s.colour[0] + s.k1 + s.k2, 0.0f) << n;
      EXPECT_EQ(s.k0, 1.0f) << n;
      EXPECT_EQ(s.position[1], 2.0f) << n;  // position and direction stay
    }
  }
  EXPECT_EQ(g_ColourChannels[0].channelId, 0u);
  EXPECT_EQ(g_ColourChannels[0].ambientSource, 1u);

  // With the second argument 0 the mask has no effect: 0xFF still disables the eight slots.
  LightStateSetup(4, 0, 0, 1, 0xFF);
  for (const LightSlot& s : g_LightSlots) EXPECT_EQ(s.enabled, 0u);
  EXPECT_EQ(g_ColourChannels[0].channelId, 4u);
  EXPECT_EQ(g_ColourChannels[0].materialSource, 1u);

  LightStateSetup(2, 1, 1, 1, 0);  // alpha ids store nothing
  EXPECT_EQ(g_ColourChannels[0].channelId, 4u);
  LightStateSetup(5, 1, 1, 1, 0xFF);  // channel 1 leaves the slots alone
  EXPECT_EQ(g_ColourChannels[1].channelId, 5u);
  EXPECT_EQ(g_LightSlots[3].enabled, 0u);
}

TEST(ColourState, SpotCoefficientsByFunction) {
  const float c = std::cos(60.0f * 0.017453292f);  // 0.5
  const float d = 1.0f / ((1 - c) * (1 - c));      // 4
  // At a cutoff of 60 degrees c is 0.5 and d is 4, so function 4 expects 0.5 * -1.5 * 4 = -3, then
  // 8 and -4. The last four rows are the fallback to 1, 0, 0: a cutoff of 0, one above 90, and
  // functions outside 1 to 6.
  struct Case {
    float cutoff;
    int function;
    float a0, a1, a2;
  } cases[] = {
      {60, 1, -1000 * c, 1000, 0},
      {60, 2, -c / (1 - c), 1 / (1 - c), 0},
      {60, 3, 0, -c / (1 - c), 1 / (1 - c)},
      {60, 4, c * (c - 2) * d, 2 * d, -d},
      {60, 5, -4 * c * d, 4 * (1 + c) * d, -4 * d},
      {60, 6, 1 - 2 * c * c * d, 4 * c * d, -2 * d},
      {0, 2, 1, 0, 0},
      {95, 2, 1, 0, 0},
      {45, 7, 1, 0, 0},
      {90, 0, 1, 0, 0},
  };
  for (const Case& k : cases) {
    LightObj o{};
    LightObjSetSpot(&o, k.cutoff, k.function);
    EXPECT_NEAR(o.a0, k.a0, 1e-3f) << k.cutoff << " f" << k.function;
    EXPECT_NEAR(o.a1, k.a1, 1e-3f) << k.cutoff << " f" << k.function;
    EXPECT_NEAR(o.a2, k.a2, 1e-3f) << k.cutoff << " f" << k.function;
  }
}

TEST(ColourState, DistanceCoefficientsByFunction) {
  // The first three rows reach the same total at distance 100, namely 1 / 0.5 = 2. Function 1 gets
  // there with 1 + 0.01 * 100, function 2 with 1 + 0.5 + 0.5, and function 3 with 1 + 0.0001 *
  // 10000. Full brightness, a distance of 0 or an unknown function falls back to 1, 0, 0.
  struct Case {
    float distance, brightness;
    int function;
    float k0, k1, k2;
  } cases[] = {
      {100, 0.5f, 1, 1, 0.01f, 0},
      {100, 0.5f, 2, 1, 0.005f, 0.00005f},
      {100, 0.5f, 3, 1, 0, 0.0001f},
      {100, 1.0f, 1, 1, 0, 0},
      {0, 0.5f, 1, 1, 0, 0},
      {100, 0.5f, 4, 1, 0, 0},
  };
  for (const Case& k : cases) {
    LightObj o{};
    LightObjSetDistAttn(&o, k.distance, k.brightness, k.function);
    EXPECT_FLOAT_EQ(o.k0, k.k0);
    EXPECT_NEAR(o.k1, k.k1, 1e-7f) << k.function;
    EXPECT_NEAR(o.k2, k.k2, 1e-8f) << k.function;
  }
}

TEST(ColourState, LoadCopiesIntoTheSlotOfASingleBit) {
  LightObj o{};
  LightObjSetPos(&o, 1, 2, 3);
  LightObjSetDir(&o, 0, 1, 0);
  LightObjSetColor(&o, 0x00306090u);
  LightObjSetAttn(&o, 0.5f, 0.25f, 0.125f, 1, 2, 3);
  EXPECT_EQ(o.colour[0], 0x90);
  EXPECT_EQ(o.colour[2], 0x30);

  for (LightSlot& s : g_LightSlots) s = LightSlot{};
  // Masks that do not name exactly one of the eight slots are ignored: two bits, a bit past the
  // last slot, and none.
  LightObjLoad(&o, 0x03);
  LightObjLoad(&o, 0x100);
  LightObjLoad(&o, 0);
  for (const LightSlot& s : g_LightSlots) EXPECT_EQ(s.position[0], 0.0f);

  // The mode is saved and put back at the end because it is global. Mode 0 copies the colour
  // unscaled.
  const int32_t mode = RenderModeCurrent;
  RenderModeCurrent = 0;
  // 0x08 is bit 3, so the object lands in slot 3.
  LightObjLoad(&o, 0x08);
  const LightSlot& s = g_LightSlots[3];
  EXPECT_EQ(s.position[2], 3.0f);
  EXPECT_EQ(s.direction[1], 1.0f);
  EXPECT_EQ(s.colour[1], 0x60);
  EXPECT_EQ(s.a1, 0.25f);
  EXPECT_EQ(s.k2, 3.0f);
  EXPECT_EQ(s.k0, 1.0f);
  RenderModeCurrent = 10;  // these modes scale the colour by a0
  LightObjLoad(&o, 0x80);
  // a0 is 0.5 here, so 0x60 becomes 0x30.
  EXPECT_EQ(g_LightSlots[7].colour[1], 0x30);
  RenderModeCurrent = mode;
}

}  // namespace

}  // namespace runtime_draw_colour_state_test
