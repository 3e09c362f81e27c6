// The HUD of the core package: the screen tests' gauges (their frame, the dial and the player kind's
// mark, set 33) with the equipped weapon's part the game fills every frame: the rounds counter (a
// digit picture each for the hundreds, tens and units, 13 a blank), the mark shown for an empty gun
// and the place of the weapon's icon, which slot 37 holds (the handguns' icon, 49).
#include "demo_files.h"

#include <string>

#include "menu/menu_fixtures.h"
#include "menu/screen_data.h"

namespace demo {
namespace {

using Bytes = std::vector<uint8_t>;

// Elements of the gauges' set the weapon part reads, and the handguns' icon.
enum : uint8_t {
  kTens = 10, kUnits = 11, kHundreds = 23, kWeaponParent = 48, kHandgunIcon = 49, kEmptyMark = 63,
};
// Texture sets beside the screen tests' three.
enum : uint8_t { kDigitSet = 63, kIconSet = 64, kEmptySet = 65 };
enum : int { kDigitPictures = 14, kEmptyFrames = 5 };  // 13 the blank digit; a frame a language
constexpr uint32_t kInk = 0x80E8E8E8u, kGround = 0x00000000u;

// Pictures of 12 x 16: the digits 0 to 9, then blanks.
Bytes DigitPack() {
  std::vector<texpack::Picture> pictures;
  for (int d = 0; d < kDigitPictures; ++d) {
    std::vector<uint32_t> pixels(12 * 16, kGround);
    if (d < 10) menutest::DrawText(pixels, 12, 1, 1, 2, std::to_string(d), kInk);
    pictures.push_back({12, 16, 0, 0, texpack::Words(pixels), {}});
  }
  return texpack::Build(pictures);
}

// A handgun's side view on 32 x 16: the slide and barrel, and the grip under its back.
Bytes HandgunIcon() {
  std::vector<uint32_t> pixels(32 * 16, kGround);
  for (int y = 2; y < 7; ++y)
    for (int x = 2; x < 30; ++x) pixels[size_t(y) * 32 + size_t(x)] = kInk;
  for (int y = 7; y < 15; ++y)
    for (int x = 20; x < 27; ++x) pixels[size_t(y) * 32 + size_t(x)] = kInk;
  return texpack::Build({{32, 16, 0, 0, texpack::Words(pixels), {}}});
}

Bytes EmptyPack() {
  std::vector<texpack::Picture> pictures;
  for (int f = 0; f < kEmptyFrames; ++f) {
    std::vector<uint32_t> pixels(48 * 16, kGround);
    menutest::DrawText(pixels, 48, 1, 4, 1, "EMPTY", kInk);
    pictures.push_back({48, 16, 0, 0, texpack::Words(pixels), {}});
  }
  return texpack::Build(pictures);
}

// An element under the gauges' root (its link 1).
menutest::Rec Under(menutest::Rec r) {
  r.parent = 1;
  return r;
}

}  // namespace

std::vector<uint8_t> HudTextures() {
  std::vector<std::pair<uint8_t, Bytes>> sets = menutest::HudTextureSets();
  sets.push_back({kDigitSet, DigitPack()});
  sets.push_back({kIconSet, HandgunIcon()});
  sets.push_back({kEmptySet, EmptyPack()});
  return texpack::Block11(sets);
}

std::vector<uint8_t> HudLayout() {
  using menutest::Quad;
  // The screen tests' records end with the frame, which, registered last, is drawn first: the added
  // elements go before it, over it.
  std::vector<menutest::Rec> records = menutest::HudLayoutRecords();
  const menutest::Rec frame = records.back();
  records.pop_back();
  // Along the frame's lower edge: the icon's place at the left, the counter left of the kind's mark.
  records.push_back(Under(Quad(kHundreds, kDigitSet, -4, -30, 12, 16)));
  records.push_back(Under(Quad(kTens, kDigitSet, 10, -30, 12, 16)));
  records.push_back(Under(Quad(kUnits, kDigitSet, 24, -30, 12, 16)));
  records.push_back(Under(Quad(kEmptyMark, kEmptySet, 10, -30, 48, 16)));
  menutest::Rec place;
  place.element = kWeaponParent, place.link = kWeaponParent, place.kind = LAYOUT_KIND_GROUP;
  place.position[0] = -45, place.position[1] = -30;
  records.push_back(Under(place));
  records.push_back(frame);
  return menutest::LayoutBlock(2, records);
}

std::vector<uint8_t> HudWeaponIcons() { return menutest::LayoutBlock(2, {menutest::Quad(kHandgunIcon, kIconSet, 0, 0, 48, 24)}); }

}  // namespace demo
