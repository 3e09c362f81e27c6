// The sound data: the sound sets of the title, the core package and the rooms, and the music table.
#include "demo_files.h"
#include "dwr/files/dwr_stream.h"
#include "scenario/scenario_fixtures.h"

namespace demo {
namespace {

using Bytes = std::vector<uint8_t>;

// A room sound table that lists no rooms: the offset-table and room-list words, then the list's end.
Bytes EmptyBgmTable() {
  Bytes table(12, 0);
  DwrStoreLE32(table.data(), 12);
  DwrStoreLE32(table.data() + 4, 8);
  DwrStoreLE16(table.data() + 8, 0xFFFF);
  return table;
}

}  // namespace

void AddSounds(Files& files) {
  const Bytes link = scenario_test::EmptyLinkFile();
  files.push_back({"SS/cmn/title.snd", link});
  files.push_back({"etc/core.snd", link});
  files.push_back({"bgm/bgmtbl.dat", EmptyBgmTable()});
}

}  // namespace demo
