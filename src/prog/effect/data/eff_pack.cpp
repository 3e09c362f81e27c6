/*
 * Proves that an effect data block stays inside its length, then hands out pointers to its tables.
 * EffPackCheck runs a Checker in stages: the header, the index tables, then for each index present
 * the matching offset tables and what their entries lead to. A stage reads only what an earlier
 * one has bounded, so the order matters. The first failure writes one refusal line and ends the
 * check. The small readers between the class and EffPackCheck know no block length and rely on a
 * block that has passed.
 */
#include "prog/effect/data/eff_pack.h"

#include <cstdarg>
#include <cstdio>

#include "dwr/files/dwr_stream.h"
#include "prog/effect/data/eff_element.h"
#include "prog/runtime/draw/ps2_dealtim2.h"
#include "prog/runtime/draw/room_block.h"

namespace {

constexpr char kTag[] = "EFF";

// Testing the offset first keeps length - offset from wrapping, and subtracting avoids a sum that
// could overflow. With length 100, offset 96 and size 4 fit, while offset 97 with size 4 does not.
bool Fits(uint32_t length, uint64_t offset, uint64_t size) { return offset <= length && size <= length - offset; }

// The checks of one block: each answers false after its one refusal line.
class Checker {
 public:
  Checker(const uint8_t* block, uint32_t length, int bank) : block_(block), length_(length), bank_(bank) {}

  bool Header() {
    // A null block is reported as 0 bytes. The 48 bytes cover words 0 to 11, so Word needs no test
    // of its own afterwards.
    if (!block_ || length_ < EFF_PACK_HEADER)
      return Refuse("header", "%u bytes, shorter than the %u-byte header", block_ ? length_ : 0, EFF_PACK_HEADER);
    if (DwrLoadLE32(block_) != EFF_PACK_WORDS)
      return Refuse("header", "word 0 is %u, not %u", DwrLoadLE32(block_), EFF_PACK_WORDS);
    return true;
  }
  uint32_t Word(uint32_t n) const { return DwrLoadLE32(block_ + 4 * n); }

  // An index table at its header word (0: absent, rows 0): its rows must fit.
  bool Index(uint32_t word, const char* table, const uint8_t** out, uint32_t* rows) {
    *out = nullptr, *rows = 0;
    const uint32_t at = Word(word);
    // Absence counts as success; the caller tells it from a present table by the null left in
    // *out.
    if (at == 0) return true;
    if (!Fits(length_, at, 4)) return Refuse(table, "index table at offset %u leaves the block's %u bytes", at, length_);
    const uint32_t n = DwrLoadLE32(block_ + at);
    // The product must be 64-bit: 0x20000000 rows of 8 bytes would come to 0 in 32 bits and pass.
    if (!Fits(length_, uint64_t{at} + 4, uint64_t{n} * EFF_ROW_SIZE))
      return Refuse(table, "%u index rows at offset %u leave the block's %u bytes", n, at + 4, length_);
    *out = block_ + at, *rows = n;
    return true;
  }
  // The offset table of a present index: rows offsets must fit, each entry at least `need` bytes in.
  bool Offsets(uint32_t word, const char* table, uint32_t rows, const uint8_t** out, uint32_t need) {
    const uint32_t at = Word(word);
    // The row count comes from the index table, because this table's first word is not read. Three
    // rows need 4 + 12 = 16 bytes.
    if (!Fits(length_, at, 4 + 4 * uint64_t{rows}))
      return Refuse(table, "offset table at offset %u for %u rows leaves the block's %u bytes", at, rows, length_);
    for (uint32_t i = 0; i < rows; ++i) {
      // A table at 100 whose row holds 24 puts its entry at 124. The 64-bit sum cannot wrap back
      // into the block.
      const uint64_t entry = uint64_t{at} + DwrLoadLE32(block_ + at + 4 + 4 * i);
      if (!Fits(length_, entry, need))
        return Refuse(table, "entry %u at offset %llu leaves the block's %u bytes", i,
                      static_cast<unsigned long long>(entry), length_);
    }
    *out = block_ + at;
    return true;
  }
  // Every definition of an offset table: its elements fit.
  bool Definitions(const uint8_t* table, uint32_t rows, const char* name) {
    for (uint32_t i = 0; i < rows; ++i) {
      const uint8_t* d = EffTableEntry(table, i);
      const uint32_t at = static_cast<uint32_t>(d - block_);
      // Reading the count is allowed because Offsets ran with EFF_DEF_HEADER as its need. Area
      // lists pass through here too, as they share this layout.
      const uint32_t count = DwrLoadLE16(d);
      if (!Fits(length_, at, EFF_DEF_HEADER + uint64_t{count} * EFF_ELEMENT_SIZE))
        return Refuse(name, "entry %u at offset %u: %u elements need %llu bytes, %u remain", i, at, count,
                      static_cast<unsigned long long>(EFF_DEF_HEADER + uint64_t{count} * EFF_ELEMENT_SIZE),
                      length_ - at);
    }
    return true;
  }
  bool TexturePacks(const uint8_t* packs, uint32_t rows, const uint8_t* index) {
    for (uint32_t i = 0; i < rows; ++i) {
      const uint8_t* pack = EffTableEntry(packs, i);
      const uint32_t at = static_cast<uint32_t>(pack - block_);
      // The pack may use everything up to the end of the block, not just up to the next pack. The
      // set number in the message is the low byte of the row's key.
      if (!TexturePackFits(pack, length_ - at))
        return Refuse("texture pack", "entry %u (set %u) at offset %u: %s", i, index[4 + EFF_ROW_SIZE * i], at,
                      TexPackLastError());
    }
    return true;
  }
  // A debris record: its model and texture blocks lie in the block; its two tables, when present, hold
  // their counts and offsets inside it.
  bool Debris(const uint8_t* models, uint32_t rows) {
    for (uint32_t i = 0; i < rows; ++i) {
      const uint8_t* r = EffTableEntry(models, i);
      const uint64_t at = static_cast<uint64_t>(r - block_);
      // Fields 4 and 8 are offsets from the record to its model and texture blocks. Both are
      // required, so zero is refused; only their starts are tested here.
      for (uint32_t field = 4; field <= 8; field += 4) {
        const uint64_t target = at + DwrLoadLE32(r + field);
        if (DwrLoadLE32(r + field) == 0 || target >= length_)
          return Refuse("debris model", "entry %u: the %s block at offset %llu is outside the block's %u bytes", i,
                        field == 4 ? "model" : "texture", static_cast<unsigned long long>(target), length_);
      }
      // Fields 12 and 16 are optional, and zero means no table.
      for (uint32_t field = 12; field <= 16; field += 4) {
        if (DwrLoadLE32(r + field) == 0) continue;
        const uint64_t table = at + DwrLoadLE32(r + field);
        const char* which = field == 12 ? "motion table" : "second table";
        if (!Fits(length_, table, 4))
          return Refuse(which, "entry %u: table at offset %llu leaves the block's %u bytes", i,
                        static_cast<unsigned long long>(table), length_);
        const uint32_t n = DwrLoadLE32(block_ + table);
        if (!Fits(length_, table + 4, 4 * uint64_t{n}))
          return Refuse(which, "entry %u: %u offsets at offset %llu leave the block's %u bytes", i, n,
                        static_cast<unsigned long long>(table + 4), length_);
        for (uint32_t k = 0; k < n; ++k) {
          // Items count from the nested table, not from the record: a record at 200 with 40 in the
          // field has its table at 240, and an item offset of 12 leads to 252.
          const uint64_t entry = table + DwrLoadLE32(block_ + table + 4 + 4 * k);
          if (entry >= length_)
            return Refuse(which, "entry %u: item %u at offset %llu is outside the block's %u bytes", i, k,
                          static_cast<unsigned long long>(entry), length_);
        }
      }
    }
    return true;
  }

 private:
  // The hidden this is argument 1, which makes the format argument 3 and the variable ones start
  // at 4.
  bool Refuse(const char* table, const char* format, ...) __attribute__((format(printf, 3, 4)));

  const uint8_t* block_;
  uint32_t length_;
  int bank_;
};

bool Checker::Refuse(const char* table, const char* format, ...) {
  char detail[200];
  va_list args;
  va_start(args, format);
  // A detail longer than 199 characters is cut, and the result stays terminated.
  std::vsnprintf(detail, sizeof detail, format, args);
  va_end(args);
  RoomBlockRefuse(kTag, "bank %d: %s: %s", bank_, table, detail);
  return false;
}

}  // namespace

uint32_t EffIndexRows(const uint8_t* index) { return index ? DwrLoadLE32(index) : 0; }
uint16_t EffIndexKey(const uint8_t* index, uint32_t row) { return DwrLoadLE16(index + 4 + EFF_ROW_SIZE * row); }
// Takes i on trust: it must be below the row count of the matching index table.
const uint8_t* EffTableEntry(const uint8_t* table, uint32_t i) { return table + DwrLoadLE32(table + 4 + 4 * i); }

const uint8_t* EffCountedEntry(const uint8_t* table, uint32_t n) {
  if (!table || n >= DwrLoadLE32(table)) return nullptr;
  return table + DwrLoadLE32(table + 4 + 4 * n);
}

bool EffPackCheck(const uint8_t* block, uint32_t length, int bank, EffPackTables* out) {
  Checker c(block, length, bank);
  if (!c.Header()) return false;
  // Filled locally and copied out only at the end, so a refusal leaves *out as it was.
  EffPackTables t;
  uint32_t texRows = 0, defRows = 0, areaRows = 0, curveRows = 0, modelRows = 0;
  // All index tables come first because their row counts size the offset tables below. The ||
  // chain stops at the first refusal, which keeps the report to one line.
  if (!c.Index(EFF_PACK_TEX_INDEX, "texture-set index", &t.texIndex, &texRows) ||
      !c.Index(EFF_PACK_DEF_INDEX, "definition index", &t.defIndex, &defRows) ||
      !c.Index(EFF_PACK_AREA_INDEX, "area-list index", &t.areaIndex, &areaRows) ||
      !c.Index(EFF_PACK_CURVE_INDEX, "curve index", &t.curveIndex, &curveRows) ||
      !c.Index(EFF_PACK_MODEL_INDEX, "debris-model index", &t.modelIndex, &modelRows))
    return false;
  // Packs and descriptors run parallel to the same index rows. TexturePacks has to come last,
  // since it follows entries that Offsets has bounded.
  if (t.texIndex && (!c.Offsets(EFF_PACK_TEX_PACKS, "texture pack", texRows, &t.texPacks, 1) ||
                     !c.Offsets(EFF_PACK_TEX_DESCS, "texture descriptor", texRows, &t.texDescs, EFF_DESCRIPTOR_SIZE) ||
                     !c.TexturePacks(t.texPacks, texRows, t.texIndex)))
    return false;
  if (t.defIndex && (!c.Offsets(EFF_PACK_DEFS, "definition", defRows, &t.defs, EFF_DEF_HEADER) ||
                     !c.Definitions(t.defs, defRows, "definition")))
    return false;
  if (t.areaIndex && (!c.Offsets(EFF_PACK_AREAS, "area list", areaRows, &t.areas, EFF_DEF_HEADER) ||
                      !c.Definitions(t.areas, areaRows, "area list")))
    return false;
  // A curve is only required to start inside the block; its reader gets the block's end from
  // EffCurveFind.
  if (t.curveIndex && !c.Offsets(EFF_PACK_CURVES, "curve", curveRows, &t.curves, 1)) return false;
  if (t.modelIndex && (!c.Offsets(EFF_PACK_MODELS, "debris model", modelRows, &t.models, EFF_DEBRIS_RECORD) ||
                       !c.Debris(t.models, modelRows)))
    return false;
  *out = t;
  return true;
}
