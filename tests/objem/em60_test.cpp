// The board: its pieces knocked off by hits, blasts by their distance, the fourth piece, the carrier's
// death, the tumble and the rest off camera.
#include <cmath>

#include "objem/objem_fixtures.h"
#include "prog/objem/em60/em60.h"
#include "prog/world/view/camera_view.h"
#include "prog/runtime/draw/frustum.h"
#include "prog/runtime/memory/vecmath.h"

namespace objem_em60_test {

namespace {

using objemtest::ObjemTest;

// Posts hits on the board's hit record, steps it, and reads the outcome from its counters, its
// piece shapes and the recorded sounds and effects. partCounter holds the hits left before the
// next piece goes, and a lost piece shows as a shape without HIT_SHAPE_ACTIVE, which Off counts.
// Carry hangs the board on a living placeholder unit, while the tumbling tests set it loose with
// Em60Launch. A hit takes effect only when the board is stepped, so HitPiece does both.
class Em60Test : public ObjemTest {
 protected:
  Em60* Board() {
    const PlacementData d = Data(11);
    const Vec4 at{0, 1000, 0, 1}, still{};
    return static_cast<Em60*>(Em60Create(EmBlock{d.model, d.modelLength}, EmBlock{d.texture, d.textureLength}, &at, &still));
  }
  // A carrier at the origin carrying the board.
  EnemyBase* Carry(Em60* b) {
    auto* c = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
    c->id = 0x10;
    c->hp = 100;
    c->flags |= OBJEM_FLAG_DRAWN;
    // The carrier gets its hit points before the board is attached, since a board whose carrier
    // has none is removed.
    Em60Attach(b, c, 0, 0);
    return c;
  }
  // A hit of the kind on piece n (-1 the body) at a squared distance.
  static void HitPiece(Em60* b, uint8_t kind, int piece, float distance2 = 0.0f) {
    HitShape* s = piece < 0 ? &b->hitShape : &b->pieces[piece];
    // The distance is kept squared on the struck shape, not in the hit record, so it must be
    // written before the step that reads the hit. A blast 5000 away is passed as 25,000,000.
    s->lastDistance[0] = distance2;
    EmHitSet(&b->hitRecord, 0, 10, kind, &b->position, 0, s);
    Step(b);
  }
  static int Off(const Em60* b) {
    int n = 0;
    for (const HitShape& s : b->pieces) n += !(s.kind & HIT_SHAPE_ACTIVE);
    return n;
  }
};

TEST_F(Em60Test, APieceTakesTwoToFourHitsAndTheFourthPieceDestroysIt) {
  Em60* b = Board();
  ASSERT_NE(b, nullptr);
  Carry(b);
  EXPECT_FALSE(b->hitShape.kind & HIT_SHAPE_ACTIVE) << "the body shape takes no hits";
  for (int piece = 0; piece < 3; ++piece) {
    // The counter differs from piece to piece, so it is read again for each one. With a counter of
    // 3, two hits leave the piece on and the third takes it off.
    const int counter = b->partCounter;
    ASSERT_GE(counter, 2);
    ASSERT_LE(counter, 4);
    for (int hit = 1; hit < counter; ++hit) HitPiece(b, 2, piece);
    EXPECT_EQ(Off(b), piece) << "still on after " << counter - 1 << " hits";
    HitPiece(b, 2, piece);
    EXPECT_EQ(Off(b), piece + 1);
    EXPECT_EQ(Sounds(8, 173), piece + 1) << "the carrier's sound";
  }
  // Four hits are the most a counter can ask for, and the loop stops as soon as the board has no
  // hit points.
  for (int hit = 0; hit < 4 && b->hp > 0; ++hit) HitPiece(b, 2, 3);
  EXPECT_EQ(b->hp, 0);
  EXPECT_EQ(Effects(16, 98), 1) << "destroyed";
  // Removal is checked one step after the hit points reach 0.
  Step(b);
  EXPECT_FALSE(UnitIsLive(b));
}

TEST_F(Em60Test, BlastsByTheirDistanceAndTheKindsThatDestroyAtOnce) {
  struct Case {
    uint8_t kind;
    float distance;
    bool destroyed;
    int counterLoss;
  };
  for (const Case& c : {Case{7, 9000, false, 0}, Case{7, 5000, false, 3}, Case{33, 3000, true, 0},
                        Case{13, 0, true, 0}, Case{19, 0, true, 0}, Case{14, 0, false, 0}}) {
    Em60* b = Board();
    // Starting from 4 keeps the piece on in the surviving cases: the blast at 5000 takes 3 and
    // leaves 1, so the loss can be read straight from the counter. The blast at 9000 takes
    // nothing.
    b->partCounter = 4;
    HitPiece(b, c.kind, 0, c.distance * c.distance);
    EXPECT_EQ(b->hp == 0, c.destroyed) << int(c.kind) << " at " << c.distance;
    if (!c.destroyed) {
      EXPECT_EQ(b->partCounter, 4 - c.counterLoss) << int(c.kind);
    }
  }
  // Three pieces broken and a far blast still destroys it.
  Em60* b = Board();
  b->brokenParts = 4;
  HitPiece(b, 8, 0, 7000.0f * 7000.0f);
  EXPECT_EQ(b->hp, 0);
}

// A shot posts its muzzle as the hit's position: the hit effect shows on the struck piece.
TEST_F(Em60Test, AShotsHitEffectShowsOnTheStruckPiece) {
  Em60* b = Board();
  Carry(b);
  Step(b);
  // A counter of 4 makes sure that this single hit does not also knock the piece off.
  b->partCounter = 4;
  const Vec4 muzzle{0, 1000, 8000, 1};
  EmHitSet(&b->hitRecord, 0, 10, 2, &muzzle, 0, &b->pieces[0]);
  Step(b);
  int seen = 0;
  for (const EmEffectCall& c : Spawned()) {
    if (c.bank != 16 || c.number != 96) continue;
    ++seen;
    ASSERT_TRUE(c.placed);
    EXPECT_LT(std::fabs(c.position.z - b->position.z), 2000.0f) << "on the board, 8000 from the muzzle";
  }
  EXPECT_EQ(seen, 1);
  // Spawned and Effects are separate records here: the same effect must appear once in the first
  // and not at all in the second.
  EXPECT_EQ(Effects(16, 96), 0) << "not at the muzzle";
}

TEST_F(Em60Test, ItGoesWithItsCarrierAndTumblesToRestWhenLetGo) {
  Room();
  Em60* b = Board();
  EnemyBase* c = Carry(b);
  Step(b);
  c->hp = 0;
  Step(b, 2);
  EXPECT_FALSE(UnitIsLive(b)) << "the carrier's death removes it";

  b = Board();
  c = Carry(b);
  Step(b);
  Em60Launch(b, nullptr, 20.0f);
  EXPECT_EQ(b->routine[1], EM60_TUMBLING);
  // The condition is true only when all three x velocities are equal, so one differing point is
  // enough to pass.
  EXPECT_FALSE(b->tumble.velocity[0].x == b->tumble.velocity[1].x && b->tumble.velocity[1].x == b->tumble.velocity[2].x)
      << "the three points scatter";
  for (int i = 0; i < 300 && b->routine[1] == EM60_TUMBLING; ++i) Step(b);
  ASSERT_EQ(b->routine[1], EM60_LANDED);
  EXPECT_NEAR(b->position.y, 80.0f, 60.0f) << "on the floor";
  // Exactly one sound means that further contact with the floor during the tumble does not play it
  // again.
  EXPECT_EQ(Sounds(8, 175), 1) << "one landing, the carrier's sound";
}

TEST_F(Em60Test, ABoardOutOfViewIsRemovedBeforeItsNinetyFrames) {
  CamBlock& camera = g_SystemWork->camera;
  const Vec4 eye{0, 1000, -5000, 1}, target{0, 1000, 0, 1};
  CamBlockSet(&camera, &eye, &target, 0.0f, 50.0f);
  // The matrices are built by hand from the block just set: the projection needs its fov, and the
  // view its eye, up and target. The eye is at z -5000 looking toward z 0, so the first board lies
  // 5000 ahead and the one at -5500 lies 500 behind.
  MtxMakeProjection(&camera.projection, camera.fov, 0.0f, g_ViewNear, g_ViewFar);
  MtxLookAt(&camera.view, &camera.eye, &camera.up, &camera.target);
  for (const float z : {0.0f, -5500.0f}) {  // in view, and behind the eye
    Em60* b = Board();
    Em60Launch(b, nullptr, 20.0f);
    // The landed state is forced and the board then moved, so two steps are enough and no tumble
    // has to play out.
    ObjemSetState(b, EM60_LANDED);
    b->position = Vec4{0, 0, z, 1};
    Step(b, 2);
    EXPECT_EQ(UnitIsLive(b), z == 0.0f) << z;
  }
}

TEST_F(Em60Test, ATumbleWhosePointsMeetStaysFinite) {
  Em60* b = Board();
  b->scale = Vec4{0, 0, 0, 1};
  b->Update();
  const Vec4 still{};
  // An explicit zero velocity and zero strength keep the launch from scattering the points, so
  // they stay together as the zero scale left them. A length of 0 between them must not turn the
  // position into NaN.
  Em60Launch(b, &still, 0.0f);
  Step(b, 3);
  EXPECT_TRUE(std::isfinite(b->position.x) && std::isfinite(b->position.y) && std::isfinite(b->position.z));
}

}  // namespace

}  // namespace objem_em60_test
