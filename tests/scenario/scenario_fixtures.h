// Builders of the scenario engine's data files (tagged-block files, packages, route blocks) and a
// fixture that runs code inside a task on the reader test's work memory and data folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console/c_task.h"
#include "prog/runtime/reader/link_file.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "runtime/reader_fixture.h"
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
    PutF32(b, at + 12, 1.0f);
    PutLE16(b, at + 16, static_cast<uint16_t>(entry));
    PutLE16(b, at + 18, static_cast<uint16_t>(points[i].neighbours.size()));
    for (uint16_t q : points[i].neighbours) PutLE16(b, neighboursAt + 4 * entry++, q);
  }
  for (uint32_t f = 0; f < n; ++f)
    for (uint32_t t = 0; t < n; ++t) b[hopsAt + f * n + t] = hops[f][t];
  return b;
}

// The reader fixture with a way to run code as the root task (level 0), frame by frame.
class ScenarioTest : public reader_test::ReaderTest {
 protected:
  // Runs `body` inside a task; false when it did not end within `limit` frames.
  bool RunInTask(std::function<void()> body, int limit = 400) {
    Body() = std::move(body);
    Done() = false;
    TaskCreate(0, Entry, 0);
    for (int frame = 0; frame < limit && !Done(); ++frame) Frame();
    return Done();
  }
  void Put(const std::string& relative, const Bytes& bytes) const { File(relative, Text(bytes)); }

 private:
  static std::function<void()>& Body() {
    static std::function<void()> body;
    return body;
  }
  static bool& Done() {
    static bool done = false;
    return done;
  }
  static void Entry(uint32_t) {
    Body()();
    Done() = true;
    TaskExit();
  }
};

}  // namespace scenario_test
