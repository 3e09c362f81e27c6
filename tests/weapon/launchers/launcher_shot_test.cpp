// The single-shot launcher's shot in flight (its flight motion travelling 100 a frame ahead) in a room
// the test builds: it tests water first, then the characters, then the walls, explodes where it meets
// one, and runs out unexploded; a cut-scene lock releases it in flight, never while it is loaded.
#include "prog/weapon/launchers/launcher_shot.h"
#include "prog/world/collision/hit_system.h"
#include "weapon/weapon_fixture.h"

namespace weptest {
namespace weapon_launchers_launcher_shot_test {
namespace {

enum : uint8_t { kShotKind = 34 };
enum : uint32_t { kFlightSlot = 115 };
constexpr uint16_t kFlightFrames = 60;

class ShotTest : public WeaponObjectTest {
 public:
  void SetUp() override {
    WeaponObjectTest::SetUp();
    Player(13);
    std::vector<Bytes> slots = pltest::PackageSlots(0);
    slots.resize(200);
    slots[kFlightSlot] = pltest::MotionBlock(kFlightFrames, 100.0f * kFlightFrames);
    player_ = pltest::Package(slots);
    PlDataUse(player_.data(), static_cast<uint32_t>(player_.size()), "em/pl00.das");
  }
  // The room's shot collision: a wall across z at the distance (none: no wall).
  void Wall(float z) {
    room_ = z > 0.0f ? pltest::RoomMesh({{-8000.0f, 8000.0f, z, -5000.0f, 5000.0f, 0}}, {{-8000.0f, 8000.0f, -9000.0f}})
                     : pltest::RoomMesh({}, {{-8000.0f, 8000.0f, -9000.0f}});
    HitSystemInit(1, 8, room_.data(), static_cast<uint32_t>(room_.size()));
  }
  ObjLauncherShot* Shot(bool launched = true) {
    auto* s = dynamic_cast<ObjLauncherShot*>(static_cast<RoomObject*>(g_ObjPool.CreateFromEnd(kShotKind)));
    if (!s) return nullptr;
    const Vec4 at{0.0f, 1000.0f, 0.0f, 1.0f};
    ModelSetPos(s, &at);
    if (launched) ObjLauncherShotLaunch(s);
    log_.calls.clear();
    log_.shoots.clear();
    log_.mark = 0;
    return s;
  }
  std::vector<int> Kinds() const {
    std::vector<int> kinds;
    for (const pltest::ShotRecord& r : log_.shoots) kinds.push_back(r.kind);
    return kinds;
  }
  Bytes player_, room_;
};

TEST_F(ShotTest, WaterIsTestedBeforeTheCharactersAndTheCharactersBeforeTheWalls) {
  struct Case {
    bool water;
    int hits;
    float wall;
    std::vector<int> kinds;  // the shots it makes: 13 the line test of the characters, 18 the blast
    const char* sound;
  } const cases[] = {
      {true, 1, 50.0f, {18}, "snd 1/23"},      // in water: neither characters nor walls are looked at
      {false, 1, 50.0f, {13, 18}, "snd 1/20"},  // a character before the wall
      {false, 0, 50.0f, {13, 18}, "snd 1/20"},  // the wall
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.water) + " " + std::to_string(c.hits));
    Wall(c.wall);
    log_.water = c.water;
    log_.waterLevel = 2000.0f;
    log_.hits = c.hits;
    ObjLauncherShot* s = Shot();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(UntilGone(s, 10), 2);  // the blast, then the release
    EXPECT_EQ(Kinds(), c.kinds);
    EXPECT_EQ(log_.Count(c.sound), 1);
    EXPECT_EQ(log_.Count("eff 0/26 g0"), c.hits || c.water ? 0 : 1);  // the wall's mark
  }
  log_.water = false;
  log_.hits = 0;
}

TEST_F(ShotTest, AShotThatMeetsNothingRunsOutUnexploded) {
  Wall(0.0f);
  ObjLauncherShot* s = Shot();
  ASSERT_NE(s, nullptr);
  const int frames = UntilGone(s, 400);
  EXPECT_GT(frames, 0);
  EXPECT_LE(frames, 302);
  for (int kind : Kinds()) EXPECT_NE(kind, 18);
  EXPECT_EQ(log_.CountPrefix("snd"), 0);
}

TEST_F(ShotTest, ACutSceneLockReleasesAFlyingShotButNotALoadedOne) {
  Wall(0.0f);
  ObjLauncherShot* loaded = Shot(false);
  ObjLauncherShot* flying = Shot();
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(flying, nullptr);
  loaded->OnEventLock(1);
  flying->OnEventLock(1);
  EXPECT_TRUE(UnitIsLive(loaded));
  EXPECT_FALSE(UnitIsLive(flying));
}

}  // namespace
}  // namespace weapon_launchers_launcher_shot_test
}  // namespace weptest
