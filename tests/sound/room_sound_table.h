// The room sound table ("bgm/bgmtbl.dat") built by code, for the sound tests and the demo data: the
// room list, then per room its entries of a set id, six ambience words and six music words. Free of
// the test framework.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dwr/files/dwr_stream.h"
#include "dwr/sound/sound_fixtures.h"

namespace sound_test {

// A room sound table: rooms with their entries {set id, six ambience words, six music words}.
struct TableRoom {
  uint16_t room;
  std::vector<std::vector<uint32_t>> entries;  // 13 words each
};

inline std::vector<uint8_t> Table(const std::vector<TableRoom>& rooms) {
  std::string s(8, '\0');
  const uint32_t listAt = 8;
  for (const TableRoom& r : rooms) Put16(s, r.room);
  Put16(s, 0xffff);
  while (s.size() % 4) s.push_back('\0');
  const uint32_t tableAt = static_cast<uint32_t>(s.size());
  s.resize(s.size() + 4 * rooms.size());
  for (size_t p = 0; p < rooms.size(); ++p) {
    const uint32_t block = static_cast<uint32_t>(s.size());
    DwrStoreLE32(reinterpret_cast<uint8_t*>(s.data()) + tableAt + 4 * p, block - tableAt);
    Put32(s, static_cast<uint32_t>(rooms[p].entries.size()));
    for (const auto& e : rooms[p].entries)
      for (uint32_t w : e) Put32(s, w);
  }
  DwrStoreLE32(reinterpret_cast<uint8_t*>(s.data()), tableAt);
  DwrStoreLE32(reinterpret_cast<uint8_t*>(s.data()) + 4, listAt);
  return std::vector<uint8_t>(s.begin(), s.end());
}

inline std::vector<uint32_t> Words(uint32_t id, uint32_t ambience, uint32_t music) {
  std::vector<uint32_t> w{id};
  for (int i = 0; i < 6; ++i) w.push_back(ambience + static_cast<uint32_t>(i));
  for (int i = 0; i < 6; ++i) w.push_back(music + static_cast<uint32_t>(i));
  return w;
}

}  // namespace sound_test
