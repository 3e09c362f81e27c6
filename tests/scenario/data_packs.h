// Packages, sound-set companions and route blocks built by code, free of the test framework so that
// the demo-data builder builds where the framework is not installed.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "prog/runtime/reader/link_file.h"
#include "scenario/tag_file.h"

namespace scenario_test {

// A package whose empty slots are absent (offset 0).
inline Bytes DataPack(const std::vector<Bytes>& slots) {
  const uint32_t n = static_cast<uint32_t>(slots.size());
  Bytes pack(4 + 4 * n, 0);
  PutLE32(pack, 0, n);
  for (uint32_t k = 0; k < n; ++k) {
    if (slots[k].empty()) continue;
    PutLE32(pack, 4 + 4 * k, static_cast<uint32_t>(pack.size()));
    pack.insert(pack.end(), slots[k].begin(), slots[k].end());
  }
  return pack;
}

// A sound-set companion (a link file) with no pieces.
inline Bytes EmptyLinkFile() {
  Bytes file(LINK_DIRECTORY_SIZE, 0);
  LinkEntry end{};
  end.type = LINK_END;
  LinkEntryStore(file.data() + LINK_HEADER_SIZE, end);
  return file;
}

struct RoutePointDef {
  float x, y, z;
  std::vector<uint16_t> neighbours;
  float w = 1.0f;  // the fourth word (10: a jump point)
};
// An "RTP" block: header, points, neighbour list, next-hop table (hops[from][to], 0xFF none).
inline Bytes RouteBlock(const std::vector<RoutePointDef>& points, const std::vector<std::vector<uint8_t>>& hops) {
  const uint32_t n = static_cast<uint32_t>(points.size());
  uint32_t entries = 0;
  for (const auto& p : points) entries += static_cast<uint32_t>(p.neighbours.size());
  const uint32_t pointsAt = 0x18, neighboursAt = pointsAt + 32 * n, hopsAt = neighboursAt + 4 * entries;
  Bytes b(hopsAt + n * n, 0);
  std::memcpy(b.data(), "RTP", 4);
  PutLE16(b, 6, static_cast<uint16_t>(n));
  PutLE32(b, 0x0C, pointsAt);
  PutLE32(b, 0x10, neighboursAt);
  PutLE32(b, 0x14, hopsAt);
  uint32_t entry = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const size_t at = pointsAt + 32 * i;
    PutF32(b, at, points[i].x);
    PutF32(b, at + 4, points[i].y);
    PutF32(b, at + 8, points[i].z);
    PutF32(b, at + 12, points[i].w);
    PutLE16(b, at + 16, static_cast<uint16_t>(entry));
    PutLE16(b, at + 18, static_cast<uint16_t>(points[i].neighbours.size()));
    for (uint16_t q : points[i].neighbours) PutLE16(b, neighboursAt + 4 * entry++, q);
  }
  for (uint32_t f = 0; f < n; ++f)
    for (uint32_t t = 0; t < n; ++t) b[hopsAt + f * n + t] = hops[f][t];
  return b;
}

}  // namespace scenario_test
