/*
 * Turns an id, a sub-type and a placement number into one row of package entries and writes that
 * row onto a unit. Em4xChoose works on numbers alone: it finds the module, takes the sub-type's
 * set and fills both tables. Em4xSetup then splits the style word into the unit's fields, clears
 * entries the package lacks and binds the first three body slots from what is left. Registration
 * hands the same prolog to every module and installs one setup, so the unit's id alone decides the
 * row.
 */
#include "prog/em/em4x_variants.h"

#include <cstdio>
#include <initializer_list>

#include "prog/em/em_frame.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/variants/em_variants.h"
#include "prog/runtime/reader/read.h"

namespace {

// The shapes of the modules' rows.
enum class Shape : uint8_t { Em40, Em41, Em42, Em43, Em44, E };
// The voice set chosen by the placement number: 0 for an odd one, 2 for an even one.
enum : uint8_t { kVoiceByNumber = 0xFF };

struct Module {
  uint8_t id;
  const char* file;
  Shape shape;
};
// Ids jump from 0x4d to 0x4f, so a row is found by searching for its id and not by indexing with
// it.
const Module kModules[EM4X_MODULES] = {
    {0x40, "rel\\em40.rel", Shape::Em40}, {0x41, "rel\\em41.rel", Shape::Em41}, {0x42, "rel\\em42.rel", Shape::Em42},
    {0x43, "rel\\em43.rel", Shape::Em43}, {0x44, "rel\\em44.rel", Shape::Em44}, {0x45, "rel\\em45.rel", Shape::E},
    {0x46, "rel\\em46.rel", Shape::E},    {0x47, "rel\\em47.rel", Shape::E},    {0x48, "rel\\em48.rel", Shape::E},
    {0x49, "rel\\em49.rel", Shape::E},    {0x4a, "rel\\em4a.rel", Shape::E},    {0x4b, "rel\\em4b.rel", Shape::E},
    {0x4c, "rel\\em4c.rel", Shape::E},    {0x4d, "rel\\em4d.rel", Shape::E},    {0x4f, "rel\\em4f.rel", Shape::E},
};

const Module* ModuleOf(uint8_t id) {
  for (const Module& m : kModules)
    if (m.id == id) return &m;
  return nullptr;
}

// One sub-type's set of a row: the body base (0: the set names its slots itself), the word and the
// voice set.
struct Set {
  uint8_t subType;
  uint16_t base;
  uint32_t word;
  uint8_t voice;
};
// The sets of each shape; the last is the default.
const Set kEm40[] = {{1, 471, 3, 1}, {3, 475, 5, 2}, {4, 479, 6, 3}, {7, 0, 0x20008, kVoiceByNumber},
                     {8, 0, 0x20009, 3}, {9, 0, 0x2000A, kVoiceByNumber}, {0, 443, 0, 0}};
// The rows with a base differ from em40's in the upper half of the word. For the default, 0x40014
// splits into hand family 4, head choice 0 and body index 0x14 % 22 = 20.
const Set kEm41[] = {{1, 471, 0x40003, 1}, {3, 475, 0x40005, 2}, {4, 479, 0x40006, 3}, {7, 0, 0x20008, kVoiceByNumber},
                     {8, 0, 0x20009, 3}, {9, 0, 0x2000A, kVoiceByNumber}, {0, 443, 0x40014, 0}};
// The 0 in the last row is not a match: any sub-type but 3, 11 and 12 ends there, 1 included.
const Set kEm42[] = {{3, 475, 5, 2}, {11, 456, 1, 0}, {12, 460, 2, 3}, {0, 471, 3, 1}};
const Set kEm44[] = {{4, 479, 6, 3}, {11, 456, 1, 1}, {26, 471, 21, 2}, {0, 443, 0, 0}};
const Set kShapeE[] = {{1, 471, 3, 1}, {3, 475, 5, 2}, {11, 456, 1, 1}, {12, 460, 2, 3}, {0, 443, 0, 0}};

// The last row is returned without being compared, so a sub-type of 0 comes back with listed false
// even though that row holds a 0. Callers use the flag to tell a real match from the default.
template <size_t N>
const Set& SetOf(const Set (&sets)[N], uint8_t subType, bool* listed) {
  for (size_t i = 0; i + 1 < N; ++i)
    if (sets[i].subType == subType) return *listed = true, sets[i];
  *listed = false;
  return sets[N - 1];
}

void Fill(uint16_t* table, uint32_t first, std::initializer_list<uint16_t> entries) {
  for (uint16_t e : entries) table[first++] = e;
}
// Both ends are included: Run(table, 6, 14, 447) writes 447 to 455 into nine slots. There is no
// bounds check, so last must stay below the table's size.
void Run(uint16_t* table, uint32_t first, uint32_t last, uint16_t entry) {
  for (uint32_t s = first; s <= last; ++s) table[s] = static_cast<uint16_t>(entry + (s - first));
}

// Slots 0 to 5 = b+1, b, b+2, b+3, b+3, b+1, then slots 6 to 15 = 447 to 455 with 455 twice.
void Base(Em4xChoice& c, uint16_t b) {
  // With b = 443 the six slots become 444, 443, 445, 446, 446, 444.
  Fill(c.body, 0, {static_cast<uint16_t>(b + 1), b, static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3),
                   static_cast<uint16_t>(b + 3), static_cast<uint16_t>(b + 1)});
  Run(c.body, 6, 14, 447);
  c.body[15] = 455;
}

// Sub-types 7, 8 and 9 of em40 and em41.
void Armed(Em4xChoice& c, uint8_t subType) {
  // The default branch serves sub-type 9, since Em4xChoose calls this for 7 to 9 only.
  switch (subType) {
    case 7: Fill(c.body, 0, {508, 507, 509, 510, 511, 512}); break;
    case 8: Fill(c.body, 0, {537, 507, 538, 510, 511, 539}); break;
    default: Fill(c.body, 0, {541, 540, 542, 510, 511, 512}); break;
  }
  Fill(c.body, 6, {515, 516, 517, 518, 518, 519, 520, 521, 522, 523});
  Fill(c.body, 26, {513, 514});
  // Entries 524 to 536 end exactly on slot 40, the table's last; slots 16 to 25 stay 0.
  Run(c.body, 28, 40, 524);
}

void ActionEm40(Em4xChoice& c) {
  Fill(c.action, 24, {629, 630});
  Run(c.action, 28, 35, 621);
}
// Shapes C and D: D fills slots 0 to 13 and takes entry 261 at slot 26, C fills 0, 1 and 11 to 13 and
// takes 259.
void ActionCD(Em4xChoice& c, bool d) {
  if (d) {
    Run(c.action, 0, 13, 595);
  } else {
    Fill(c.action, 0, {595, 596});
    Run(c.action, 11, 13, 606);
  }
  Run(c.action, 17, 25, 612);
  Fill(c.action, 26, {static_cast<uint16_t>(d ? 261 : 259), 260});
  Fill(c.action, 30, {623, 624});
  Fill(c.action, 36, {469, 470});
}

void FromSet(Em4xChoice& c, const Set& s, uint16_t placementNumber) {
  // A base of 0 leaves the body table empty; those rows are the sub-types 7 to 9, which Armed
  // fills afterwards.
  if (s.base) Base(c, s.base);
  c.styleWord = s.word;
  // Placement 5 gives voice set 0 and placement 4 gives 2.
  c.voiceSet = s.voice == kVoiceByNumber ? static_cast<uint8_t>((placementNumber & 1) ? 0 : 2) : s.voice;
}

// The entries 21 to 25 that the sets of sub-types 11 and 12 add (shape E and em42).
void Extra1112(Em4xChoice& c, uint8_t subType) {
  // Sub-type 11 puts 464 to 468 in slots 21 to 25; sub-type 12 has the same entries in slots 23 to
  // 25 and leaves 21 and 22 null.
  if (subType == 11) Run(c.body, 21, 25, 464);
  if (subType == 12) Run(c.body, 23, 25, 466);
}

void ReportNull(EmCommon* u, uint32_t slot, const char* table, uint16_t entry) {
  char text[112];
  std::snprintf(text, sizeof text, "slot %u (slot %u of the %s table) is absent: the slot stays null", entry, slot,
                table);
  ReadErrorPrint("enemy", EmPackFileName(u), text);
}

// Every listed slot checked against the package: an absent entry leaves the slot null (one line).
void Check(EmCommon* u, uint16_t* table, uint32_t slots, const char* name) {
  for (uint32_t s = 0; s < slots; ++s) {
    // A 0 means the row leaves the slot null on purpose, so it is skipped without a line.
    if (!table[s] || EmPackSlot(u, table[s])) continue;
    ReportNull(u, s, name, table[s]);
    table[s] = 0;
  }
}

}  // namespace

// The row is built in a local and copied at the end, so a false return leaves *out untouched.
bool Em4xChoose(uint8_t id, uint8_t subType, uint16_t placementNumber, Em4xChoice* out) {
  const Module* m = ModuleOf(id);
  if (!m || !out) return false;
  Em4xChoice c;
  bool listed = false;
  switch (m->shape) {
    case Shape::Em40:
    case Shape::Em41: {
      const Set& s = SetOf(m->shape == Shape::Em40 ? kEm40 : kEm41, subType, &listed);
      c.subType = listed ? subType : 0;
      FromSet(c, s, placementNumber);
      // Testing listed as well keeps a default row from being armed.
      const bool armed = listed && subType >= 7 && subType <= 9;
      if (armed) Armed(c, subType);
      c.behaviour = m->shape == Shape::Em41 || armed ? 1 : 0;
      ActionEm40(c);
      break;
    }
    case Shape::Em42: {
      FromSet(c, SetOf(kEm42, subType, &listed), placementNumber);
      c.subType = subType;  // em42 keeps the sub-type it was placed with
      if (listed) Extra1112(c, subType);
      ActionCD(c, false);
      break;
    }
    case Shape::Em43:
      // This shape ignores the sub-type and the placement number; its action table and voice set
      // stay 0.
      Fill(c.body, 0, {559, 558, 560, 562, 562, 561, 563, 564, 565, 566, 566, 567, 568, 569, 570, 571});
      c.styleWord = 0x30010;
      c.behaviour = 2;
      c.subType = 14;
      break;
    case Shape::Em44: {
      FromSet(c, SetOf(kEm44, subType, &listed), placementNumber);
      c.subType = listed ? subType : 0;
      // This runs after subType is settled: 4 takes entry 484, the others 485.
      Fill(c.body, 21, {483, static_cast<uint16_t>(c.subType == 4 ? 484 : 485), 466, 467, 468});
      ActionCD(c, true);
      break;
    }
    case Shape::E: {
      FromSet(c, SetOf(kShapeE, subType, &listed), placementNumber);
      c.subType = listed ? subType : 0;
      if (listed) Extra1112(c, subType);
      ActionCD(c, false);
      break;
    }
  }
  *out = c;
  return true;
}

const char* Em4xModuleFile(uint8_t id) {
  const Module* m = ModuleOf(id);
  return m ? m->file : nullptr;
}

// An id of no member returns the unit unchanged. Otherwise the variant is overwritten, so the
// placed sub-type has to be read by Em4xChoose first.
EmCommon* Em4xSetup(EmCommon* u) {
  Em4xChoice c;
  if (!Em4xChoose(u->id, u->variant, u->setNumber, &c)) return u;
  u->variant = c.subType;
  u->bodyIndex = static_cast<uint8_t>((c.styleWord & 0xFF) % 22);
  u->headChoice = static_cast<uint8_t>((c.styleWord >> 8) & 0xFF);
  u->handFamily = static_cast<uint8_t>(c.styleWord >> 16);
  u->motionSet = c.voiceSet;
  u->familyStyle = c.behaviour;
  EmCommonSetSoundSet(u, c.voiceSet);
  // Both checks come before the binds below, which read a cleared entry as an empty block or no
  // group.
  Check(u, c.body, EM4X_BODY_SLOTS, "body");
  Check(u, c.action, EM4X_ACTION_SLOTS, "action");
  EmVariantBindResources(u);
  u->resources[EM_RES_BODY_TEXTURE] = c.body[0] ? EmPackSlot(u, c.body[0]) : EmBlock{};
  u->resources[EM_RES_BODY] = c.body[1] ? EmPackSlot(u, c.body[1]) : EmBlock{};
  if (c.body[2]) EmVariantBindGroup(u, c.body[2]);
  return u;
}

void Em4xRegister() {
  for (const Module& m : kModules) EmTypeModuleRegister(m.file, EmVariantProlog);
  EmVariantLateSetupSet(Em4xSetup);
}

// The variable exists for its initialiser, which hands over Em4xRegister during static
// initialisation.
[[maybe_unused]] static const bool g_em4xAdded = EmTypeModuleAdd(Em4xRegister);
