// The enemies: the placement list of stage 1's first rooms ("etc/embrek00.esl") with one common
// enemy (character 0x10) standing in r100 a few steps from the player's arrival, that character's
// data package (its body, pieces and motions) with its sound companion, and the packages of the
// modules r100 loads itself.
#include "demo_files.h"

#include <cmath>

#include "dwr/files/dwr_stream.h"
#include "enemy/enemy_packs.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion_data.h"
#include "prog/enemy/variants/em_variants.h"
#include "prog/scenario/stage/stage.h"
#include "scenario/data_packs.h"
#include "world/world_fixtures.h"

namespace demo {
namespace {

constexpr uint8_t kCommonEnemy = 0x10;
constexpr uint32_t kEntry = 0;  // not one of the entries r100's script binds or spawns itself
constexpr uint32_t kEm21Slots = 39;  // slots 0 to 38
constexpr uint32_t kEm2aSlots = 30;  // slots 0 to 29

std::vector<uint8_t> PlacementList() {
  std::vector<uint8_t> list(ENEMY_SET_LIST_SIZE, 0);
  uint8_t* e = list.data() + EM_SET_ENTRY_SIZE * kEntry;
  e[EM_SET_ENTRY_STATE] = EM_SET_STATE_ENABLED;
  e[EM_SET_ENTRY_ID] = kCommonEnemy;
  DwrStoreLE16(e + EM_SET_ENTRY_HP, 200);
  // On the demo's way through r100, facing back along it.
  const WayPoint at = R100Way(kR100EnemyAhead);
  const float position[3] = {at.x, kR100Floor, at.z};
  for (int k = 0; k < 3; ++k)
    DwrStoreLE16(e + EM_SET_ENTRY_POSITION + 2 * k, static_cast<uint16_t>(static_cast<int16_t>(std::lround(position[k] / EM_SET_POSITION_SCALE))));
  const float back = kR100WayYaw - kMathPi;
  DwrStoreLE16(e + EM_SET_ENTRY_ROTATION + 2, static_cast<uint16_t>(static_cast<int16_t>(std::lround(back / EM_SET_ANGLE_SCALE))));
  DwrStoreLE16(e + EM_SET_ENTRY_ROOM, 0x100);
  return list;
}

// A standing body for the common family's joint numbers: the root on the floor (the motions move it),
// the spine, chest, neck and head above the hips, the arms from the chest's sides and the legs from
// the hips, so that the family's hit shapes (head on joint 4, chest on 1, arms on 7, 8, 13 and 14,
// legs on 18, 19, 22 and 23) stand where a body would and shots at chest height meet them.
std::vector<uint8_t> StandingBody() {
  constexpr float kHips = 1000.0f;
  std::vector<worldtest::Joint> j(40, worldtest::Joint{0, 0.0f, kHips, 0.0f});
  j[0] = {255, 0, 0, 0};
  j[1] = {0, 0, kHips + 100, 0};  // spine, 1100
  j[2] = {1, 0, 250, 0};          // chest, 1350
  j[3] = {2, 0, 200, 0};          // neck, 1550
  j[4] = {3, 0, 150, 0};          // head, 1700
  j[7] = {2, -200, 150, 0}, j[8] = {7, -300, 0, 0}, j[9] = {8, -300, 0, 0};     // left arm
  j[13] = {2, 200, 150, 0}, j[14] = {13, 300, 0, 0}, j[15] = {14, 300, 0, 0};   // right arm
  j[18] = {0, -150, kHips, 0}, j[19] = {18, 0, -450, 0}, j[20] = {19, 0, -450, 0};  // left leg
  j[22] = {0, 150, kHips, 0}, j[23] = {22, 0, -450, 0}, j[24] = {23, 0, -450, 0};   // right leg
  return worldtest::ModelBin(j);
}

// The hit reactions' motions, the family's motion n in slot 1024 + n with its key table in the slot
// after it: the flinches tilt the body back about its feet (joint 0, on the floor) and up again; the
// falls a last hit may play lay it down away from the shot, where the corpse stays: the collapses, the
// death in a flinch and the knock-downs that turn it to face the shot onto its back, the knock-downs
// that turn it away onto its front.
// (The family picks the reaction by the hit's side and part, and at random between some.)
constexpr uint32_t kFamilyMotionSlot = 1024;
constexpr uint32_t kFlinches[] = {39, 41, 50, 68, 86};  // each with its keys after it
constexpr uint32_t kFlinchNoKeys = 49;
constexpr uint32_t kOntoTheBack[] = {58, 62, 64, 66, 88, 102, 104};  // each with its keys after it
constexpr uint32_t kOntoTheFront[] = {74, 76};
constexpr uint16_t kFlinchFrames = 14, kFallFrames = 24;

std::vector<uint8_t> Tilt(uint16_t frames, const std::vector<worldtest::Key>& keys) {
  worldtest::Track t{MOT_TARGET_ROTATION, 0, {}};
  t.channels[0] = keys;
  t.channels[1] = t.channels[2] = {worldtest::Key{0, 0.0f}};
  return worldtest::Motion(frames, {t});
}

// The common family's package of the enemy tests' builder on the standing body, with the reactions.
std::vector<uint8_t> CommonEnemyPack() {
  enemy_test::PackBuilder pack = enemy_test::CommonPack();
  pack.Slot(EM_EFFECT_SLOT, EnemyEffects()).Slot(uint32_t{EM_VARIANT_RESOURCE_SLOT} + uint32_t{EM_RES_BODY}, StandingBody());
  const std::vector<uint8_t> flinch = Tilt(kFlinchFrames, {{0, 0.0f}, {4, -0.45f}, {kFlinchFrames, 0.0f}});
  for (uint32_t m : kFlinches)
    pack.Slot(kFamilyMotionSlot + m, flinch).Slot(kFamilyMotionSlot + m + 1, enemy_test::KeyTable(kFlinchFrames, {}));
  pack.Slot(kFamilyMotionSlot + kFlinchNoKeys, flinch);
  const auto lay = [&](const auto& motions, float tilt) {
    const std::vector<uint8_t> fall = Tilt(kFallFrames, {{0, 0.0f}, {kFallFrames, tilt}});
    for (uint32_t m : motions)
      pack.Slot(kFamilyMotionSlot + m, fall).Slot(kFamilyMotionSlot + m + 1, enemy_test::KeyTable(kFallFrames, {}));
  };
  lay(kOntoTheBack, -kMathHalfPi);
  lay(kOntoTheFront, kMathHalfPi);
  return pack.Build();
}

}  // namespace

void AddEnemies(Files& files) {
  files.push_back({"etc/embrek00.esl", PlacementList()});
  // The modules r100 loads: 0x12 is a variant module of the common family and takes its package as
  // em10 does; 0x2A and 0x21 are enemy types of which r100 places no unit: their packages carry the
  // slot count of the type with every slot absent. None of their sounds is played.
  for (const char* pack : {"em/em10.dat", "em/em12.dat"}) files.push_back({pack, CommonEnemyPack()});
  files.push_back({"em/em21.dat", enemy_test::PackBuilder(kEm21Slots).Build()});
  files.push_back({"em/em2a.dat", enemy_test::PackBuilder(kEm2aSlots).Build()});
  for (const char* set : {"em/em10.snd", "em/em12.snd", "em/em2a.snd", "em/em21.snd"})
    files.push_back({set, scenario_test::EmptyLinkFile()});
}

}  // namespace demo
