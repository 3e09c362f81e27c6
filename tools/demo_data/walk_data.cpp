// The walk's data set: the demo's screens, fonts, player, models, sounds and sub-screens (the kinds a
// room's frame reads whatever room it is), and the scenes, movies and packages the rooms name.
#include "walk_data.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include "effect/eff_blocks.h"
#include "em/em_packs.h"
#include "enemy/enemy_packs.h"
#include "movie/movie_clips.h"
#include "player/companion_packs.h"
#include "dwr/files/dwr_stream.h"
#include "room/endings_files.h"
#include "room/room_files.h"
#include "scenario/data_packs.h"
#include "scenario/scene_builders.h"
#include "weapon/weapon_packs.h"

namespace demo {

namespace {

// One small clip for every movie: a second of 64 by 48 pictures, made once.
const std::vector<uint8_t>& Clip() {
  static const std::vector<uint8_t> clip = [] {
    movie_test::ClipDef c;
    c.kind = movie_test::ClipDef::kMpeg1System;
    c.width = 64, c.height = 48;
    c.frames = 30;
    c.changeEvery = 10;
    return movie_test::MakeClip(c);
  }();
  return clip;
}

// A package's slots (absent ones empty), each running to the next slot's start or the package's end.
std::vector<std::vector<uint8_t>> PackSlots(const std::vector<uint8_t>& pack) {
  const uint32_t n = pack.size() >= 4 ? DwrLoadLE32(pack.data()) : 0;
  if (4 + 4 * static_cast<size_t>(n) > pack.size()) return {};
  std::vector<uint32_t> starts(n);
  for (uint32_t k = 0; k < n; ++k) starts[k] = DwrLoadLE32(pack.data() + 4 + 4 * k);
  std::vector<std::vector<uint8_t>> slots(n);
  for (uint32_t k = 0; k < n; ++k) {
    if (starts[k] == 0 || starts[k] >= pack.size()) continue;
    uint32_t end = static_cast<uint32_t>(pack.size());
    for (uint32_t s : starts)
      if (s > starts[k] && s < end) end = s;
    slots[k].assign(pack.begin() + starts[k], pack.begin() + end);
  }
  return slots;
}

// Where the player's and the weapons' packages hold their effect data.
constexpr uint32_t kPlayerEffectSlot = 25, kWeaponEffectSlot = 3;

File* Find(Files& files, const std::string& path) {
  for (File& f : files)
    if (f.path == path) return &f;
  return nullptr;
}

}  // namespace

Files WalkSharedFiles() {
  Files files;
  AddScreens(files);
  AddFonts(files);
  AddPlayer(files);
  AddModels(files);
  AddSounds(files);
  AddSubScreens(files);
  if (File* core = Find(files, "etc/core.dat")) {
    std::vector<std::vector<uint8_t>> slots = PackSlots(core->bytes);
    if (slots.size() < 9) slots.resize(9);
    slots[7] = room_test::ChainModel(2);
    slots[8] = worldtest::TexturePack();
    core->bytes = scenario_test::DataPack(slots);
  }
  if (const File* caseData = Find(files, "SS/eng/ss_pzzl.dat")) files.push_back({"SS/eng/omk_pzzl.dat", caseData->bytes});
  for (int stage = 0; stage <= 6; ++stage) {
    char name[16];
    std::snprintf(name, sizeof name, "op/op%02d.dat", stage);
    files.push_back({name, scenario_test::DataPack(std::vector<std::vector<uint8_t>>(32))});
  }
  for (int weapon = 0; weapon <= 55; ++weapon) {
    char name[32];
    std::snprintf(name, sizeof name, "SS/cmn/ss_wep%02d.dat", weapon);
    files.push_back({name, scenario_test::DataPack(std::vector<std::vector<uint8_t>>(16))});
  }
  for (int chapter = 0; chapter < 24; ++chapter) {
    char name[32];
    std::snprintf(name, sizeof name, "SS/eng/chap%02d.dat", chapter);
    files.push_back({name, endings_test::ScreenPack()});
    std::snprintf(name, sizeof name, "SS/eng/ysa_c%02d.dat", chapter);
    files.push_back({name, endings_test::ScreenPack()});
  }
  files.push_back({"SS/eng/id400.dat", endings_test::ScreenPack()});
  files.push_back({"SS/eng/ysa_sub.dat", scenario_test::DataPack(std::vector<std::vector<uint8_t>>(6))});
  // The title's bonus and side-story screens (their layouts and textures absent).
  for (const char* name : {"SS/eng/omk_t0.dat", "SS/eng/omk_t1.dat", "SS/eng/ysa_ttl.dat"})
    files.push_back({name, scenario_test::DataPack(std::vector<std::vector<uint8_t>>(8))});
  return files;
}

void AddWalkCall(Files& files, const std::string& code) {
  files.push_back({"SS/cmn/ss_oc" + code + ".dat", scenario_test::DataPack(std::vector<std::vector<uint8_t>>(4))});
}

void AddWalkScene(Files& files, const std::string& file, const std::string& header, uint32_t frames, int promptCut) {
  const std::string path = "event/evd/" + file + ".evd";
  const std::string named = header.empty() ? path : "event/evd/" + header + ".evd";
  std::vector<scene_test::EvtCmd> cuts = {scene_test::Cut(0, frames)};
  if (promptCut >= 0) {
    cuts.clear();
    for (int16_t k = 0; k <= promptCut + 1; ++k) cuts.push_back(scene_test::Cut(k, k == promptCut ? 90 : 4));
  }
  files.push_back({path, scene_test::EventFile(named, cuts)});
  files.push_back({"movie/" + file + ".mpg", Clip()});
}

void AddWalkMovie(Files& files, const std::string& sfd) {
  const size_t dot = sfd.rfind('.');
  files.push_back({sfd.substr(0, dot) + ".mpg", Clip()});
}

namespace {

// The package with a real effect block (empty) where its tests' builder holds a stand-in of 16 bytes
// of 1, 2 or 3 (their effect data: the type's own and the family's banks 209 and 208, which their tests
// never register).
std::vector<uint8_t> WithEffects(enemy_test::PackBuilder p) {
  for (uint32_t n = 0; n < p.Slots(); ++n)
    for (uint8_t fill : {1, 2, 3})
      if (p.At(n) == std::vector<uint8_t>(16, fill)) p.Slot(n, efftest::EffBlock({}));
  return p.Build();
}

// An enemy type's package by its id (0x21 to 0x4F); the common family's for the rest.
enemy_test::PackBuilder EnemyPack(int id) {
  using namespace em_test;
  switch (id) {
    case 0x21: return TypePack(Em21Layout());
    case 0x22: return TypePack(Em22Layout());
    case 0x23: return TypePack(Em23Layout());
    case 0x24: return TypePack(Em24Layout());
    case 0x25: return TypePack(Em25Layout());
    case 0x26: return TypePack(Em26Layout());
    case 0x27: return TypePack(Em27Layout());
    case 0x28: return TypePack(Em28Layout());
    case 0x29: return Em29Pack();
    case 0x2a: return Em2aPack();
    case 0x2b: return Em2bPack();
    case 0x2c: return Em2cPack();
    case 0x2d: return Em2dPack();
    case 0x2e: return TypePack(Em2eLayout());
    case 0x2f: return Em2fPack();
    case 0x30: return Em30Pack();
    case 0x31: return Em31Pack();
    case 0x32: return Em32Pack();
    case 0x34: return Em34Pack();
    case 0x35: return Em35Pack();
    case 0x36: return Em36Pack();
    case 0x38: return Em38Pack();
    case 0x39: return Em39Pack();
    case 0x3a: return Em3aPack();
    case 0x3b: return Em3bPack();
    case 0x3c: return Em3cPack();
    case 0x3d: return TypePack(Em3dLayout());
    case 0x3e: {
      // The range target: a model and textures for each of its kinds, its effect data.
      const std::vector<uint32_t> models{6, 8, 10, 12, 14, 16, 18, 20}, textures{7, 9, 11, 13, 15, 17, 19, 21};
      return TypePack({4, 5, -1, {}, {}, models, textures}).Slot(3, efftest::EffBlock(efftest::Block{}));
    }
    case 0x3f: return Em3fPack();
    case 0x4e: return Em4ePack();
    default: break;
  }
  if (id >= 0x40 && id <= 0x4f) return Em4xPack(static_cast<uint8_t>(id), 0);
  return enemy_test::CommonPack();
}

// The partner's package with an empty effect block in its effect slot (19), which the companions'
// builder fills with a motion.
std::vector<uint8_t> PartnerPackage() {
  std::vector<std::vector<uint8_t>> slots = PackSlots(pltest::CompanionPackage(pltest::PartnerDef()));
  slots[19] = efftest::EffBlock({});
  return pltest::Package(slots);
}

// A player kind's package with the weapon objects' slots and an empty effect block in its effect slot.
std::vector<uint8_t> PlayerPackage(uint8_t kind) {
  std::vector<std::vector<uint8_t>> slots = PackSlots(weptest::PlayerPackageForWeapons(kind));
  slots[kPlayerEffectSlot] = efftest::EffBlock({});
  return pltest::Package(slots);
}

// A companion's or player kind's package by its kind (the "pl" number).
std::vector<uint8_t> KindPackage(int kind) {
  switch (kind) {
    case 0x11: case 0x10: case 0x15: case 0x18: return PartnerPackage();
    case 0x14: return pltest::CompanionPackage(pltest::ArmedAllyDef());
    case 0x0b: case 0x0c: case 0x16: return PlayerPackage(2);
    default: return PlayerPackage(0);
  }
}

}  // namespace

void AddWalkCharacter(Files& files, const std::string& name) {
  const std::string stem = name.substr(name.rfind('/') + 1);
  std::vector<uint8_t> package;
  if (stem.rfind("wep", 0) == 0)
    package = weptest::WeaponPackageOf({5}, {4}, {}, kWeaponEffectSlot);
  else if (stem.rfind("pl", 0) == 0)
    package = KindPackage(static_cast<int>(std::strtol(stem.c_str() + 2, nullptr, 16)));
  else if (stem.rfind("ema", 0) == 0)
    package = WithEffects(enemy_test::CommonPack());
  else
    package = WithEffects(EnemyPack(static_cast<int>(std::strtol(stem.c_str() + 2, nullptr, 16))));
  files.push_back({name + ".dat", package});
  files.push_back({name + ".snd", scenario_test::EmptyLinkFile()});
}

std::vector<uint8_t> WalkEffectsFilled(const std::vector<uint8_t>& pack) {
  const std::vector<std::vector<uint8_t>> slots = PackSlots(pack);
  enemy_test::PackBuilder p(static_cast<uint32_t>(slots.size()));
  for (uint32_t n = 0; n < slots.size(); ++n) p.Slot(n, slots[n]);
  return WithEffects(p);
}

}  // namespace demo
