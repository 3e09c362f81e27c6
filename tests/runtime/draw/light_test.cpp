/*
 * Checks how the room lights attached to a model become lighting state. ModelLightSetup reads the
 * model, the room ambient, the stop flags and the camera, then fills the global light slots and
 * colour channel, returns an ambient colour, and hands light records to the render object of the
 * model's part. Here that object is a recorder, so slots and records can be compared after each
 * call. The fixture resets the inputs before each of its tests; the colour calculation and the
 * ambient by room number are tested on their own.
 */
#include "prog/runtime/draw/light.h"

#include <gtest/gtest.h>

#include <vector>

#include "prog/runtime/memory/work.h"
#include "runtime/draw_fixtures.h"

namespace runtime_draw_light_test {

namespace {

// A part's render object that keeps what it is told.
class RecordingPart : public DwrLightReceiver {
 public:
  // Counting the calls lets a test tell a part that was cleared and left empty from one that was
  // not touched.
  void ClearLights() override {
    ++clears;
    lights.clear();
  }
  void AddLight(int index, const DwrTextureStage& record) override {
    // Indices must run from 0 without gaps after a clear; a skipped or repeated index fails the
    // test that is running.
    EXPECT_EQ(index, static_cast<int>(lights.size()));
    lights.push_back(record);
  }
  void EnableLighting(int on) override { lighting = on; }
  int clears = 0;
  // -1 means that EnableLighting has not been called; the tests expect 0 or 1.
  int lighting = -1;
  std::vector<DwrTextureStage> lights;
};

class ModelLights : public ::testing::Test {
 protected:
  void SetUp() override {
    drawtest::CameraAt(0, 0, 0);
    g_SystemWork->stopFlags = 0;
    RoomAmbientSetFor(0x100);
    LightDefaultInit();
    model_ = LightModel{};
    model_.radius[0] = 100.0f;
    model_.radius[1] = 50.0f;
    model_.position = Vec4{0, 0, 0, 1};
    // The model points to this part and the part to the recorder. All three are members of the
    // fixture, so the pointers hold for the whole test.
    part_ = LightModelPart{0, 0xFF102030u, &render_};
    model_.parts = &part_;
    model_.partCount = 1;
  }
  // An intensity byte of 128 is a factor of one, so the strength depends on the intensity and the
  // fade alone. The model stands at the origin, which makes x the distance.
  static RoomLight Point(float x, float range, float width, float intensity) {
    RoomLight l{};
    l.type = ROOM_LIGHT_POINT;
    l.colour[0] = l.colour[1] = l.colour[2] = 128;
    l.intensityByte = 128;
    l.range = range;
    l.fadeWidth = width;
    l.fadeWidthSpot = width;
    l.intensity = intensity;
    l.position = Vec4{x, 0, 0, 1};
    return l;
  }
  LightModel model_{};
  LightModelPart part_{};
  RecordingPart render_;
  uint8_t ambient_[4] = {};
};

TEST_F(ModelLights, ThePointLightFadesOverItsWidth) {
  struct Case {
    uint8_t type;
    float distance, strength;
  } cases[] = {
      {ROOM_LIGHT_POINT, 0, 1.0f},         {ROOM_LIGHT_POINT, 899, 1.0f},     {ROOM_LIGHT_POINT, 1000, 0.5f},
      {ROOM_LIGHT_POINT, 1100, 0.0f},      {ROOM_LIGHT_POINT, 1500, 0.0f},    {ROOM_LIGHT_QUADRATIC, 1500, 0.001f},
      {ROOM_LIGHT_QUADRATIC, 1050, 0.25f}, {ROOM_LIGHT_LINEAR, 500, 0.5f},    {ROOM_LIGHT_LINEAR, 1500, -0.5f},
  };
  // With range 1000 and width 200 the point light is full up to 900 and gone at 1100, so 1000
  // gives (1100 - 1000) / 200 = 0.5. The linear type fits 1 - distance / range and is not held at
  // zero: 1500 gives -0.5. The quadratic type ends at 0.001 instead of 0.
  for (const Case& c : cases) {
    RoomLight l = Point(c.distance, 1000, 200, 1.0f);
    l.type = c.type;
    model_.lights[0] = &l;
    ModelLightSetup(&model_, ambient_);
    // The recorder is shared by all rows; one record each time shows that set-up clears the part
    // before adding.
    ASSERT_EQ(render_.lights.size(), 1u);
    EXPECT_NEAR(render_.lights[0].Attenuation()[0], c.strength, 1e-4f) << int{c.type} << " at " << c.distance;
    EXPECT_NEAR(g_LightSlots[0].a0, c.strength, 1e-4f);
    EXPECT_EQ(g_LightSlots[0].enabled, 1u);
    EXPECT_EQ(render_.lighting, 1);
  }
  // The second mode byte's low bits 2 switch the fade off.
  RoomLight far = Point(1500, 1000, 200, 1.0f);
  model_.lights[0] = &far;
  model_.mode2 = 2;
  ModelLightSetup(&model_, ambient_);
  // The same light at 1500 had strength 0 in the table above.
  EXPECT_NEAR(render_.lights[0].Attenuation()[0], 1.0f, 1e-6f);
}

TEST_F(ModelLights, LightModeTwoGetsNoLightsAtAll) {
  RoomLight l = Point(0, 1000, 200, 1.0f);
  model_.lights[0] = &l;
  model_.lightMode = MODEL_LIGHT_MODE_NONE;
  // Enabled beforehand so that the zeros below prove set-up switches the slots off.
  for (LightSlot& s : g_LightSlots) s.enabled = 1;
  ModelLightSetup(&model_, ambient_);
  for (const LightSlot& s : g_LightSlots) EXPECT_EQ(s.enabled, 0u);
  EXPECT_EQ(render_.clears, 1);
  EXPECT_TRUE(render_.lights.empty());
  EXPECT_EQ(render_.lighting, 0);
}

TEST_F(ModelLights, ANoLightsModelGetsTheDefaultAndThreeBlackFills) {
  RoomLight l = Point(0, 1000, 200, 1.0f);
  model_.lights[0] = &l;
  model_.flags = MODEL_FLAG_NO_LIGHTS;
  ModelLightSetup(&model_, ambient_);
  EXPECT_EQ(g_LightSlots[0].enabled, 1u);
  EXPECT_EQ(g_LightSlots[0].direction[2], 1.0f);
  EXPECT_EQ(g_LightSlots[0].colour[0], 0.0f);
  for (int n = 1; n < 8; ++n) EXPECT_EQ(g_LightSlots[n].enabled, 0u);
  // Slots and records differ here: a single slot is enabled with the default light, while the part
  // receives three records. The model's own light, at distance 0, goes into neither.
  ASSERT_EQ(render_.lights.size(), 3u);
  EXPECT_EQ(render_.lights[0].Type(), DWR_LIGHT_DIRECTIONAL);
  EXPECT_EQ(render_.lights[0].Direction()[0], -1.0f);
  EXPECT_EQ(render_.lights[2].Direction()[2], -0.5f);
  EXPECT_EQ(render_.lights[1].Colour()[0], 0.0f);
  EXPECT_EQ(render_.lights[1].Attenuation()[0], 1.0f);
  EXPECT_EQ(render_.lighting, 1);
}

TEST_F(ModelLights, AmbientLightsRaiseTheRoomAmbient) {
  RoomAmbientSetFor(0x31C);
  RoomLight amb = Point(0, 0, 0, 1.0f);
  amb.type = ROOM_LIGHT_AMBIENT;
  amb.colour[0] = 200, amb.colour[1] = 0, amb.colour[2] = 0;
  model_.lights[0] = &amb;
  ModelLightSetup(&model_, ambient_);
  // Each channel keeps the larger value: the room gives 176, 176, 160 and the light 200, 0, 0. A
  // sum would have saturated the first channel at 255.
  EXPECT_EQ(ambient_[0], 200);
  EXPECT_EQ(ambient_[1], 176);
  EXPECT_EQ(ambient_[2], 160);
  EXPECT_EQ(ambient_[3], 255);
  EXPECT_EQ(g_ColourChannels[0].ambient[0], 200);
  EXPECT_EQ(g_ColourChannels[0].ambient[3], 128);
  EXPECT_EQ(g_ColourChannels[0].material[0], 0x30);  // the first part's material colour
  // The ambient record and the three fills (no light went into a slot).
  ASSERT_EQ(render_.lights.size(), 4u);
  EXPECT_NEAR(render_.lights[0].Colour()[0], 200.0f / 256.0f, 1e-6f);

  // Brightness 100 on top saturates.
  model_.flags = MODEL_FLAG_ADD_BRIGHTNESS;
  model_.brightness = 100;
  ModelLightSetup(&model_, ambient_);
  // 200 + 100 = 300 and 160 + 100 = 260 are both held at 255.
  EXPECT_EQ(ambient_[0], 255);
  EXPECT_EQ(ambient_[2], 255);

  // A hidden ambient light adds nothing and takes no record.
  model_.flags = 0;
  // The brightness flag is off again, so the mask is what sets this call apart from the first: the
  // red ambient falls back to the room's 176 and only the fills remain.
  amb.lightMask = 0x8;
  ModelLightSetup(&model_, ambient_);
  EXPECT_EQ(ambient_[0], 176);
  EXPECT_EQ(render_.lights.size(), 3u);
}

TEST_F(ModelLights, StopFlagStartsFromGreyAndOwnColourPartsSkipTheAmbientState) {
  g_SystemWork->stopFlags = 0x100000u;
  ModelLightSetup(&model_, ambient_);
  // The room ambient of the fixture is 176, so 128 can only come from the stop flag.
  EXPECT_EQ(ambient_[1], 128);
  g_SystemWork->stopFlags = 0;

  // 7 is a marker: writing the ambient state would replace it, so its survival shows that the step
  // was skipped.
  g_ColourChannels[0].ambient[0] = 7;
  part_.flags = MODEL_PART_OWN_COLOURS;
  ModelLightSetup(&model_, ambient_);
  EXPECT_EQ(g_ColourChannels[0].ambientSource, 1u);
  EXPECT_EQ(g_ColourChannels[0].ambient[0], 7);
}

TEST_F(ModelLights, DirectionalRecordUsesItsCoefficients) {
  RoomLight d{};
  d.type = ROOM_LIGHT_DIRECTIONAL;
  d.colour[0] = 128, d.colour[1] = 64, d.colour[2] = 0;
  d.intensityByte = 128;
  d.direction = Vec4{0, -1, 0, 0};
  // Six different values, so a mix-up would show. The first scales the record's colour, the second
  // becomes the slot's a1, and the fourth to sixth go to the record's attenuation, the fourth also
  // to the slot's k0.
  const float k[6] = {0.5f, 0.1f, 0.2f, 1.5f, 2.5f, 3.5f};
  for (int i = 0; i < 6; ++i) d.coefficients[i] = k[i];
  model_.lights[0] = &d;
  ModelLightSetup(&model_, ambient_);
  ASSERT_EQ(render_.lights.size(), 1u);
  const DwrTextureStage& r = render_.lights[0];
  EXPECT_EQ(r.Type(), DWR_LIGHT_DIRECTIONAL);
  EXPECT_EQ(r.Direction()[1], -1.0f);
  EXPECT_NEAR(r.Colour()[0], 0.25f, 1e-6f);  // 128 / 256 x 0.5
  EXPECT_EQ(r.Attenuation()[0], 1.5f);
  EXPECT_EQ(r.Attenuation()[2], 3.5f);
  EXPECT_EQ(g_LightSlots[0].a1, 0.1f);
  EXPECT_EQ(g_LightSlots[0].k0, 1.5f);
}

TEST_F(ModelLights, LightsFillSlotsInOrderAndSpotRecordsCarryTheDistanceTerms) {
  RoomLight a = Point(100, 1000, 200, 1.0f), b = Point(200, 1000, 200, 1.0f);
  b.type = ROOM_LIGHT_SPOT;
  b.cutoff = 30.0f;
  b.intensity = 0.5f;
  b.direction = Vec4{0, -1, 0, 0};
  // Entries 0 and 2 stay null. Set-up passes over the gaps and packs the lights, so these two land
  // in slots 0 and 1.
  model_.lights[1] = &a;
  model_.lights[3] = &b;
  ModelLightSetup(&model_, ambient_);
  EXPECT_EQ(g_LightSlots[0].enabled + g_LightSlots[1].enabled, 2u);
  EXPECT_EQ(g_LightSlots[2].enabled, 0u);
  ASSERT_EQ(render_.lights.size(), 2u);
  EXPECT_NEAR(render_.lights[1].Position()[0], 2.0f, 1e-6f);  // positions x 0.01
  EXPECT_NEAR(render_.lights[1].Attenuation()[1], 0.5f * 0.5f / (0.5f * 5000.0f), 1e-7f);
  EXPECT_NEAR(render_.lights[1].Colour()[0], 0.5f * 0.5f, 1e-6f);  // 128 / 256 x strength
  EXPECT_NEAR(g_LightSlots[1].direction[1], -1.0f, 1e-6f);          // camera space of an unrotated camera
}

TEST_F(ModelLights, DefaultOnlyModelsUseTheDefaultLight) {
  model_.mode2 = MODEL_MODE2_DEFAULT_ONLY;
  ModelLightSetup(&model_, ambient_);
  // The part is told to switch lighting off but is not cleared, while the global state gets the
  // default light in slot 0 and has lighting enabled.
  EXPECT_EQ(render_.lighting, 0);
  EXPECT_EQ(render_.clears, 0);
  EXPECT_EQ(g_LightSlots[0].enabled, 1u);
  EXPECT_EQ(g_ColourChannels[0].material[3], 0xFF);
  EXPECT_EQ(g_LightingEnable, 1);
}

TEST(LightColour, IntensityByteAndTheOwnUnitFactor) {
  RoomLight l{};
  l.colour[0] = 200, l.colour[1] = 100, l.colour[2] = 10;
  l.intensityByte = 64;
  l.unitId = 7;
  LightModel m{};
  m.unitId = 7;
  m.colourFactor = 4.0f;
  LightObj o{};
  LightColourCompute(&l, &m, &o);
  // 200 x 64 / 128 = 100. The unit ids match already, but without the flag the factor of 4 is not
  // used.
  EXPECT_EQ(o.colour[0], 100.0f);
  EXPECT_EQ(o.colour[2], 5.0f);
  m.flags2 = MODEL_FLAG2_OWN_COLOUR;
  LightColourCompute(&l, &m, &o);
  // 100 x 4 = 400 is held at 255, while the third channel has room for 5 x 4 = 20.
  EXPECT_EQ(o.colour[0], 255.0f);  // clamped
  EXPECT_EQ(o.colour[2], 20.0f);
  // With the flag still set, a different unit id is enough to drop the factor: 100 x 64 / 128 =
  // 50.
  m.unitId = 8;
  LightColourCompute(&l, &m, &o);
  EXPECT_EQ(o.colour[1], 50.0f);
}

TEST(RoomAmbient, ByRoomNumber) {
  struct Case {
    uint16_t room;
    uint8_t rgba[4];
  } cases[] = {{0x21A, {144, 144, 128, 128}}, {0x31C, {176, 176, 160, 128}}, {0x31B, {144, 144, 144, 144}},
               {0x100, {176, 176, 176, 176}}};
  for (const Case& c : cases) {
    // Rooms 0x31B and 0x31C are neighbours with different colours, so the high byte of the number
    // is not enough to choose.
    g_SystemWork->game.currentRoom = c.room;
    RoomAmbientSet();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(g_RoomAmbient[i], c.rgba[i]) << std::hex << c.room;
  }
}

}  // namespace

}  // namespace runtime_draw_light_test
