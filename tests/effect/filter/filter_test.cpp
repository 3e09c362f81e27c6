// The screen filters: the pipeline's order and when it runs, when each filter registers its pass, the
// glare's afterimage requests, the colour filter's priorities and overlay, the glow rooms, the
// particle field, the special vision effect, the texture overlay, lightning, fog and the frozen frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dwr/entry/dwr_config.h"
#include "dwr/render/filter/dwr_filter_nodes.h"
#include "dwr/render/filter/dwr_screen_filter.h"
#include "dwr/render/sprite/dwr_polygon_node.h"
#include "dwr/render/sprite/dwr_sprite.h"
#include "effect/eff_fixtures.h"
#include "prog/effect/filter/filter_colour.h"
#include "prog/effect/filter/filter_field.h"
#include "prog/effect/filter/filter_glare.h"
#include "prog/effect/filter/filter_overlay.h"
#include "prog/effect/filter/filter_passes.h"
#include "prog/effect/filter/filter_vision.h"
#include "prog/effect/frame/display_mode.h"
#include "prog/effect/frame/sprite_2d.h"
#include "prog/render/idtex/idtex.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/game/states/game.h"
#include "prog/runtime/maths/random.h"
#include "render/idtex/tex_pack_builder.h"

namespace effect_filter_filter_test {

namespace {

// Types of the spies that have run, in run order. It outlives each test, so SetUp clears it, and a
// test that runs the pipeline several times must clear it between runs to count one run at a time.
std::vector<int> g_runs;

// Stands in for a filter and notes that the pipeline ran it.
class Spy : public ScreenFilter {
 public:
  explicit Spy(int type) : ScreenFilter(type) {}
  void Run() override { g_runs.push_back(Type()); }
  void Reset() override {}
  void Draw() override {}
};

// Starts each test from a state in which the pipeline may run: game display width, room state, a
// fresh filter set with its defaults, and empty registers and node lists. Tests then break one
// condition at a time.
class Filters : public efftest::EffectSystem {
 protected:
  void SetUp() override {
    EffectSystem::SetUp();
    DrawRegisterInit();
    DrawRegisterReset();
    GameNodeListsClear();
    Sprite2DFrameReset();
    SysSetDisplayMode(DISPLAY_WIDTH_GAME, DISPLAY_HEIGHT);
    g_SystemWork->gameState[0] = GAME_STATE_ROOM;
    FilterPipelineInit();
    FilterResetAll();
    g_runs.clear();
    // The request is a global that the glare's draw writes, so it goes back to off with neutral
    // alpha and zoom before each test. Otherwise a value left by an earlier test could pass for a
    // result.
    g_EffAfterimage = EffAfterimageRequest{0, 1.0f, 1.0f};
  }
  void TearDown() override {
    // The first test has already released the set by the time it gets here, so the release has to
    // bear being called twice.
    ScreenFilterSetRelease();
    EffectSystem::TearDown();
  }
  // The passes a filter's run registers.
  static uint32_t Registers(int type) {
    // Counts by difference, so passes registered earlier in the test do not matter. The run is a
    // real one with its side effects: it uses up one-frame requests and advances fades, so calling
    // this twice stands for two frames.
    const uint32_t before = DrawRegisterCount();
    FilterAt(type)->Run();
    return DrawRegisterCount() - before;
  }
  // Runs bucket 12 as the frame draw does; the sprites of the 2D list it took.
  static uint32_t DrawBucket() {
    // Clearing the lists first makes the count cover this draw alone. The registered passes are
    // not cleared here; a test that wants a single pass drawn calls DrawRegisterReset before
    // registering it.
    GameNodeListsClear();
    DrawRegisterRun(FILTER_BUCKET);
    return static_cast<uint32_t>(GameNodeListGet(FILTER_BUCKET)->NodeCount(0));
  }
  template <class F>
  static F& Of(int type) {
    // The result is dereferenced at once, so call this while the filter set exists and with the
    // class that the type index really holds.
    return *FilterOf<F>(type);
  }
};

TEST_F(Filters, TheTenAreCreatedByTypeAndCallsPastThemDoNothing) {
  ASSERT_EQ(FilterCount(), FILTER_TYPES);
  for (int type = 0; type < FILTER_TYPES; ++type) EXPECT_EQ(FilterAt(type)->Type(), type);
  EXPECT_EQ(FilterAt(FILTER_TYPES), nullptr);
  EXPECT_EQ(FilterAt(-1), nullptr);
  EXPECT_EQ(FilterCreate(10), nullptr);
  EXPECT_FLOAT_EQ(Of<FilterFog>(FILTER_FOG).farZ, 458752.0f);
  EXPECT_EQ(Of<FilterConsole9>(FILTER_CONSOLE_9).level, 128);
  EXPECT_EQ(Of<FilterGlare>(FILTER_GLARE).id, FilterGlare::kIdle);
  // From here on there is no filter set. The setters must do nothing, the getters must answer 0,
  // and the closing pipeline run passes simply by returning.
  ScreenFilterSetRelease();
  EXPECT_FALSE(FiltersOn());
  FogFilterSet(1, 1.0f, 2.0f, 2, 0, 1.0f);
  FilterGlareSet(0, 1, 1, 2, 3, 4, 5, 0, 0, 0, 1);
  FilterColorSet(1, 2, 3, 4, 5, 1);
  LightningSet(1, 1.0f, 2, 0);
  FreezeSet(1, 1);
  ParticleFieldStart(10, 1, 2, 3, 4, 0.1f, 0.0f, nullptr, nullptr, 1.0f, 0.0f);
  EXPECT_EQ(FogFilterEnabled(), 0);
  EXPECT_EQ(FreezeEnabled(), 0);
  EXPECT_EQ(GlareIsEnabled(), 0);
  FilterPipelineRun();
}

TEST_F(Filters, ThePipelineRunsItsSevenInOrderOnlyInGameAtTheGameDisplayAndUnfrozen) {
  // Types 3, 4 and 6 keep their real filters, which do not write to g_runs, so this test says
  // nothing about them.
  for (int type : {0, 1, 2, 5, 7, 8, 9}) FilterInstall(type, new Spy(type));
  FilterPipelineRun();
  // The run order is the pipeline's own and not the order of the type numbers: 5 comes before 2,
  // and 1 is next to last.
  EXPECT_EQ(g_runs, (std::vector<int>{0, 5, 2, 7, 8, 1, 9}));
  // Each row sets width, state and freeze together, so no row depends on the one before. The
  // leaving and options rows show that the state check lets through more than the room state,
  // while loading stops all seven.
  const struct {
    const char* what;
    uint16_t width;
    uint8_t state;
    int frozen;
    size_t runs;
  } cases[] = {
      {"title display", DISPLAY_WIDTH_WIDE, GAME_STATE_ROOM, 0, 0},
      {"frozen", DISPLAY_WIDTH_GAME, GAME_STATE_ROOM, 1, 0},
      {"loading", DISPLAY_WIDTH_GAME, GAME_STATE_LOAD_ROOM, 0, 0},
      {"leaving", DISPLAY_WIDTH_GAME, GAME_STATE_LEAVE_ROOM, 0, 7},
      {"options", DISPLAY_WIDTH_GAME, GAME_STATE_OPTIONS, 0, 7},
  };
  for (const auto& c : cases) {
    g_runs.clear();
    SysSetDisplayMode(c.width, DISPLAY_HEIGHT);
    g_SystemWork->gameState[0] = c.state;
    FreezeSet(c.frozen, 0);
    FilterPipelineRun();
    EXPECT_EQ(g_runs.size(), c.runs) << c.what;
  }
}

TEST_F(Filters, EachFilterRegistersItsPassWhenItsConditionsHold) {
  SystemWork& sw = *g_SystemWork;
  // Glare and filter 9 register straight after a reset, without a request; the filters checked
  // below them need a request, particles or a status bit first.
  EXPECT_EQ(Registers(FILTER_GLARE), 1u);
  EXPECT_EQ(Registers(FILTER_CONSOLE_9), 1u);
  EXPECT_EQ(Registers(FILTER_COLOUR), 0u);  // no request
  EXPECT_EQ(Registers(FILTER_LIGHTNING), 0u);
  EXPECT_EQ(Registers(FILTER_FIELD), 0u);   // no particles
  EXPECT_EQ(Registers(FILTER_VISION), 0u);
  EXPECT_EQ(Registers(FILTER_OVERLAY), 0u);
  EXPECT_EQ(Registers(FILTER_FOG), 0u);
  ScreenFilterShutdown();  // the filters off: glare and 9 stop
  EXPECT_EQ(Registers(FILTER_GLARE), 0u);
  EXPECT_EQ(Registers(FILTER_CONSOLE_9), 0u);
  // The reset switches the filters back on, so the 0 that follows comes from the ending state
  // alone and not from the shutdown above.
  FilterResetAll();
  sw.gameState[0] = GAME_STATE_ENDING;
  EXPECT_EQ(Registers(FILTER_GLARE), 0u);
  sw.gameState[0] = GAME_STATE_ROOM;
  FogFilterSet(1, 10.0f, 20.0f, 2, 0x80102030u, 1.0f);
  EXPECT_EQ(Registers(FILTER_FOG), 1u);
  EXPECT_EQ(FogFilterEnabled(), 1);
  FogFilterSetRange(3, 4);
  EXPECT_EQ(Of<FilterFog>(FILTER_FOG).range[1], 4);
  FilterResetAll();
  EXPECT_EQ(FogFilterEnabled(), 0);
}

TEST_F(Filters, AGlareRequestBecomesTheNextFramesAfterimageAndTheLowestIdWins) {
  FilterGlare& g = Of<FilterGlare>(FILTER_GLARE);
  uint32_t& status = g_SystemWork->game.status1;
  g.Draw();
  EXPECT_FALSE(status & STATUS1_GLARE_ACTIVE);  // nothing on
  FilterGlareSet(20, 1, 255, 200, 100, 64, 3, 0.5f, 0.25f, 0.5f, 0.2f);
  FilterGlareSet(10, 7, 1, 2, 3, 96, 4, 0.0f, 0.0f, 0.25f, 0.4f);  // lower: replaces it
  FilterGlareSet(30, 1, 9, 9, 9, 9, 9, 0.0f, 0.0f, 9.0f, 9.0f);    // higher: ignored
  EXPECT_EQ(g.id, 10);
  EXPECT_EQ(g.requestOn, 1);  // a switch of 7 is stored as 1
  g.Draw();
  EXPECT_TRUE(status & STATUS1_GLARE_ACTIVE);
  EXPECT_EQ(g_EffAfterimage.on, 0);  // the filter was not active the frame before
  g.Draw();
  EXPECT_EQ(g_EffAfterimage.on, 1);
  // The values come from the request with id 10: its alpha 96 gives 96 / 128 = 0.75, and its last
  // two arguments give a zoom of 0.4 * 0.25 + 1 = 1.1. Nothing of the replaced request 20 is left.
  EXPECT_FLOAT_EQ(g_EffAfterimage.alpha, 96.0f / 128.0f);
  EXPECT_FLOAT_EQ(g_EffAfterimage.zoom, 0.4f * 0.25f + 1.0f);
  EXPECT_EQ(g.requestOn, 0);
  EXPECT_EQ(g.id, FilterGlare::kIdle);  // every id is taken again
  // 200 would have lost against the 10 of the frame before; it is accepted because the draw put
  // the id back to idle.
  FilterGlareSet(200, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1);
  EXPECT_EQ(g.id, 200);
  // The environment's glare: enabled, level (above 2 ignored), the secondary colour.
  GlareSetEnabled(1);
  GlareSetLevel(2);
  GlareSetLevel(3);
  const uint8_t colour[3] = {5, 6, 7};
  GlareSetColour(colour);
  EXPECT_EQ(GlareIsEnabled(), 1);
  EXPECT_EQ(g.level, 2);
  EXPECT_EQ(g.secondary[2], 7);
  // Reset has to drop both the pending request 200 and the environment's enable, since either
  // could keep the glare active and its status bit set.
  g.Reset();
  EXPECT_FALSE(g.Active());
  g.Draw();
  EXPECT_FALSE(status & STATUS1_GLARE_ACTIVE);
}

TEST_F(Filters, ColourRequestsKeepTheLowerPriorityAndHeldOnesWin) {
  FilterColour& c = Of<FilterColour>(FILTER_COLOUR);
  EXPECT_EQ(c.rgb[0], 255);
  EXPECT_EQ(c.rgb[2], 64);
  FilterColorSet(0, 10, 10, 10, 10, 0);
  FilterColorSet(0, 20, 20, 20, 20, 0);
  EXPECT_EQ(c.priority, 10);
  EXPECT_EQ(c.rgb[0], 10);
  FilterColorSet(0, 5, 5, 5, 5, 0);  // lower: replaces
  EXPECT_EQ(c.rgb[0], 5);
  // The held request gets in over priority 5, and the next one fails although its priority 0 would
  // beat any ordinary request.
  FilterColorSet(0, 99, 99, 99, FILTER_PRIORITY_HELD, 0);
  FilterColorSet(0, 1, 1, 1, 0, 0);  // nothing overrides a held request
  EXPECT_EQ(c.rgb[0], 99);
  EXPECT_EQ(Registers(FILTER_COLOUR), 1u);
  EXPECT_EQ(c.request, 0);
  EXPECT_EQ(Registers(FILTER_COLOUR), 0u);  // the request was used
  // The held request has been used up by the run, so its hold ends with it and even a weak
  // priority of 30 gets in.
  FilterColorSet(0, 7, 7, 7, 30, 0);        // a new frame: any request is taken
  EXPECT_EQ(c.rgb[0], 7);
  // Modes: 2 below -2, else p + 4.
  const int modes[][2] = {{-3, 2}, {-100, 2}, {-2, 2}, {0, 4}, {0x8000, 0x8004}};
  // At -2 the sum and the floor meet, as -2 + 4 = 2; anything lower stays at 2. The high bit
  // passes through the sum unchanged, so 0x8000 becomes 0x8004.
  for (const auto& m : modes) {
    // Dropping the pending request makes each one the first of its frame, so the mode under test
    // does not depend on how priorities compare.
    c.request = 0;
    FilterColorSet(m[0], 0, 0, 0, 0, 0);
    EXPECT_EQ(c.mode, m[1]) << m[0];
  }
  // A flagged request sets the flash bit until the draw.
  c.request = 0;
  FilterColorSet(0, 0, 0, 0, 0, 1);
  EXPECT_TRUE(g_SystemWork->game.status2 & STATUS2_FLASH);
  c.Draw();
  EXPECT_FALSE(g_SystemWork->game.status2 & STATUS2_FLASH);
}

TEST_F(Filters, TheOverlayNeedsBlue22PriorityAtMostOneAndItsModeBit) {
  // The first row sits on the blue limit and the second falls one short of it; the third and
  // fourth do the same for priority 1 and 2. The last row would pass on colour and priority but
  // lacks the 0x8000 mode bit.
  const struct {
    int mode, b, priority;
    uint32_t sprites;
  } cases[] = {
      {0x8000, 22, 0, 1}, {0x8000, 21, 0, 0}, {0x8000, 255, 1, 1}, {0x8000, 255, 2, 0}, {0, 255, 0, 0},
  };
  for (const auto& c : cases) {
    DrawRegisterReset();
    Sprite2DFrameReset();
    FilterColorSet(c.mode, 85, 170, c.b, c.priority, 0);
    // The pass registers in every row, even where no sprite follows, because the overlay's
    // conditions are tested when the pass is drawn.
    ASSERT_EQ(Registers(FILTER_COLOUR), 1u);
    EXPECT_EQ(DrawBucket(), c.sprites) << c.b << " " << c.priority;
  }
  DrawRegisterReset();
  FilterColorSet(0x8000, 85, 170, 22, 0, 0);
  Registers(FILTER_COLOUR);
  DrawBucket();
  const auto* s = static_cast<const DwrSprite*>(GameNodeListGet(FILTER_BUCKET)->NodeAt(0, 0));
  // Opaque alpha, then the channels scaled as checked below: 85 becomes 128 (0x80), 170 becomes
  // 255 (0xFF) and 22 becomes 33 (0x21).
  EXPECT_EQ(s->Vertex(0).diffuse, 0xFF80FF21u);
  EXPECT_EQ(s->GetBlend(), DWR_BLEND_ADD);
  const uint8_t channels[][2] = {{0, 0}, {1, 2}, {22, 33}, {85, 128}, {169, 254}, {170, 255}, {255, 255}};
  // The pairs fit one and a half times the input, halves rounded up and capped at 255: 85 * 1.5 =
  // 127.5 gives 128, 169 gives 253.5 and so 254, and 170 reaches 255 exactly.
  for (const auto& ch : channels) EXPECT_EQ(FilterOverlayChannel(ch[0]), ch[1]) << int(ch[0]);
}

TEST_F(Filters, TheGlowRoomsDrawATintAndTheGlowOthersResetItsValues) {
  DwrScreenConfig.SizeX = 640;
  DwrScreenConfig.SizeY = 480;
  MainViewSetup();
  const struct {
    uint16_t room;
    bool stopped;
    uint32_t nodes;
    float sigma;
  } cases[] = {{546, false, 2, 5.5f}, {548, false, 2, 5.5f}, {547, false, 0, 4.0f}, {546, true, 0, 0.0f}};
  for (const auto& c : cases) {
    g_SystemWork->game.currentRoom = c.room;
    g_SystemWork->stopFlags = c.stopped ? uint32_t{STOP_FILTERS} : 0u;
    // Starting from 0 tells three outcomes apart: 5.5 was set by a glow room, 4.0 was reset by
    // another room, and 0 means that the stopped filters left the settings alone.
    DwrPlatformSettings.glowSigma = 0.0f;
    DrawRegisterReset();
    Sprite2DFrameReset();
    FilterColorSet(0, 0, 0, 0, 0, 0);
    Registers(FILTER_COLOUR);
    EXPECT_EQ(DrawBucket(), c.nodes) << c.room;
    EXPECT_FLOAT_EQ(DwrPlatformSettings.glowSigma, c.sigma) << c.room;
    if (!c.nodes) continue;
    EXPECT_EQ(DwrPlatformSettings.glowEnable, 0);
    EXPECT_FLOAT_EQ(DwrPlatformSettings.glowLevel, 0.5f);
    EXPECT_FLOAT_EQ(DwrPlatformSettings.glowScale[2], 5.5f);
    const DwrNodeList& list = *GameNodeListGet(FILTER_BUCKET);
    const auto* tint = static_cast<const DwrSprite*>(list.NodeAt(0, 0));
    EXPECT_EQ(tint->Vertex(0).diffuse, kFilterGlowTint);
    EXPECT_EQ(tint->Vertex(DWR_SPRITE_BOTTOM_RIGHT).x, 640.0f);
    EXPECT_EQ(tint->Vertex(DWR_SPRITE_BOTTOM_RIGHT).y, 480.0f);
    // The glow node has to follow the tint in the list; the order of the nodes is part of what is
    // checked.
    EXPECT_EQ(list.NodeAt(0, 1), &DwrTheGlowNode());
  }
  g_SystemWork->stopFlags = 0;
  DwrPlatformSettings = DwrPlatformSettingsValues{};
}

TEST_F(Filters, TheParticleFieldKeeps2048StreaksInItsBoxAndDrawsThem) {
  // A fixed seed makes the random positions and velocities the same on each run, which the later
  // checks on single streaks rely on.
  MathRandSeed(7);
  const Vec4 velocity{10, 0, 0, 0}, spread{2, 0, 0, 0};
  ParticleFieldStart(5000, 200, 220, 255, 200, 0.5f, 0.0f, &velocity, &spread, 3.0f, 4.0f);
  FilterField& f = Of<FilterField>(FILTER_FIELD);
  EXPECT_EQ(f.count, 2048u);
  const Vec4 eye = g_SystemWork->camera.eye;
  for (uint32_t i = 0; i < f.count; ++i) {
    const FieldParticle& p = FieldParticles()[i];
    EXPECT_EQ(p.baseAlpha, 128.0f);
    EXPECT_GE(p.velocity[0], 8.0f);
    EXPECT_LE(p.velocity[0], 12.0f);
    EXPECT_EQ(p.velocity[1], 0.0f);  // each axis by its own spread
    // At the start the streaks are strung out along y, 500 units further for each index, so the
    // last lies about a million units away. It takes the first run to bring them into the box.
    EXPECT_LE(std::fabs(p.position[1] - eye.y - 500.0f * static_cast<float>(i)), 50000.0f);
  }
  EXPECT_EQ(Registers(FILTER_FIELD), 1u);
  EXPECT_FLOAT_EQ(f.alpha, 100.0f);  // half way to 200
  for (uint32_t i = 0; i < f.count; ++i) {
    const FieldParticle& p = FieldParticles()[i];
    float d[3] = {p.position[0] - eye.x, p.position[1] - eye.y, p.position[2] - eye.z};
    // The offset from the eye is projected on each of the field's own axes, so the box turns with
    // them. It reaches 2500 units either way; the extra half unit allows for float rounding.
    for (const float* a : f.axes) EXPECT_LE(std::fabs(d[0] * a[0] + d[1] * a[1] + d[2] * a[2]), 2500.5f) << i;
    EXPECT_GE(p.alpha, 4.0f);  // never below the floor
    EXPECT_LE(p.alpha, 255.0f);
  }
  // Frozen by the game flag: nothing moves, the alpha holds.
  const float x = FieldParticles()[0].position[0];
  g_SystemWork->room.gameFlags |= GAME_FLAG_FREEZE_EFFECTS;
  Registers(FILTER_FIELD);
  EXPECT_EQ(FieldParticles()[0].position[0], x);
  EXPECT_FLOAT_EQ(f.alpha, 100.0f);
  g_SystemWork->room.gameFlags &= ~GAME_FLAG_FREEZE_EFFECTS;
  // Drawn: one node of two triangles a streak, leaving out those within 500 units of the camera.
  FieldParticles()[0].position[0] = eye.x + 100.0f;
  FieldParticles()[0].position[1] = eye.y;
  FieldParticles()[0].position[2] = eye.z;
  // Counts the streaks that should be drawn, from the same positions the draw will use. Streak 0
  // was just placed 100 units from the eye, so at least one is left out and the count stays below
  // 2048.
  int far = 0;
  for (uint32_t i = 0; i < f.count; ++i) {
    const FieldParticle& p = FieldParticles()[i];
    const float dx = p.position[0] - eye.x, dy = p.position[1] - eye.y, dz = p.position[2] - eye.z;
    far += dx * dx + dy * dy + dz * dz >= 500.0f * 500.0f;
  }
  DrawRegisterReset();
  f.alpha = 0.0f;  // the run keeps the streaks where they are and only fades
  // Without the freeze flag this run would move the streaks after they were counted, and the
  // vertex count could differ from the expected one.
  g_SystemWork->room.gameFlags |= GAME_FLAG_FREEZE_EFFECTS;
  ASSERT_EQ(Registers(FILTER_FIELD), 1u);
  g_SystemWork->room.gameFlags &= ~GAME_FLAG_FREEZE_EFFECTS;
  ASSERT_EQ(DrawBucket(), 1u);
  const auto* node = static_cast<const DwrPolygonNode*>(GameNodeListGet(FILTER_BUCKET)->NodeAt(0, 0));
  EXPECT_LT(far, 2048);
  EXPECT_EQ(node->VertexCount(), 6 * far);
  EXPECT_FALSE(node->IsStrip());
  const DwrLitVertex& v = node->VertexAt(0);
  // Streak 0 is too near to be drawn, so the node's first vertex belongs to streak 1. That needs
  // streak 1 to be at least 500 units away, which the fixed seed settles.
  const FieldParticle& first = FieldParticles()[1];
  EXPECT_NEAR(v.a, first.alpha / 255.0f, 1e-6f);
  // The first corner: the start less half the width across the right vector, in render units.
  EXPECT_NEAR(v.x, first.position[0] * 0.01f - f.axes[0][0] * 0.02f, 1e-4f);
  const DwrLitVertex& end = node->VertexAt(2);
  // The far end lies the velocity times the length 3 from the start, on the other side of the
  // streak. Half the width of 4 is 2 units, or 0.02 after the scale of 0.01.
  EXPECT_NEAR(end.x, (first.position[0] + first.velocity[0] * 3.0f) * 0.01f + f.axes[0][0] * 0.02f, 1e-4f);
}

TEST_F(Filters, TheFieldIsOffWithItsStatusBitAndAStartOfNothingClearsIt) {
  ParticleFieldStart(10, 1, 1, 1, 1, 0.0f, 0.0f, nullptr, nullptr, 1.0f, 0.0f);
  // The status bit suspends the field without emptying it: once the bit is cleared the pass
  // registers again with no new start. ParticleFieldClear is what ends it.
  g_SystemWork->game.status2 |= STATUS2_FIELD_OFF;
  EXPECT_EQ(Registers(FILTER_FIELD), 0u);
  g_SystemWork->game.status2 &= ~STATUS2_FIELD_OFF;
  EXPECT_EQ(Registers(FILTER_FIELD), 1u);
  ParticleFieldClear();
  EXPECT_EQ(Registers(FILTER_FIELD), 0u);
}

TEST_F(Filters, TheSpecialVisionSpawnsItsEffectOnceAndKillsItsGroupWhenItEnds) {
  efftest::Definition d;
  d.number = VISION_EFFECT;
  d.elements.push_back(efftest::Element{});
  // The bank has to be registered before the bit is set, so that the first run with the vision on
  // has an effect to spawn.
  ASSERT_EQ(RegisterWithSet({d}, VISION_EFFECT_BANK), 1);
  uint32_t& status = g_SystemWork->game.status2;
  status |= STATUS2_SPECIAL_VISION;
  EXPECT_EQ(Registers(FILTER_VISION), 1u);
  EXPECT_EQ(InstancesInUse(), 1u);
  EXPECT_EQ(Registers(FILTER_VISION), 1u);  // entering twice without leaving: still one
  EXPECT_EQ(InstancesInUse(), 1u);
  status &= ~STATUS2_SPECIAL_VISION;
  EXPECT_EQ(Registers(FILTER_VISION), 0u);
  // The run that sees the bit cleared ends the effect's group; the instance count is checked after
  // one more effect frame.
  Frame();
  EXPECT_EQ(InstancesInUse(), 0u);
}

TEST_F(Filters, TheTextureOverlayMasksWithItsSetsFirstPicturesAlphaOnlyWhenTheSetIsThere) {
  TextureOverlaySet(1, 77);
  // The pass registers although set 77 is missing; whether there is a mask to draw is decided at
  // draw time.
  EXPECT_EQ(Registers(FILTER_OVERLAY), 1u);
  EXPECT_EQ(DrawBucket(), 0u);  // set 77 is not registered
  static std::vector<uint8_t> pack = texpack::Build({{8, 8, 0, 0, texpack::Words(std::vector<uint32_t>(64, 0x80FFFFFFu)), {}}});
  g_IdTex.Init("filters", 16);
  ASSERT_TRUE(g_IdTex.RegisterSet(pack.data(), uint32_t(pack.size()), nullptr, 77, 1));
  DrawRegisterReset();
  EXPECT_EQ(Registers(FILTER_OVERLAY), 1u);
  EXPECT_EQ(DrawBucket(), 1u);
  DwrScreenFilter* node = DwrScreenFilterGet(1);
  EXPECT_EQ(GameNodeListGet(FILTER_BUCKET)->NodeAt(0, 0), node);
  EXPECT_EQ(node->Mode(), DWR_FILTER_MASK);
  // Its mask is the picture's alpha, not its colours.
  EXPECT_EQ(node->Source(), g_IdTex.GetAlphaTexture(77, 0));
  EXPECT_NE(node->Source(), g_IdTex.GetTexture(77, 0));
  g_SystemWork->game.status2 |= STATUS2_SPECIAL_VISION;  // the vision mode keeps it off
  EXPECT_EQ(Registers(FILTER_OVERLAY), 0u);
  g_SystemWork->game.status2 &= ~STATUS2_SPECIAL_VISION;
  TextureOverlayReset();
  EXPECT_EQ(Registers(FILTER_OVERLAY), 0u);
  // The texture registry is global, so set 77 must not stay behind for other tests.
  g_IdTex.Reset();
}

TEST_F(Filters, LightningIsArmedForOneRunAndRegistersWhileItsStateAllows) {
  // In state 0 a level above zero is enough; in state 1 the limit lies between 0.18 and 0.19; in
  // state 2 even a level of 5 registers nothing.
  const struct {
    float level;
    int state;
    uint32_t registers;
  } cases[] = {{1.0f, 0, 1}, {0.0f, 0, 0}, {0.19f, 1, 1}, {0.18f, 1, 0}, {5.0f, 2, 0}};
  for (const auto& c : cases) {
    LightningSet(1, c.level, 100, c.state);
    EXPECT_EQ(Registers(FILTER_LIGHTNING), c.registers) << c.level << " " << c.state;
    // The arming is used up even by a run that registers nothing, while the count keeps its value.
    EXPECT_EQ(Of<FilterLightning>(FILTER_LIGHTNING).armed, 0);
    EXPECT_EQ(Of<FilterLightning>(FILTER_LIGHTNING).count, 100);
  }
  EXPECT_EQ(LightningDepth(0.0f, 100.0f, 10000.0f), 0);  // a distance of 0 counts as 0.01
  EXPECT_EQ(LightningDepth(10000.0f, 100.0f, 10000.0f), 65535);
  // The expected depth is far / (far - near) * (1 - near / distance), scaled to 65535: here 1.0101
  // * 0.5 * 65535, about 33098. The same formula goes far below zero at 0.01, hence the clamp to
  // 0, and gives exactly 1 at the far distance.
  EXPECT_NEAR(LightningDepth(200.0f, 100.0f, 10000.0f), 10000.0 / 9900.0 * 0.5 * 65535.0, 1.0);
  LightningSetByDistance(2, 1.0f, 1e9f, 0);
  Registers(FILTER_LIGHTNING);
  EXPECT_EQ(Of<FilterLightning>(FILTER_LIGHTNING).count, 65535);
  // Nothing is asserted after this call; it has to return when made directly, outside a registered
  // pass.
  LightningDrawNow();
}

TEST_F(Filters, TheFrozenFrameAndFilter9KeepTheirSwitches) {
  FreezeSet(1, 1);
  EXPECT_EQ(FreezeEnabled(), 1);
  FreezeOneShot();
  // The pass uses up the one-shot switch but leaves the keep switch, which came from the second
  // argument of FreezeSet.
  FreezePass();
  EXPECT_EQ(Of<FilterFreeze>(FILTER_FREEZE).oneShot, 0);
  EXPECT_EQ(Of<FilterFreeze>(FILTER_FREEZE).keep, 1);
  FilterResetAll();
  EXPECT_EQ(FreezeEnabled(), 0);
  FilterConsole9& f = Of<FilterConsole9>(FILTER_CONSOLE_9);
  Filter9SetLevel(40);
  f.blur = 1;
  Filter9SetBlur(1);  // only switched off
  EXPECT_EQ(f.blur, 1);
  Filter9SetBlur(0);
  EXPECT_EQ(f.blur, 0);
  Filter9SetValues(1, 2, 3);
  Filter9OneShot();
  EXPECT_EQ(f.level, 40);
  EXPECT_EQ(f.values[2], 3.0f);
  EXPECT_EQ(f.oneShot, 1);
  PostProcessReset();
  EXPECT_EQ(g_FadeAlpha, 255u);
}

}  // namespace

}  // namespace effect_filter_filter_test
