// The weapon base class: the visibility rule, the state routine and PerFrame of Move, the put-away and
// the end of a reload, the aim ray with its beam, hold-fire mark and aim dot, the muzzle table and the
// attach and detach operations; the draw class it keeps and the light class three rooms give it; the
// player's floor check with a weapon readied.
#include "prog/player/base/pl_flags.h"
#include "prog/player/base/player_base.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/weapon/base/weapon_aim.h"
#include "prog/world/collision/hit_system.h"
#include "weapon/weapon_fixture.h"

namespace weptest {
namespace weapon_base_weapon_base_test {
namespace {

// A class that counts its state routines and PerFrame.
class CountingWeapon : public WeaponBase {
 public:
  void PerFrame() override { ++perFrame; }
  void StateFire() override { ++fires; }
  int perFrame = 0, fires = 0;
};
enum : uint8_t { kCountingKind = 50 };

class BaseTest : public WeaponObjectTest {
 public:
  WeaponBase* Prop() {
    return static_cast<WeaponBase*>(static_cast<RoomObject*>(g_ObjPool.CreateFromEnd(WEP_KIND_HELD_PROP)));
  }
};

TEST_F(BaseTest, TheWeaponIsDrawnOnlyWithAllThreePermissionsAndItsOwnerShown) {
  PlayerBase* p = Player(1);
  WeaponBase* w = Prop();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->showBits, WEP_SHOW_PERMISSIONS);
  EXPECT_TRUE(w->flags & WEP_OBJECT_HELD);
  struct Case {
    uint8_t permissions;  // bits 0 to 2: permissions 0 to 2
    int owner;            // 0 none, 1 drawn, 2 not drawn
    bool stopped;         // stop flag 1 (the player's)
    bool drawn;
  } const cases[] = {{7, 0, false, true},  {7, 0, true, true},   {7, 1, false, true},
                     {7, 1, true, false},  {7, 2, false, false}, {6, 0, false, false},
                     {5, 1, false, false}, {3, 1, false, false}, {0, 0, false, false}};
  for (const Case& c : cases) {
    for (int n = 0; n < 3; ++n) WepSetShowFlag(w, n, (c.permissions >> n) & 1);
    w->owner = c.owner ? p : nullptr;
    if (c.owner == 1)
      p->flags |= kWepDrawn;
    else
      p->flags &= ~kWepDrawn;
    g_SystemWork->stopFlags = c.stopped ? uint32_t{STOP_PLAYER} : 0u;
    ObjUpdateAll(&g_ObjPool);
    EXPECT_EQ((w->flags & kWepDrawn) != 0, c.drawn) << int{c.permissions} << " " << c.owner << " " << c.stopped;
  }
  g_SystemWork->stopFlags = 0;
  WepSetShowFlag(w, 3, 0);  // no permission 3: nothing changes
  EXPECT_EQ(w->showBits & WEP_SHOW_PERMISSIONS, 0);
}

// The held weapon draws in its own class 4 everywhere; rooms 0x321, 0x513 and 0x519 give it the
// player's light class.
TEST_F(BaseTest, TheDrawClassIsTheWeaponsOwnAndThreeRoomsTakeThePlayersLightClass) {
  PlayerBase* p = Player(1);
  WeaponBase* w = Prop();
  ASSERT_NE(w, nullptr);
  p->lightClass = 5;
  for (const uint16_t room : {uint16_t{0x105}, uint16_t{0x321}, uint16_t{0x513}, uint16_t{0x519}}) {
    g_SystemWork->game.currentRoom = room;
    w->lightClass = 0;
    ObjUpdateAll(&g_ObjPool);
    EXPECT_EQ(w->drawClass, 4) << std::hex << room;
    EXPECT_EQ(w->lightClass, room == 0x105 ? 0 : 5) << std::hex << room;
  }
  g_SystemWork->game.currentRoom = 0x105;
}

TEST_F(BaseTest, StateZeroRunsNoStateRoutineButStillPerFrame) {
  ObjKindCreators[kCountingKind] = WepConstruct<CountingWeapon>;
  auto* w = static_cast<CountingWeapon*>(static_cast<RoomObject*>(g_ObjPool.CreateFromEnd(kCountingKind)));
  ASSERT_NE(w, nullptr);
  for (uint8_t state : {uint8_t{0}, uint8_t{7}, uint8_t{WEP_STATE_FIRE}}) {
    w->state = state;
    ObjUpdateAll(&g_ObjPool);
  }
  EXPECT_EQ(w->perFrame, 3);
  EXPECT_EQ(w->fires, 1);
}

TEST_F(BaseTest, PutAwayDuringAReloadRefillsAndFinishReloadWithTheKeepFlagDoesNot) {
  WeaponBase* w = Prop();
  w->state = WEP_STATE_RELOAD;
  w->stateSound = 7;
  w->FinishReload(1);
  EXPECT_EQ(log_.Count("refill"), 0);
  EXPECT_EQ(log_.Count("stop 7"), 1);  // the reload sound stopped
  EXPECT_EQ(w->state, WEP_STATE_IDLE);
  w->state = WEP_STATE_RELOAD;
  WepSetShowFlag(w, 1, 0);
  w->PutAway();
  EXPECT_EQ(log_.Count("refill"), 1);
  EXPECT_TRUE(WepShowFlag(w, 1));
  EXPECT_EQ(w->state, WEP_STATE_IDLE);
  w->state = WEP_STATE_FIRE;
  w->PutAway();  // no reload running: nothing to refill
  EXPECT_EQ(log_.Count("refill"), 1);
}

TEST_F(BaseTest, ReturnToIdlePlaysTheEmptyIdleMotionOnlyWithNoRoundsAndOne) {
  UseWeaponPackage(WeaponPackageOf({5}, {4}));
  PlayerBase* p = Player(1);
  WeaponBase* w = Create("rel\\wep01.rel", p);
  ASSERT_NE(w, nullptr);
  log_.shots = 0;
  w->ReturnToIdle();
  EXPECT_EQ(w->motion.data->frameWord, 56);  // the empty idle
  log_.shots = 3;
  w->ReturnToIdle();
  EXPECT_EQ(w->motion.data->frameWord, 51);
  w->emptyIdleMotion = PlPair{};
  log_.shots = 0;
  w->ReturnToIdle();
  EXPECT_EQ(w->motion.data->frameWord, 51);
  EXPECT_EQ(w->motion.speed, 1.0f);
}

TEST_F(BaseTest, TheMuzzleTableTakesFiveHundredPastItsRows) {
  struct Case {
    uint32_t weapon;
    Vec4 muzzle;
  } const cases[] = {{1, {262, -24, 32, 1}}, {10, {228, -24, 29, 1}}, {28, {-400, -6.2f, 163.7f, 1}},
                     {16, {500, 0, 0, 1}},   {48, {-12, 28, 134, 1}}, {49, {500, 0, 0, 1}},
                     {255, {500, 0, 0, 1}}};
  for (const Case& c : cases) {
    const Vec4 m = WeaponMuzzleTable(c.weapon);
    EXPECT_EQ(m.x, c.muzzle.x) << c.weapon;
    EXPECT_EQ(m.y, c.muzzle.y) << c.weapon;
    EXPECT_EQ(m.z, c.muzzle.z) << c.weapon;
  }
}

// The shots' collision: one wall across x at the given x (axis 2), or across z at the given z (axis 0).
void ShotWall(float at, int axis = 2) {
  static Bytes mesh;
  mesh = pltest::RoomMesh({pltest::Wall{-8000.0f, 8000.0f, at, -8000.0f, 8000.0f, 0, axis}});
  HitSystemInit(1, 8, mesh.data(), static_cast<uint32_t>(mesh.size()));
}

TEST_F(BaseTest, AnAimRayEndingWithinFiveHundredDrawsNothingAndKeepsItsAimPoint) {
  UseWeaponPackage(WeaponPackageOf({5}, {4}));
  PlayerBase* p = Player(1);
  WeaponBase* w = Create("rel\\wep01.rel", p);
  ASSERT_NE(w, nullptr);
  Steps(2);
  Vec4 start{}, end{};
  ModelLinkPartMatrices(w);
  WepAimSegment(w, &start, &end);
  ASSERT_LT(end.x, start.x);  // the ray runs toward -x
  ShotWall(start.x - 5000.0f);
  w->AimRay(1, 0, 0);
  ASSERT_EQ(log_.trails.size(), 1u);
  EXPECT_EQ(log_.trails[0], 1.0f);
  EXPECT_NEAR(w->aimPoint.x, start.x - 5000.0f, 1.0f);
  const Vec4 before = w->aimPoint;
  ShotWall(start.x - 300.0f);
  w->AimRay(1, 0, 0);
  EXPECT_EQ(log_.trails.size(), 1u);
  EXPECT_EQ(w->aimPoint.x, before.x);
  // The two beam rooms draw it twice, three times as wide; so does a strong beam.
  ShotWall(start.x - 5000.0f);
  g_SystemWork->game.currentRoom = 0x22C;
  w->AimRay(1, 0, 0);
  g_SystemWork->game.currentRoom = 0x105;
  w->AimRay(1, 0, 1);
  w->AimRay(0, 0, 0);  // no beam asked for
  EXPECT_EQ(log_.trails, (std::vector<float>{1.0f, 3.0f, 3.0f, 3.0f, 3.0f}));
}

TEST_F(BaseTest, AHoldFireSurfaceWithinTwentyThousandRaisesStatusFlag64) {
  UseWeaponPackage(WeaponPackageOf({5}, {4}));
  PlayerBase* p = Player(1);
  WeaponBase* w = Create("rel\\wep01.rel", p);
  Steps(2);
  Vec4 start{}, end{};
  ModelLinkPartMatrices(w);
  WepAimSegment(w, &start, &end);
  ShotWall(start.x - 5000.0f);
  HitSurfaceRow hold{};
  hold.lead = 0x2;
  const uint32_t row = HitAttrRowIndex(0);
  HitSysSetSlotParams(&HitSysEat, row, &hold);
  StatFlagClear(WEP_STAT_HOLD_FIRE);
  w->AimRay(0, 0, 0);
  EXPECT_TRUE(StatFlagTest(WEP_STAT_HOLD_FIRE));
  hold.lead = 0;
  HitSysSetSlotParams(&HitSysEat, row, &hold);
  StatFlagClear(WEP_STAT_HOLD_FIRE);
  w->AimRay(0, 0, 0);
  EXPECT_FALSE(StatFlagTest(WEP_STAT_HOLD_FIRE));
}

// The player's floor check with a weapon readied: a surface of row bit 0x4 met by the ray 800 ahead
// raises status flag 64; one past the ray's end, or of another row, does not.
TEST_F(BaseTest, ThePlayersFloorCheckFindsAMarkedSurfaceWithinEightHundredAhead) {
  UseWeaponPackage(WeaponPackageOf({5}, {4}));
  PlayerBase* p = Player(1);
  ASSERT_NE(Create("rel\\wep01.rel", p), nullptr);
  g_PadWork.ON = PL_PAD_READY;
  struct Case {
    float ahead;
    uint8_t lead;
    bool marks;
  } const cases[] = {{700.0f, 0x4, true}, {900.0f, 0x4, false}, {700.0f, 0x0, false}, {700.0f, 0x2, false}};
  for (const Case& c : cases) {
    ShotWall(p->position.z + c.ahead, 0);
    HitSurfaceRow row{};
    row.lead = c.lead;
    HitSysSetSlotParams(&HitSysEat, HitAttrRowIndex(0), &row);
    StatFlagClear(PL_STAT_FLOOR_MARK);
    EXPECT_EQ(PlFloorFlagCheck(p), c.marks) << c.ahead << " " << int{c.lead};
    EXPECT_EQ(StatFlagTest(PL_STAT_FLOOR_MARK), c.marks) << c.ahead << " " << int{c.lead};
  }
  g_PadWork.ON = 0;
  StatFlagClear(PL_STAT_FLOOR_MARK);
}

TEST_F(BaseTest, TheAimDotGrowsWithItsDistanceAndTakesTheNearFormulaInTheBeamRooms) {
  EXPECT_FLOAT_EQ(WepAimDotFactor(8000.0f, false), 1.8f);
  EXPECT_FLOAT_EQ(WepAimDotFactor(100000.0f, false), 3.0f);
  EXPECT_FLOAT_EQ(WepAimDotFactor(3000.0f, true), 1.9999999f);
  EXPECT_FLOAT_EQ(WepAimDotFactor(100000.0f, true), 6.0f);
  Mtx44& camera = g_SystemWork->camera.camera;
  MtxUnit(&camera);
  const Vec4 point{3000.0f, 0.0f, 0.0f, 1.0f};
  g_SystemWork->game.currentRoom = 0x228;
  WepAimDot(&point);
  g_SystemWork->game.currentRoom = 0x105;
  WepAimDot(&point);
  ASSERT_EQ(log_.dotFactors.size(), 2u);
  EXPECT_NEAR(log_.dotFactors[0], 2.0f, 1e-4f);
  EXPECT_NEAR(log_.dotFactors[1], 1.175f, 1e-4f);
  EXPECT_EQ(log_.Count("dot 0/80"), 2);
}

TEST_F(BaseTest, AttachHangsTheWeaponOnTheJointAndDetachFreesItWhereItWas) {
  UseWeaponPackage(WeaponPackageOf({5}, {4}));
  PlayerBase* p = Player(1);
  WeaponBase* w = Create("rel\\wep01.rel", p);
  ASSERT_NE(w, nullptr);
  const Vec4 offset{1.0f, 2.0f, 3.0f, 4.0f}, turn{0.1f, 0.2f, 0.3f, 0.4f};
  WepAttach(w, p, 17, &offset, &turn);
  EXPECT_EQ(w->parts->parent, ModelGetPart(p, 17));
  EXPECT_EQ(w->parts->position.w, 4.0f);
  EXPECT_EQ(w->parts->rotation.w, 0.4f);
  Steps(1);
  const FrameObject* joint = ModelGetPart(p, 17);
  WepDetach(w);
  EXPECT_EQ(w->owner, nullptr);
  EXPECT_EQ(w->parts->parent, w);
  EXPECT_EQ(w->position.y, joint->world.m[13]);
  EXPECT_EQ(WepGetState(w), 0);
}

}  // namespace
}  // namespace weapon_base_weapon_base_test
}  // namespace weptest
