// The item screen's data built by code, as the drawn visit test and the screens' benchmark use it:
// texture sets (registered as id 9), the panel set 21 of the two lists' icon rows and the background,
// the count label of panel sets 64 to 79, the menu's highlights (set 22), the labels' colours (set
// 20), the title bar and the description's place (set 30), the item names, "ss_item.dat" and the case
// data.
#pragma once

#include <cstdint>
#include <vector>

#include "menu/screen_data.h"

namespace menu_test {

using menutest::Bytes;
using menutest::Rec;

enum : uint8_t { ITEM_TEX_BACK = 1, ITEM_TEX_ICONS = 2, ITEM_TEX_TITLE = 3, ITEM_TEX_HIGHLIGHT = 4, ITEM_TEX_DIGITS = 5 };

inline Bytes ItemScreenTextures() {
  return texpack::Block11({
      {ITEM_TEX_BACK, menutest::SolidPack(8, 8, {0x80281408u})},
      {ITEM_TEX_ICONS, menutest::SolidPack(8, 8, {0x8020C0E0u, 0x80E0A020u, 0x8030E040u, 0x80E04080u}, 8)},
      {ITEM_TEX_TITLE, menutest::TextPicture(128, 16, "ITEMS", 2, 0x80F0F0F0u, 0x80503018u)},
      {ITEM_TEX_HIGHLIGHT, menutest::SolidPack(8, 8, {0x40F0F0F0u})},
      {ITEM_TEX_DIGITS, menutest::SolidPack(8, 8, {0x80FFFFFFu}, 14)},
  });
}

inline Rec HiddenElement(uint8_t element, float x, float y) {
  Rec r = menutest::Quad(element, 255, x, y, 0, 0);
  r.kind = LAYOUT_KIND_HIDDEN;
  return r;
}

// Panel set 21: the two lists' rows of eight icon slots (offsets -3 to +4 of the cursor, left to
// right) under their groups, and the background, registered last so that it draws under them.
inline Bytes ItemPanels() {
  std::vector<Rec> records;
  const uint8_t groups[2] = {0x40, 0x50};
  const float rows[2] = {70, -50};
  for (int list = 0; list < 2; ++list) {
    Rec group;
    group.element = groups[list], group.link = groups[list], group.kind = LAYOUT_KIND_GROUP;
    group.position[1] = rows[list];
    records.push_back(group);
    for (int k = 0; k < 8; ++k) {
      const auto element = static_cast<uint8_t>(groups[list] + 8 - k);
      Rec slot = menutest::Quad(element, ITEM_TEX_ICONS, -210.0f + 60.0f * static_cast<float>(k), 0, 48, 48);
      slot.parent = groups[list];
      records.push_back(slot);
    }
  }
  records.push_back(menutest::Quad(0x60, ITEM_TEX_BACK, 0, 0, 640, 480));
  return menutest::LayoutBlock(2, records);
}

// A count label (panel sets 64 to 79): its anchor and three digits over their backgrounds.
inline Bytes CountLabelLayout() {
  Rec anchor;
  anchor.element = 0, anchor.link = 1, anchor.kind = LAYOUT_KIND_GROUP;
  std::vector<Rec> records{anchor};
  for (uint8_t d = 1; d <= 3; ++d) {
    Rec digit = menutest::Quad(d, ITEM_TEX_DIGITS, 12.0f - 8.0f * d, -14, 8, 10);
    digit.link = static_cast<uint8_t>(1 + d), digit.parent = 1;
    Rec back = digit;
    back.element = static_cast<uint8_t>(d + 16), back.link = static_cast<uint8_t>(10 + d);
    records.push_back(digit);
    records.push_back(back);
  }
  return menutest::LayoutBlock(2, records);
}

// Screen set 22: the lists' highlights over the cursor's slot.
inline Bytes ItemMenu() {
  Rec first = menutest::Quad(1, ITEM_TEX_HIGHLIGHT, -30, 70, 56, 56);
  Rec second = menutest::Quad(2, ITEM_TEX_HIGHLIGHT, -30, -50, 56, 56);
  second.link = 2;
  return menutest::LayoutBlock(2, {first, second});
}

// Screen set 20: the count labels' two colours. Set 30: the title bar and the description's place.
inline Bytes LabelColours() {
  Rec colour = HiddenElement(253, 0, 0), second = HiddenElement(254, 0, 0);
  colour.colour[2] = 0;
  return menutest::LayoutBlock(2, {colour, second});
}
inline Bytes ItemTitle() {
  Rec bar = menutest::Quad(3, ITEM_TEX_TITLE, 0, 140, 256, 32);
  return menutest::LayoutBlock(2, {HiddenElement(1, -230, -130), bar});
}

inline Bytes ItemNames() {
  std::vector<std::vector<uint16_t>> names(89, menutest::Message({}));
  names[11] = menutest::Message(menutest::Text("BOLT KEY"));
  names[13] = menutest::Message(menutest::Text("RED KEY"));
  names[88] = menutest::Message(menutest::Text("GEM"));
  return menutest::LanguageBank(names);
}

// "ss_item.dat": 3 the screen's text, 4 its texture sets (id 9), 5 the menu, 6 the panels. The common
// data: 8 the count label, 12 set 20, 16 set 30, 17 the lights.
inline Bytes ItemData() {
  std::vector<Bytes> slots(8);
  slots[3] = menutest::LanguageBank({menutest::Message(menutest::Text("USE"))});
  slots[4] = ItemScreenTextures();
  slots[5] = ItemMenu();
  slots[6] = ItemPanels();
  return menutest::Package(slots);
}
inline Bytes CommonData() {
  std::vector<Bytes> slots(20);
  slots[8] = CountLabelLayout();
  slots[12] = LabelColours();
  slots[16] = ItemTitle();
  slots[17] = Bytes(16, 0);
  return menutest::Package(slots);
}

}  // namespace menu_test
