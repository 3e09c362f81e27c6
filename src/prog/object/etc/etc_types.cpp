/*
 * Holds a table, built at compile time, that says how to set up an object of each placement type,
 * and reads the fields of one placement record. Small constexpr helpers take a row by value,
 * change a few fields and return it, so that they nest into one expression per type. The table has
 * no type column: a row's place in it is its type. A caller would read the type with
 * EtsRecordType, pass it to EtcTypeRowGet, which gives null for a number past the table, and take
 * instance, rotation and position from the same record.
 */
#include "prog/object/etc/etc_types.h"

#include "prog/runtime/draw/room_block.h"

namespace {

constexpr int16_t kOwn = -1;

// The base of the rows. Only cls, variant, textureSlot and draw are set here; the other fields
// keep the defaults of EtcTypeRow, so null names and a zero bank mean that the values are derived
// from the type.
constexpr EtcTypeRow Row(EtcClass cls, int variant, int16_t textureSlot, uint8_t draw) {
  EtcTypeRow r{cls};
  r.variant = static_cast<uint8_t>(variant);
  r.textureSlot = textureSlot;
  r.draw = draw;
  return r;
}
// A panel's number is its variant, not its type: Panel(11) stands at type 80.
constexpr EtcTypeRow Panel(int panel) { return Row(ETC_VAULT_PANEL, panel, kOwn, ETC_DRAW_INSTANCE); }
constexpr EtcTypeRow Inst(EtcClass cls, int variant, int16_t textureSlot = kOwn) {
  return Row(cls, variant, textureSlot, ETC_DRAW_INSTANCE);
}
constexpr EtcTypeRow Attach(EtcClass cls, int variant, int16_t textureSlot = kOwn) {
  return Row(cls, variant, textureSlot, ETC_DRAW_ATTACH);
}
// A door that registers "obm2b.eff" as bank 205 too.
constexpr EtcTypeRow Door(int variant, int16_t textureSlot = kOwn) {
  // Starts from Attach, so a door's draw is ETC_DRAW_ATTACH where Inst would give
  // ETC_DRAW_INSTANCE.
  EtcTypeRow r = Attach(ETC_DOOR, variant, textureSlot);
  r.doorEffectName = kEtcDoorEffect;
  // Bank 205 is above the highest bank a type can own, 88 + 105 = 193, so it cannot collide with
  // one of those.
  r.doorEffectBank = ETC_DOOR_EFFECT_BANK;
  return r;
}
// Adds its bit with |=, so extras set by an inner helper survive. In the table the doors of
// variants 0 and 4 all go through here, and no other variant does.
constexpr EtcTypeRow Parts(EtcTypeRow r) {
  r.extras |= ETC_EXTRA_DOOR_PARTS;
  return r;
}
// Replaces the type's own effect data. The bank must fit a byte and must not be 0, which stands
// for 88 + type.
constexpr EtcTypeRow Effect(EtcTypeRow r, const char* name, int bank) {
  r.effectName = name;
  r.effectBank = static_cast<uint8_t>(bank);
  return r;
}
constexpr EtcTypeRow Drawn(EtcTypeRow r, const char* name) {
  r.drawName = name;
  return r;
}
// Lets a type borrow another type's model and texture data. Row 25 (hex 19) takes those of type 20
// (hex 14), while its effect data still follow from its own number.
constexpr EtcTypeRow Named(EtcTypeRow r, const char* model, const char* texture) {
  r.modelName = model;
  r.textureName = texture;
  return r;
}
// Keeps the row's first model and adds another, with its drawing model; the extras bit marks that
// the two pointers are set.
constexpr EtcTypeRow Second(EtcTypeRow r, const char* model, const char* draw) {
  r.extras |= ETC_EXTRA_SECOND_MODEL;
  r.secondModel = model;
  r.secondDraw = draw;
  return r;
}
// The only helper that fills steps and subKind. Device(6, 0) gives type 6 six steps and sub-kind
// 0.
constexpr EtcTypeRow Device(int steps, int subKind) {
  EtcTypeRow r = Inst(ETC_DEVICE, 0);
  r.extras = ETC_EXTRA_DEVICE;
  r.steps = static_cast<uint8_t>(steps);
  r.subKind = static_cast<uint8_t>(subKind);
  return r;
}
// Built from Attach and not from Door, because its second effect data are "obm4c.eff" under bank
// 207 in place of the shared pair.
constexpr EtcTypeRow DoorWithBar() {
  EtcTypeRow r = Attach(ETC_DOOR, 3);
  r.extras = ETC_EXTRA_DOOR_BAR;
  r.doorEffectName = "obm4c.eff";
  r.doorEffectBank = 207;
  return r;
}
constexpr EtcTypeRow Lever() {
  EtcTypeRow r = Attach(ETC_LEVER, 0);
  r.extras = ETC_EXTRA_NO_EFFECT;
  return r;
}
constexpr EtcTypeRow Em61() {
  EtcTypeRow r = Inst(ETC_EM61, 0, 93);
  r.extras = ETC_EXTRA_MOTION;
  return r;
}
// Takes the same effect data and bank as the gates of types 27 and 38, but has ETC_DRAW_NONE.
// Effect leaves draw alone, so the order of the two steps does not matter.
constexpr EtcTypeRow Gate40() {
  EtcTypeRow r = Effect(Inst(ETC_GATE, 3), "et0f.eff", 103);
  r.draw = ETC_DRAW_NONE;
  return r;
}
// "et0d.eff" is the own effect data of type 13 (hex 0d). The bank passed is mostly the type's own,
// as 88 + 42 = 130 for type 42; types 104 and 105 pass 101, which is type 13's own bank, 88 + 13.
constexpr EtcTypeRow Door0d(int variant, int bank) { return Effect(Door(variant), "et0d.eff", bank); }

// The order is the data: inserting or removing a row shifts the type of each row after it, so new
// types belong at the end, together with ETC_TYPES. The number behind a row must match its index.
// The rows with "et0f.eff" and 103 share the bank of type 15, and row 30 shares that of type 17.
// The names given through Drawn differ from the derived ones only in the upper-case hex letter,
// "Et4B00" against "Et4b00". Row 55 uses Attach directly and so is a door without second effect
// data.
constexpr EtcTypeRow kRows[ETC_TYPES] = {
    Panel(0),                                       // 0
    Inst(ETC_ITEM_BOX, 0, 4),                       // 1
    Inst(ETC_ITEM_BOX, 1, 4),                       // 2
    Parts(Door(0, 10)),                             // 3
    Inst(ETC_TOPPLER, 0, 0),                        // 4
    Inst(ETC_TOPPLER, 1, 3),                        // 5
    Device(6, 0),                                   // 6
    Panel(1),                                       // 7
    Device(8, 1),                                   // 8
    DoorWithBar(),                                  // 9
    Inst(ETC_EM57, 5, 75),                          // 10
    Inst(ETC_EM57, 1, 13),                          // 11
    Inst(ETC_EM57, 2),                              // 12
    Door(1),                                        // 13
    Lever(),                                        // 14
    Inst(ETC_GATE, 1),                              // 15
    Inst(ETC_EM57, 4, 15),                          // 16
    Inst(ETC_ITEM_BOX, 3, 9),                       // 17
    Inst(ETC_EXPLOSIVE, 0, 11),                     // 18
    Parts(Door(0, 12)),                             // 19
    Inst(ETC_EM57, 0),                              // 20
    Inst(ETC_TOPPLER, 2),                           // 21
    Door(1),                                        // 22
    Door(1),                                        // 23
    Parts(Door(0, 30)),                             // 24
    Named(Inst(ETC_EM57, 0), "et1400.bin", "et1400.tpl"),  // 25
    Inst(ETC_BREAK_PROP, 1),                        // 26
    Effect(Inst(ETC_GATE, 0), "et0f.eff", 103),     // 27
    Inst(ETC_EM57, 2),                              // 28
    Panel(2),                                       // 29
    Effect(Inst(ETC_ITEM_BOX, 5, 9), "et11.eff", 105),  // 30
    Inst(ETC_ITEM_BOX, 4),                          // 31
    Parts(Door(0, 39)),                             // 32
    Door(1),                                        // 33
    Parts(Door(0, 44)),                             // 34
    Door(2),                                        // 35
    Door(1),                                        // 36
    Panel(3),                                       // 37
    Effect(Inst(ETC_GATE, 2), "et0f.eff", 103),     // 38
    Door(6),                                        // 39
    Gate40(),                                       // 40
    Panel(4),                                       // 41
    Door0d(1, 130),                                 // 42
    Door0d(1, 131),                                 // 43
    Panel(5),                                       // 44
    Inst(ETC_EXPLOSIVE, 2, 68),                     // 45
    Second(Inst(ETC_ITEM_BOX, 6, 69), "et2e01.bin", "XFile\\EtcModel\\Et2e01.pmd"),  // 46
    Second(Inst(ETC_ITEM_BOX, 7, 70), "et2f01.bin", "XFile\\EtcModel\\Et2f01.pmd"),  // 47
    Inst(ETC_TOPPLER, 3),                           // 48
    Door(2),                                        // 49
    Parts(Door(4)),                                 // 50
    Door0d(1, 139),                                 // 51
    Door0d(1, 140),                                 // 52
    Panel(6),                                       // 53
    Panel(7),                                       // 54
    Attach(ETC_DOOR, 2),                            // 55
    Named(Inst(ETC_EM57, 2), "et0c00.bin", "et0c00.tpl"),  // 56
    Door0d(5, 145),                                 // 57
    Inst(ETC_GATE, 4),                              // 58
    Door0d(1, 147),                                 // 59
    Attach(ETC_EXPLOSIVE, 2, 81),                   // 60
    Parts(Door(0, 85)),                             // 61
    Door0d(1, 150),                                 // 62
    Door0d(1, 151),                                 // 63
    Parts(Door(0, 131)),                            // 64
    Door0d(7, 153),                                 // 65
    Em61(),                                         // 66
    Inst(ETC_GATE, 5),                              // 67
    Panel(8),                                       // 68
    Door0d(7, 157),                                 // 69
    Parts(Door(4)),                                 // 70
    Door0d(7, 159),                                 // 71
    Panel(9),                                       // 72
    Door0d(1, 161),                                 // 73
    Panel(10),                                      // 74
    Drawn(Inst(ETC_GATE, 6), "XFile\\EtcModel\\Et4B00.pmd"),  // 75
    Drawn(Inst(ETC_GATE, 7), "XFile\\EtcModel\\Et4C00.pmd"),  // 76
    Drawn(Door0d(1, 165), "XFile\\EtcModel\\Et4D00.pmd"),     // 77
    Drawn(Door0d(5, 166), "XFile\\EtcModel\\Et4E00.pmd"),     // 78
    Drawn(Effect(Attach(ETC_GATE, 6), "et4b.eff", 167), "XFile\\EtcModel\\Et4F00.pmd"),  // 79
    Panel(11), Panel(12), Panel(13), Panel(14), Panel(15), Panel(16), Panel(17), Panel(18), Panel(19),  // 80 to 88
    Door0d(1, 177),                                 // 89
    Panel(20), Panel(21), Panel(22), Panel(23), Panel(24), Panel(25), Panel(26),  // 90 to 96
    Inst(ETC_GATE, 8),                              // 97
    Door0d(7, 186),                                 // 98
    Door0d(1, 187),                                 // 99
    Panel(27),                                      // 100
    Panel(28),                                      // 101
    Inst(ETC_TOPPLER, 5),                           // 102
    Inst(ETC_GATE, 8),                              // 103
    Door0d(1, 101),                                 // 104
    Door0d(1, 101),                                 // 105
};

constexpr int CountClass(EtcClass cls) {
  int n = 0;
  // The comparison yields 0 or 1, so the sum is the number of matching rows.
  for (const EtcTypeRow& r : kRows) n += r.cls == cls;
  return n;
}
// Catches a lost row. A short list still compiles, with the tail filled with zeros, and class 0 is
// ETC_VAULT_PANEL; dropping a door would give 30 panels and 37 doors.
static_assert(CountClass(ETC_VAULT_PANEL) == 29 && CountClass(ETC_DOOR) == 38 && CountClass(ETC_GATE) == 11);
// Pins both ends of the two runs that put several panels on one line, where a slip by one place is
// hard to see.
static_assert(kRows[80].variant == 11 && kRows[88].variant == 19 && kRows[90].variant == 20 && kRows[96].variant == 26);

}  // namespace

// The type is unsigned, so this one comparison also turns away a negative number converted by the
// caller.
const EtcTypeRow* EtcTypeRowGet(uint32_t type) { return type < ETC_TYPES ? &kRows[type] : nullptr; }

// The record pointer must be at the start of a 64-byte record, and no length is checked here.
// Record i of a block starts at 16 + 64 * i, so the type of record 2 is at byte 144 + 48 = 192.
uint16_t EtsRecordType(const uint8_t* record) { return DwrLoadLE16(record + ETS_TYPE); }
uint16_t EtsRecordInstance(const uint8_t* record) { return DwrLoadLE16(record + ETS_INSTANCE); }

namespace {
// Reads 12 bytes and sets w itself, since the fourth word of the record is not used. The 1 marks a
// point.
Vec4 Xyz(const uint8_t* p) {
  return Vec4{RoomBlockLoadF32(p), RoomBlockLoadF32(p + 4), RoomBlockLoadF32(p + 8), 1.0f};
}
}  // namespace

Vec4 EtsRecordRotation(const uint8_t* record) {
  Vec4 r = Xyz(record + ETS_ROTATION);
  // Angles are not a point, so the 1 from Xyz is replaced.
  r.w = 0.0f;
  return r;
}
Vec4 EtsRecordPosition(const uint8_t* record) { return Xyz(record + ETS_POSITION); }
