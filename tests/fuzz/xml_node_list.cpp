// fuzz-link: dwr
// The XML node-list reader on arbitrary bytes. Whatever it accepts must survive the way back: the
// entries in use, written out again and read back, come back the same and in the same order.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dwr/text/dwr_xml.h"

namespace {

struct Values {
  int32_t cutNo, frame, dat0, dat1;
  bool operator==(const Values&) const = default;
};

// Keeps table order but drops the slot number, so two tables compare equal when their used entries
// match even if the gaps between them differ.
std::vector<Values> InUse(const XmlNodeTable& table) {
  std::vector<Values> out;
  for (int32_t i = 0; i < table.count; ++i) {
    const XmlNodeEntry& e = table.entries[i];
    if (e.flags & 1) out.push_back({e.cutNo, e.frame, e.dat0, e.dat1});
  }
  return out;
}

// Spreads the entries seven slots apart to leave gaps: with 3 entries and seed 3 the indices
// before the modulo are 3, 10 and 17. Negative frames and values at the int32_t limits put signs
// and the longest numbers into the text.
std::string Document(int entries, int seed) {
  auto table = std::make_unique<XmlNodeTable>();
  std::memset(table.get(), 0, sizeof *table);
  for (int i = 0; i < entries; ++i) {
    XmlNodeEntry& e = table->entries[(i * 7 + seed) % XML_NODE_ENTRIES];
    e.flags = 1;
    e.cutNo = i * seed;
    e.frame = -i;
    e.dat0 = seed == 3 ? INT32_MIN : i;
    e.dat1 = INT32_MAX - i;
  }
  auto block = std::make_unique<XmlNodeRecordBlock>();
  XmlNodeRecordsFromTable(*block, *table);
  return XmlNodeListFormat(*block);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* folder = std::getenv("FUZZ_WRITE_SEEDS");
  if (!folder) return 0;
  // The last seed is written by hand because the formatter may not leave elements out: its nodes
  // lack several, and the second has no SetFlg.
  const std::string seeds[] = {
      Document(0, 1),
      Document(1, 2),
      Document(3, 3),
      Document(100, 4),
      "<Node><SetFlg>TRUE</SetFlg><CutNo>5</CutNo></Node><Node><Frame>9</Frame></Node>",
  };
  int n = 0;
  for (const std::string& s : seeds) {
    const std::string path = std::string(folder) + "/seed" + std::to_string(n++) + ".xml";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(s.data(), 1, s.size(), f);
      std::fclose(f);
    }
  }
  std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto block = std::make_unique<XmlNodeRecordBlock>();
  std::memset(block.get(), 0, sizeof *block);
  std::string error;
  // The view covers the fuzzer's own bytes and has no terminating zero, so the parser must stop at
  // the given length.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!XmlNodeListParse(*block, text, "fuzz.xml", &error)) {
    if (error.rfind("fuzz.xml: ", 0) != 0) __builtin_trap();  // a fault always names the file
    return 0;
  }
  // Checked before the conversion below, which works from this count; a completely full block is
  // still valid.
  if (block->count < 0 || block->count > static_cast<int32_t>(XML_NODE_ENTRIES)) __builtin_trap();

  // The comparison is made between tables, so the accepted records are first turned into one, and
  // the text to read back is produced from that table.
  auto table = std::make_unique<XmlNodeTable>();
  XmlNodeTableFromRecords(*table, *block);
  auto packed = std::make_unique<XmlNodeRecordBlock>();
  XmlNodeRecordsFromTable(*packed, *table);
  const std::string again = XmlNodeListFormat(*packed);

  auto reread = std::make_unique<XmlNodeRecordBlock>();
  std::memset(reread.get(), 0, sizeof *reread);
  // Unlike the first parse, a refusal here is a failure, since the text came from the formatter
  // itself.
  if (!XmlNodeListParse(*reread, again, "again.xml", &error)) __builtin_trap();
  auto back = std::make_unique<XmlNodeTable>();
  XmlNodeTableFromRecords(*back, *reread);
  if (InUse(*back) != InUse(*table)) __builtin_trap();
  return 0;
}
