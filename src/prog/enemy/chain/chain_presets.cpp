/*
 * Builds the joint, link, weight and collider tables of a set of swinging chains and hands them to
 * the chain solver through a ChainDesc. Each table set is built once, on first use, into static
 * storage, because the record keeps bare pointers into it. An initialiser joins a table set to a
 * few parameters in Fill and, but for the swing prop, goes on to ChainSetup; the matching
 * per-frame call then runs the solver on the same record. The number in a preset's name equals its
 * joint count.
 */
#include "prog/enemy/chain/chain_presets.h"

#include <functional>
#include <initializer_list>

#include "prog/world/maths/game_math.h"
#include "prog/world/objects/model_object.h"

namespace {

// The largest table sets fill these exactly: 13 strands of 7 joints make 91, and Make60 places 17
// spheres. Nothing checks the bounds while a table is filled, so a bigger preset needs bigger
// limits here first.
enum : uint32_t { kMaxJoints = 91, kMaxSpheres = 17 };
constexpr float kSetupLength = 100.0f;
constexpr uint8_t kNone = CHAIN_NONE;
constexpr float kFlagSphereShare = 0.85f;

// Parallel arrays: entry i of each describes the joint joints[i], and only the first count entries
// are in use. Strands must be added first, since the link, factor and weight fillers loop over the
// joints already there.
struct Tables {
  uint32_t count = 0;
  uint8_t joints[kMaxJoints] = {};
  uint8_t link1[kMaxJoints] = {};
  uint8_t link2[kMaxJoints] = {};
  uint8_t prev[kMaxJoints] = {};
  uint8_t next[kMaxJoints] = {};
  float factor[kMaxJoints] = {};
  float weight[kMaxJoints] = {};
  float phase[kMaxJoints] = {};
  float sway[kMaxJoints] = {};
  ChainCollider spheres[kMaxSpheres] = {};
  uint32_t sphereCount = 0;
  // These decide whether Fill passes a table or null. Filling an array directly without raising
  // its flag leaves it out of the record, which is why the builders that write weight, phase or
  // sway by hand set the flag themselves.
  bool hasLink1 = false, hasLink2 = false, hasFactor = false, hasWeight = false, hasPhase = false, hasSway = false;

  // One strand from first to last: each joint's previous and next within it.
  void Strand(uint8_t first, uint8_t last) {
    // Appends at count, so repeated calls gather several strands. The ends get CHAIN_NONE:
    // Strand(48, 50) gives joint 48 no previous, 49 the neighbours 48 and 50, and 50 no next.
    for (uint32_t j = first; j <= last; ++j) {
      joints[count] = static_cast<uint8_t>(j);
      prev[count] = j == first ? kNone : static_cast<uint8_t>(j - 1);
      next[count] = j == last ? kNone : static_cast<uint8_t>(j + 1);
      link1[count] = link2[count] = kNone;
      ++count;
    }
  }
  // Strands of `length` joints from first.
  void Strands(uint8_t first, uint32_t strands, uint32_t length) {
    // Strand s starts at first + s * length, so the joint numbers must run on without gaps. From
    // 29 with length 7 the strands are 29-35, 36-42 and so on up to 113-119.
    for (uint32_t s = 0; s < strands; ++s)
      Strand(static_cast<uint8_t>(first + s * length), static_cast<uint8_t>(first + s * length + length - 1));
  }
  // The rule receives a joint number, not a table index, and answers the joint it is linked to, or
  // CHAIN_NONE.
  void Link1(const std::function<uint8_t(uint8_t)>& rule) {
    hasLink1 = true;
    for (uint32_t i = 0; i < count; ++i) link1[i] = rule(joints[i]);
  }
  void Link2(const std::function<uint8_t(uint8_t)>& rule) {
    hasLink2 = true;
    for (uint32_t i = 0; i < count; ++i) link2[i] = rule(joints[i]);
  }
  void Factors(float v) {
    hasFactor = true;
    for (uint32_t i = 0; i < count; ++i) factor[i] = v;
  }
  // The weight of a joint by its place along its strand (the last value holds for the rest).
  void WeightsAlong(std::initializer_list<float> along) {
    hasWeight = true;
    uint32_t place = 0;
    for (uint32_t i = 0; i < count; ++i) {
      // A joint without a previous one starts a new strand, so the place returns to 0 there. With
      // weights 0.3, 0.4, 0.5 a strand of eight gets 0.3, 0.4 and then 0.5 six times. The list
      // must hold at least one value.
      place = prev[i] == kNone ? 0 : place + 1;
      const uint32_t k = place < along.size() ? place : static_cast<uint32_t>(along.size() - 1);
      weight[i] = *(along.begin() + k);
    }
  }
  // Spheres on the joints in turn, radii spread evenly from lo to hi.
  void Spheres(uint32_t n, std::initializer_list<uint8_t> on, float lo, float hi) {
    sphereCount = n;
    for (uint32_t i = 0; i < n; ++i) {
      // The joint list is reused from its start when there are more spheres than joints. With 16
      // spheres on 6 joints from 150 to 160, sphere 6 is back on the first joint with radius 150 +
      // 10 * 6 / 15 = 154.
      const uint8_t joint = *(on.begin() + i % on.size());
      // A single sphere takes the low radius; the test also avoids dividing by zero.
      const float t = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
      spheres[i] = ChainCollider{0, joint, joint, 0.5f, lo + (hi - lo) * t, Vec4{0, 0, 0, 1}, Vec4{0, 0, 0, 1}};
    }
  }
  void ScaleSpheres(float share) {
    for (uint32_t i = 0; i < sphereCount; ++i) spheres[i].radius *= share;
  }
};

// The presets give these as bare braced values, so the field order matters: {20, 0.7f, 0, 1.0f,
// ...} is gravity, damping, iterations, stiffness, flags.
struct Params {
  float gravity;  // parameter A
  float damping;  // the default factor
  uint32_t iterations;  // parameter C
  float stiffness;  // parameter D
  uint32_t flags;
};

// The record from the tables and parameters; the sway angle, E and the solver data start at 0.
void Fill(ChainDesc* d, ModelObject* model, const Tables& t, const Params& p) {
  *d = ChainDesc{};
  d->count = t.count;
  d->joints = t.joints;
  // The record receives addresses inside t, so t must outlive every use of the record; a temporary
  // Tables would leave it dangling.
  d->links[0] = t.hasLink1 ? t.link1 : nullptr;
  d->links[1] = t.hasLink2 ? t.link2 : nullptr;
  d->parent = t.prev;
  d->tip = t.next;
  d->gravityTable = nullptr;
  d->dampingTable = t.hasFactor ? t.factor : nullptr;
  d->bendLimitTable = t.hasWeight ? t.weight : nullptr;
  d->phaseTable = t.hasPhase ? t.phase : nullptr;
  d->amplitudeTable = t.hasSway ? t.sway : nullptr;
  d->colliders = t.sphereCount ? t.spheres : nullptr;
  d->colliderCount = t.sphereCount;
  d->gravity = p.gravity;
  d->damping = p.damping;
  d->iterations = p.iterations;
  d->swayAngle = 0.0f;
  d->stiffness = p.stiffness;
  d->inertia = 0.0f;
  d->partTable = nullptr;
  d->colliderModel = model;
  d->flags = p.flags;
}

// The record has to be filled before ChainSetup reads it.
uint32_t Setup(ModelObject* model, ChainDesc* d, const Tables& t, const Params& p) {
  Fill(d, model, t, p);
  ChainSetup(model, d, kSetupLength);
  return d->count;
}

// Links a joint to the one at the same place in the next strand, by being the strand length. The
// last strand has no neighbour: with by 7 and limit 112, joint 112 links to 119 and 113 gets none.
uint8_t Plus(uint8_t j, int by, uint8_t lastOfLinked) { return j <= lastOfLinked ? static_cast<uint8_t>(j + by) : kNone; }

const Tables& T91() {
  static const Tables t = [] {
    Tables t;
    t.Strands(29, 13, 7);
    t.Link1([](uint8_t j) { return Plus(j, 7, 112); });
    t.WeightsAlong({1.0f});
    t.Spheres(16, {18, 19, 20, 22, 23, 24}, 150.0f, 160.0f);
    return t;
  }();
  return t;
}

const Tables& T2() {
  static const Tables t = [] {
    Tables t;
    t.Strand(124, 125);
    t.Factors(0.8f);
    t.WeightsAlong({0.3f, 0.4f});
    t.Spheres(5, {2, 3, 4, 5, 11}, 120.0f, 130.0f);
    return t;
  }();
  return t;
}

// Joints 48 and 49 and the whole strand 50-55 link to nothing. With the flag no factor table is
// passed, which leaves the record only its default factor of 0.1 instead of 0.8 for each joint.
Tables Make27(bool flag) {
  Tables t;
  t.Strand(56, 60);
  t.Strand(34, 41);
  t.Strand(42, 49);
  t.Strand(50, 55);
  t.Link1([](uint8_t j) -> uint8_t {
    if (j >= 56 && j <= 60) return static_cast<uint8_t>(j - 19);  // 56-60 to 37-41
    if (j >= 34 && j <= 41) return static_cast<uint8_t>(j + 8);   // to 42-49
    if (j >= 42 && j <= 47) return static_cast<uint8_t>(j + 8);   // to 50-55
    return kNone;
  });
  if (!flag) t.Factors(0.8f);
  t.WeightsAlong({0.3f, 0.4f, 0.5f});
  t.Spheres(15, {1, 2, 17, 18, 19, 22, 23}, 170.0f, 180.0f);
  return t;
}

const Tables& T8() {
  static const Tables t = [] {
    Tables t;
    t.Strand(64, 67);
    t.Strand(68, 69);
    t.Strand(70, 71);
    t.Factors(0.8f);
    t.WeightsAlong({1.0f});
    t.Spheres(8, {2, 3, 4, 5, 11}, 65.0f, 100.0f);
    return t;
  }();
  return t;
}

const Tables& T39() {
  static const Tables t = [] {
    Tables t;
    t.Strands(72, 13, 3);
    t.Link1([](uint8_t j) { return Plus(j, 3, 107); });
    t.Factors(0.5f);
    t.WeightsAlong({0.2f, 0.3f, 0.4f});
    t.Spheres(12, {17, 18, 19, 22, 23}, 100.0f, 110.0f);
    return t;
  }();
  return t;
}

Tables Make60(bool flag) {
  Tables t;
  t.Strands(91, 12, 5);
  t.Link1([](uint8_t j) { return Plus(j, 5, 145); });
  t.WeightsAlong({0.5f});
  t.Spheres(17, {16, 17, 18, 20, 21, 22}, 170.0f, 170.0f);
  // Scaling comes after Spheres, which sets the radii: 170 becomes 144.5.
  if (flag) t.ScaleSpheres(kFlagSphereShare);
  return t;
}

Tables Make46(bool flag) {
  Tables t;
  // Joints 169 and 184 are left out of the strands; ChainPresetMove46 poses them itself.
  t.Strands(151, 6, 3);
  t.Strands(170, 7, 2);
  t.Strands(185, 7, 2);
  t.Link1([](uint8_t j) -> uint8_t {
    if (j >= 151 && j <= 155) return static_cast<uint8_t>(j + 3);  // group 151-159
    if (j >= 160 && j <= 164) return static_cast<uint8_t>(j + 3);  // group 160-168
    if (j >= 170 && j <= 181) return static_cast<uint8_t>(j + 2);  // group 170-183
    if (j >= 185 && j <= 196) return static_cast<uint8_t>(j + 2);  // group 185-198
    return kNone;
  });
  t.hasWeight = true;
  // The weight goes by joint group, not by place along the strand, so WeightsAlong does not fit:
  // the three-joint strands up to 168 get 1.0, the two-joint ones 0.5.
  for (uint32_t i = 0; i < t.count; ++i) t.weight[i] = t.joints[i] <= 168 ? 1.0f : 0.5f;
  t.Spheres(11, {2, 7, 8, 11, 12}, 150.0f, 220.0f);
  if (flag) t.ScaleSpheres(kFlagSphereShare);
  return t;
}

const Tables& T49() {
  static const Tables t = [] {
    Tables t;
    t.Strands(94, 7, 7);
    // Links run backwards here, to the strand before: 101 links to 94, and the first strand,
    // 94-100, has none.
    t.Link1([](uint8_t j) { return j >= 101 ? static_cast<uint8_t>(j - 7) : kNone; });
    t.WeightsAlong({0.8f, 0.8f, 1.0f});
    t.Spheres(2, {1, 2}, 150.0f, 150.0f);
    t.hasPhase = t.hasSway = true;
    static const float kSway[7] = {0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.0f};
    for (uint32_t i = 0; i < t.count; ++i) {
      // Integer division gives the strand and the remainder the place in it. Joint index 15 is
      // strand 2, place 1: phase 1.0, sway 0.6. Both sevens are the strand length passed to
      // Strands.
      t.phase[i] = 0.5f * static_cast<float>(i / 7);
      t.sway[i] = kSway[i % 7];
    }
    return t;
  }();
  return t;
}

const Tables& T30() {
  static const Tables t = [] {
    Tables t;
    for (const auto& s : {std::pair<uint8_t, uint8_t>{64, 65}, {66, 67}, {68, 70}, {71, 75}, {76, 80}, {81, 85},
                          {86, 90}, {91, 93}})
      t.Strand(s.first, s.second);
    t.Link1([](uint8_t j) -> uint8_t {
      // Strands of unequal length are matched from their tips: 73-75 link to 68-70, leaving 71 and
      // 72 free, and 91-93 link to 88-90. The five-joint strands between match joint for joint.
      if (j >= 73 && j <= 90) return static_cast<uint8_t>(j - 5);
      if (j >= 91 && j <= 93) return static_cast<uint8_t>(j - 3);
      return kNone;
    });
    t.WeightsAlong({1.0f});
    return t;
  }();
  return t;
}

const Tables& T6() {
  static const Tables t = [] {
    Tables t;
    t.Strand(48, 50);
    t.Strand(51, 53);
    // The two strands link to each other, 51 to 48 through the first table and 48 to 51 through
    // the second.
    t.Link1([](uint8_t j) { return j >= 51 ? static_cast<uint8_t>(j - 3) : kNone; });
    t.Link2([](uint8_t j) { return j <= 50 ? static_cast<uint8_t>(j + 3) : kNone; });
    t.WeightsAlong({1.0f});
    t.hasPhase = t.hasSway = true;
    for (uint32_t i = 0; i < t.count; ++i) t.phase[i] = 0.0f, t.sway[i] = 0.5f;
    return t;
  }();
  return t;
}

const Tables& T10() {
  static const Tables t = [] {
    Tables t;
    t.Strand(38, 39);
    t.Strand(40, 41);
    t.Strand(42, 44);
    t.Strand(45, 47);
    t.Link1([](uint8_t j) { return j >= 42 && j <= 44 ? static_cast<uint8_t>(j + 3) : kNone; });
    t.Link2([](uint8_t j) { return j >= 45 ? static_cast<uint8_t>(j - 3) : kNone; });
    t.WeightsAlong({1.0f});
    return t;
  }();
  return t;
}

const Tables& TSwing() {
  static const Tables t = [] {
    Tables t;
    t.Strand(1, 5);
    t.Spheres(5, {2, 3, 5, 11}, 650.0f, 900.0f);
    return t;
  }();
  return t;
}

// The flag-dependent tables, one static copy per form.
const Tables& Pick(bool flag, const Tables& plain, const Tables& flagged) { return flag ? flagged : plain; }

void Solve(ModelObject* model, ChainDesc* d) { ChainUpdate(model, d, true); }

// Poses one joint outside the solver: after the z rotation is copied, the local matrix, the world
// matrix and the stored joint position are renewed in that order, each built on the one before.
// The parent's world matrix must already be current. A missing joint leaves everything as it was.
void CopyZ(ModelObject* model, int to, int from) {
  ModelPart* target = ModelGetJoint(model, to);
  const ModelPart* source = ModelGetJoint(model, from);
  if (!target || !source) return;
  target->rotation.z = source->rotation.z;
  target->CalcMatrix();
  if (const auto* parent = static_cast<const FrameObject*>(target->parent))
    MtxMul(&parent->world, &target->local, &target->world);
  target->jointWorld = Vec4{target->world.at(3, 0), target->world.at(3, 1), target->world.at(3, 2), 1.0f};
}

}  // namespace

uint32_t ChainPresetInit91(ModelObject* m, ChainDesc* d) { return Setup(m, d, T91(), {20, 0.7f, 0, 1.0f, CHAIN_PRESET_FLAGS}); }
void ChainPresetMove91(ModelObject* m, ChainDesc* d) { Solve(m, d); }
uint32_t ChainPresetInit2(ModelObject* m, ChainDesc* d) { return Setup(m, d, T2(), {15, 0.8f, 0, 1.0f, CHAIN_PRESET_FLAGS}); }
void ChainPresetMove2(ModelObject* m, ChainDesc* d) { Solve(m, d); }

uint32_t ChainPresetInit27(ModelObject* m, ChainDesc* d, bool flag) {
  // Both forms are built on the first call whichever flag it passes, so later calls with either
  // flag only choose between finished tables.
  static const Tables plain = Make27(false), flagged = Make27(true);
  return Setup(m, d, Pick(flag, plain, flagged), {20, 0.1f, 0, flag ? 1.0f : 0.05f, CHAIN_PRESET_FLAGS});
}
void ChainPresetMove27(ModelObject* m, ChainDesc* d) {
  Solve(m, d);
  ChainClearUpdateFlags(m);
}

uint32_t ChainPresetInit8(ModelObject* m, ChainDesc* d) { return Setup(m, d, T8(), {10, 0.8f, 4, 0.1f, CHAIN_PRESET_FLAGS}); }
// This preset and 39 run ChainUpdateB; the others go through Solve to ChainUpdate.
void ChainPresetMove8(ModelObject* m, ChainDesc* d) { ChainUpdateB(m, d); }
uint32_t ChainPresetInit39(ModelObject* m, ChainDesc* d) { return Setup(m, d, T39(), {15, 0.9f, 4, 0.1f, CHAIN_PRESET_FLAGS}); }
void ChainPresetMove39(ModelObject* m, ChainDesc* d) { ChainUpdateB(m, d); }

uint32_t ChainPresetInit60(ModelObject* m, ChainDesc* d, bool flag) {
  static const Tables plain = Make60(false), flagged = Make60(true);
  return Setup(m, d, Pick(flag, plain, flagged), {10, 0.8f, 4, 0.1f, CHAIN_PRESET_FLAGS});
}
void ChainPresetMove60(ModelObject* m, ChainDesc* d) { Solve(m, d); }

uint32_t ChainPresetInit46(ModelObject* m, ChainDesc* d, bool flag) {
  static const Tables plain = Make46(false), flagged = Make46(true);
  return Setup(m, d, Pick(flag, plain, flagged), {10, 0.8f, 4, 0.1f, CHAIN_PRESET_FLAGS});
}
void ChainPresetMove46(ModelObject* m, ChainDesc* d) {
  // Both joints are posed before the solver runs, so it works from this frame's rotations.
  CopyZ(m, 169, 7);
  CopyZ(m, 184, 11);
  Solve(m, d);
}

uint32_t ChainPresetInit49(ModelObject* m, ChainDesc* d) { return Setup(m, d, T49(), {30, 0.9f, 20, 1.0f, CHAIN_PRESET_FLAGS}); }
void ChainPresetMove49(ModelObject* m, ChainDesc* d) { Solve(m, d); }
// Flags 0 leaves out CHAIN_PRESET_FLAGS, as in preset 10 and the swing prop. Presets 30 and 10
// have no spheres either, so their collider pointer is null.
uint32_t ChainPresetInit30(ModelObject* m, ChainDesc* d) { return Setup(m, d, T30(), {15, 0.5f, 0, 0.05f, 0}); }
void ChainPresetMove30(ModelObject* m, ChainDesc* d) { Solve(m, d); }
uint32_t ChainPresetInit6(ModelObject* m, ChainDesc* d) { return Setup(m, d, T6(), {30, 0.9f, 20, 1.0f, CHAIN_PRESET_FLAGS}); }
void ChainPresetMove6(ModelObject* m, ChainDesc* d) { Solve(m, d); }
uint32_t ChainPresetInit10(ModelObject* m, ChainDesc* d) { return Setup(m, d, T10(), {10, 0.5f, 0, 0.05f, 0}); }
void ChainPresetMove10(ModelObject* m, ChainDesc* d) { Solve(m, d); }
void ChainPresetSwingProp(ModelObject* m, ChainDesc* d) { Fill(d, m, TSwing(), {20, 0.8f, 100, 0.1f, 0}); }

void ChainClearUpdateFlags(ModelObject* unit) {
  if (unit) unit->flags &= ~CHAIN_UPDATE_FLAGS;
}
