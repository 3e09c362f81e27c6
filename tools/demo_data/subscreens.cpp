// The sub-screens' files: the common screen data (the case screen's texts and count labels, the place
// of its item names and its cursor's colours) and the case data of the language folder (the pieces of the items a new game holds and of
// r100's item, and their names), the communicator's screen data, stage 1's operator package
// and the conversation of call 101 that r100 rings, the map screen's data and stage 1's map objects,
// and the item screen's figure of the weapon a new game holds; the slots not named are empty, so the
// screens open on them and show nothing of their own there. And the pickup dialogue's model of r100's
// item and its texture pack.
#include "demo_files.h"
#include "digits.h"

#include <cstdio>
#include <string>

#include "menu/menu_fixtures.h"
#include "menu/screen_data.h"
#include "prog/menu/subscreen/ss_pzzl_view.h"
#include "scenario/data_packs.h"
#include "world/world_fixtures.h"

namespace demo {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes EmptyPack(size_t slots) { return scenario_test::DataPack(std::vector<Bytes>(slots)); }

// The screens' common texts (common slot 4): the case screen's question before loose items are left
// behind and its notices of refused uses, combinations and weapon changes (the case takes them as bank
// 1), and the file screen's row of call records and its categories' captions (bank 0 there, as for the
// communicator and the shop).
Bytes CommonTexts() {
  using namespace menutest;
  std::vector<std::vector<uint16_t>> messages(65, Message({}));
  messages[2] = Message(Text("Call records"));
  messages[3] = Message(Text("Files"));
  messages[4] = Message(Text("Letters"));
  messages[5] = Message(Text("Notes"));
  messages[64] = Message(Text("Other papers"));
  messages[0] = Message(Question("Leave the items outside the case?"));
  for (int n : {33, 34, 35, 36}) messages[size_t(n)] = Message(Statement("These cannot be combined."));
  messages[37] = Message(Statement("The partner cannot take it now."));
  messages[38] = Message(Statement("There is no one to give it to."));
  messages[39] = Message(Statement("The weapon cannot be changed now."));
  messages[57] = Message(Statement("Some items lie outside the case."));
  messages[58] = Message(Statement("This item cannot be left behind."));
  return LanguageBank(messages);
}

// Common slot 15, set 30: element 1 places the item-name caption, under the case.
Bytes CaptionLayout() {
  menutest::Rec caption = menutest::Quad(1, 255, 0, -150, 0, 0);
  return menutest::LayoutBlock(2, {caption});
}

// Common slot 16, set 4: the colours the case screen lights the piece under its cursor with (element
// 32), and the pieces of a combination (33 the one under the cursor, 34 the first); colours alone, no
// size, not drawn themselves.
Bytes HighlightLayout() {
  std::vector<menutest::Rec> records;
  const struct {
    uint8_t element, r, g, b;
  } kColours[] = {{32, 255, 220, 120}, {33, 120, 220, 255}, {34, 255, 140, 80}};
  for (const auto& c : kColours) {
    menutest::Rec rec = menutest::Quad(c.element, 255, 0, 0, 0, 0);
    rec.colour[0] = c.r, rec.colour[1] = c.g, rec.colour[2] = c.b, rec.colour[3] = 110;
    records.push_back(rec);
  }
  return menutest::LayoutBlock(2, records);
}

// The count labels beside the pieces: common slot 5, the screens' texture pack (owner 8), holds the
// digits (set 90: pictures 0 to 9, 13 a dash, the others blank) and their ground (91); slot 7 is the
// block each of the 62 count sets is loaded from (its root, element 0, placed at the piece's corner;
// the units, tens and hundreds, elements 1 to 3, over their grounds, 17 to 19); slot 11, set 20,
// gives the digits their colour (element 253, and 254 the second one), a colour alone.
enum : uint8_t { COUNT_TEX_DIGITS = 90, COUNT_TEX_GROUND = 91 };

Bytes CommonTextures() {
  return texpack::Block11({{COUNT_TEX_DIGITS, DigitPictures(14, 0x80FFFFFFu, true)},
                           {COUNT_TEX_GROUND, menutest::SolidPack(8, 8, {0x60000000u})}});
}

Bytes CountLayout() {
  using namespace menutest;
  Rec root;
  root.element = 0, root.link = 1, root.kind = LAYOUT_KIND_GROUP;
  std::vector<Rec> records = {root};
  for (int k = 3; k >= 1; --k) {
    Rec digit = Quad(static_cast<uint8_t>(k), COUNT_TEX_DIGITS, 12.0f * static_cast<float>(-k), -8, 12, 16);
    digit.textureFlags = LAYOUT_TEX_HOLD_FIRST;
    records.push_back(digit);
  }
  for (int k = 3; k >= 1; --k)
    records.push_back(Quad(static_cast<uint8_t>(k + 16), COUNT_TEX_GROUND, 12.0f * static_cast<float>(-k), -8, 12, 16));
  for (size_t i = 1; i < records.size(); ++i) records[i].link = static_cast<uint8_t>(i + 1), records[i].parent = 1;
  return LayoutBlock(2, records);
}

Bytes CountColours() {
  menutest::Rec first = menutest::Quad(253, 255, 0, 0, 0, 0), second = menutest::Quad(254, 255, 0, 0, 0, 0);
  second.colour[2] = 120;
  return menutest::LayoutBlock(2, {first, second});
}

// Common slot 8, set 1: the case's place (element 254, its path) and its lid (253, its turn), which
// the case screen plays forwards as the case opens and backwards as it closes, waiting for their ends
// before it gives way to another page: ten frames of a path and a turn that stay where they are.
Bytes CaseOpeningLayout() {
  menutest::Rec place = menutest::Quad(254, 255, 0, 0, 0, 0);
  place.pathTime = {{0, 0}, {10, 1}};
  place.curve = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  menutest::Rec lid = menutest::Quad(253, 255, 0, 0, 0, 0);
  lid.rotationTrack = {{0, 0}, {10, 0}};
  return menutest::LayoutBlock(2, {place, lid});
}

// "SS/eng/ss_cmmn.dat" (20 slots).
Bytes CommonData() {
  std::vector<Bytes> slots(20);
  slots[4] = CommonTexts();
  slots[5] = CommonTextures();
  slots[7] = CountLayout();
  slots[8] = CaseOpeningLayout();
  slots[11] = CountColours();
  slots[15] = CaptionLayout();
  slots[16] = HighlightLayout();
  return scenario_test::DataPack(slots);
}

}  // namespace

const std::vector<CasePieceItem>& CasePieceItems() {
  static const std::vector<CasePieceItem> kItems = {
      {35, "Handgun"}, {4, "Handgun rounds"}, {5, "First-aid spray"}, {kR100ItemId, "Healing herb"}};
  return kItems;
}

enum : uint16_t { kMesCodeReturn = 14 };

// A name ends with a return (code 14), so that a message that calls it (the pickup's question) goes on
// after it; a name opened as its own text stops there.
Bytes ItemNameBank() {
  std::vector<CasePieceItem> named = CasePieceItems();
  named.push_back({172, "First note"});
  named.push_back({173, "Second note"});
  std::vector<std::vector<uint16_t>> names;
  for (const CasePieceItem& item : named) {
    if (item.id >= names.size()) names.resize(item.id + 1u, menutest::Message({}));
    names[item.id] = menutest::Message(menutest::Cat(menutest::Text(item.name), {kMesCodeReturn}));
  }
  return menutest::LanguageBank(names);
}

namespace {

// "SS/eng/ss_pzzl.dat": every piece's model data (slot 2g + 3 of its shape group) and texture block
// (2t + 4) and the item names (slot 403, message n the name of item n, `ItemNameBank`); the case has no model (its
// grid's lines show it).
Bytes CaseData() {
  std::vector<Bytes> slots(CASE_SLOT_PANEL + 1);
  for (const CasePieceItem& item : CasePieceItems()) {
    const CaseShapeSlots at = CaseShapeSlotsOf(item.id);
    slots[at.model] = worldtest::ModelBin({{255, 0, 0, 0}});
    slots[at.texture] = worldtest::TexturePack();
  }
  slots[CASE_SLOT_NAMES] = ItemNameBank();
  return scenario_test::DataPack(slots);
}

}  // namespace

void AddSubScreens(Files& files) {
  files.push_back({"SS/eng/ss_cmmn.dat", CommonData()});
  files.push_back({"SS/eng/ss_pzzl.dat", CaseData()});
  files.push_back({"SS/eng/ss_term.dat", EmptyPack(16)});
  // The pause menu's other pages: the item page, the files (their transcripts in slots 9 to 32) and the
  // caps.
  files.push_back({"SS/eng/ss_item.dat", EmptyPack(16)});
  files.push_back({"SS/eng/ss_file.dat", EmptyPack(33)});
  files.push_back({"SS/eng/ss_cap.dat", EmptyPack(8)});
  files.push_back({"op/op01.dat", EmptyPack(32)});
  files.push_back({"SS/cmn/ss_oc101.dat", EmptyPack(4)});
  files.push_back({"SS/eng/ss_map.dat", EmptyPack(32)});
  files.push_back({"SS/cmn/map_obj1.dat", EmptyPack(32)});
  files.push_back({"SS/cmn/ss_wep02.dat", EmptyPack(16)});
  char model[32], texture[32];
  std::snprintf(model, sizeof model, "SS/cmn/itm%02x.bin", unsigned{kR100ItemId});
  std::snprintf(texture, sizeof texture, "SS/cmn/itm%02x.tpl", unsigned{kR100ItemId});
  files.push_back({model, worldtest::ModelBin({{255, 0, 0, 0}})});
  files.push_back({texture, worldtest::TexturePack()});
}

}  // namespace demo
