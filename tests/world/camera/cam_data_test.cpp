/*
 * Checks how a camera block is judged, converted and read, on blocks that the builders lay out
 * byte by byte. The order is the same throughout: CamDataCheck fills a CamData from the bytes,
 * CamDataRelocate then rewrites older area records in those same bytes, and the readers follow
 * offsets from entry to area or setting and on to keys. A CamData points into the caller's vector,
 * so that vector has to outlive it. Refusals are told apart by the text of RoomBlockLastError,
 * which is read right after the failed check.
 */
#include "prog/world/camera/cam_data.h"

#include <gtest/gtest.h>

#include <string>

#include "prog/runtime/draw/room_block.h"
#include "world/camera/cam_fixtures.h"

namespace world_camera_cam_data_test {

namespace {

using namespace camtest;  // the block builders

int Check(std::vector<uint8_t>& b, CamData* out) {
  return CamDataCheck(out, b.data(), static_cast<uint32_t>(b.size()));
}

// Version -1 does not by itself mean a refusal: EMPT also gives -1 yet is taken, so both results
// are compared. The lower-case b404 case keeps the magic's comparison case-sensitive.
TEST(CamDataVersions, ByMagic) {
  const struct {
    const char* magic;
    int version;
    int result;
  } cases[] = {
      {"B404", 4, ROOM_BLOCK_TAKEN}, {"B403", 3, ROOM_BLOCK_TAKEN}, {"B402", 2, ROOM_BLOCK_TAKEN},
      {"B401", 1, ROOM_BLOCK_TAKEN}, {"B400", 0, ROOM_BLOCK_TAKEN}, {"EMPT", -1, ROOM_BLOCK_TAKEN},
      {"B405", -1, ROOM_BLOCK_REFUSED}, {"b404", -1, ROOM_BLOCK_REFUSED}, {"XYZW", -1, ROOM_BLOCK_REFUSED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.magic);
    auto b = Block({}, {}, {}, c.magic);
    EXPECT_EQ(CamDataVersion(b.data(), static_cast<uint32_t>(b.size())), c.version);
    CamData d;
    EXPECT_EQ(Check(b, &d), c.result);
    if (c.result == ROOM_BLOCK_REFUSED) {
      EXPECT_NE(std::string(RoomBlockLastError()).find("CAM block: unknown magic"), std::string::npos);
    }
  }
  EXPECT_EQ(CamDataVersion(nullptr, 0), -1);
}

// The older versions' area bytes are converted once, in place, and the block is marked.
TEST(CamDataVersions, OlderAreasConvertOnce) {
  auto b402 = Block({AreaOf(0, 1, Square(0, 0, 1000, 1000), -1, 0x10), AreaOf(0, 2, Square(0, 0, 1000, 1000), -1, 0x08)}, {}, {}, "B402");
  auto b403 = Block({AreaOf(0, 1, Square(0, 0, 1000, 1000), -1, 0x08)}, {}, {}, "B403");
  auto b404 = Block({AreaOf(0, 1, Square(0, 0, 1000, 1000), -1, 0x08)}, {}, {}, "B404");
  // Header 16 plus one entry of 16 puts the area at 32, so its mode mask is byte 40. The builder
  // writes 0x01 there, and 0x40 makes an unwanted reset to 1 visible.
  b404[16 + 16 + 8] = 0x40;  // the mode mask of a current block is kept
  for (auto* b : {&b402, &b403, &b404}) {
    CamData d;
    ASSERT_EQ(Check(*b, &d), ROOM_BLOCK_TAKEN);
    CamDataRelocate(&d);
  }
  // Areas are 48 bytes each, so with two entries the first area starts at 48 and the second at 96.
  const uint32_t area = 16 + 16 * 2;  // the first area of the two-entry block
  EXPECT_EQ(b402[area + 3], 0x03);  // both sets; a one-time flag is gone
  EXPECT_EQ(b402[area + 48 + 3], 0x03);
  EXPECT_EQ(b402[area + 8], 1);
  EXPECT_EQ(b402[area + 9], 0xFF);
  EXPECT_EQ(b403[16 + 16 + 3], 0x28);  // one-shot areas are priority areas
  EXPECT_EQ(b403[16 + 16 + 8], 1);
  EXPECT_EQ(b404[16 + 16 + 3], 0x28);
  EXPECT_EQ(b404[16 + 16 + 8], 0x40);

  // A second install leaves the flags the first one (and the scripts since) wrote.
  b402[area + 3] = 0x01;
  // A fresh CamData holds no memory of the first install, so the record that the areas are already
  // converted has to come from the block's own bytes.
  CamData d;
  ASSERT_EQ(Check(b402, &d), ROOM_BLOCK_TAKEN);
  CamDataRelocate(&d);
  EXPECT_EQ(b402[area + 3], 0x01);
  // So does a block without entries: nothing but the mark is written.
  auto empty = Block({}, {}, {}, "B403");
  const auto before = empty;
  ASSERT_EQ(Check(empty, &d), ROOM_BLOCK_TAKEN);
  CamDataRelocate(&d);
  CamDataRelocate(&d);
  // Header bytes 12 to 15 hold the mark. Putting the old ones back lets the whole-vector
  // comparison prove that no other byte changed, even after two relocations.
  empty[12] = before[12], empty[13] = before[13], empty[14] = before[14], empty[15] = before[15];
  EXPECT_EQ(empty, before);
}

TEST(CamDataRecords, SettingsKeysAndLinks) {
  Setting rail = Keyed(7, CAM_TYPE_RAIL, 3, P(0, 1000, -500), P(0, 500, 0), P(1000, 0, 0), 55.0f);
  rail.times = {0, 12, 40};
  auto b = Block({AreaOf(1, 2, Square(0, 0, 1000, 1000), 0, 0x01)}, {rail}, {{1, 1, 2, 3, 4, 25}, {2, 0, 0, 0, 0, 9}});
  CamData d;
  ASSERT_EQ(Check(b, &d), ROOM_BLOCK_TAKEN);
  const uint32_t entry = CamEntryAt(&d, 0);
  const CamArea a = CamAreaRead(&d, CamEntryArea(&d, entry));
  EXPECT_EQ(a.group, 1);
  EXPECT_EQ(a.id, 2);
  EXPECT_EQ(a.pointCount, 4);
  // Corner 2 of the square is (1000, 1000); corners 0 and 1 have x 0, so a wrong index or point
  // stride shows here.
  EXPECT_EQ(CamAreaPoint(&d, a, 2).x, 1000.0f);
  const CamSetting s = CamSettingRead(&d, CamEntrySetting(&d, entry));
  EXPECT_EQ(s.id, 7);
  EXPECT_EQ(s.keyCount, 3);
  EXPECT_EQ(CamKeyEye(&d, s, 2).x, 2000.0f);
  EXPECT_EQ(CamKeyTarget(&d, s, 1).y, 500.0f);
  EXPECT_EQ(CamKeyFov(&d, s, 1), 55.0f);
  EXPECT_EQ(CamKeyTime(&d, s, 2), 40);
  // Without times the builder writes no time table for the setting, and key times then come from
  // the index: key 2 is at 2 * 30 = 60.
  rail.times.clear();
  auto untimed = Block({AreaOf(1, 2, Square(0, 0, 1000, 1000), 0, 0x01)}, {rail});
  CamData u;
  ASSERT_EQ(Check(untimed, &u), ROOM_BLOCK_TAKEN);
  EXPECT_EQ(CamKeyTime(&u, CamSettingRead(&u, CamEntrySetting(&u, CamEntryAt(&u, 0))), 2), 60);  // 30 apart

  CamLink l;
  ASSERT_TRUE(CamFindLink(&d, 1, 2, 3, 4, &l));
  EXPECT_EQ(l.frames, 25);
  EXPECT_EQ(l.kind, CAM_LINK_BLEND);
  EXPECT_TRUE(CamFindLink(&d, 0, 0, 0, 0, &l));  // found; its kind 2 is for the caller to ignore
  EXPECT_EQ(l.kind, 2);
  EXPECT_FALSE(CamFindLink(&d, 1, 2, 3, 5, &l));
}

// Every bad block is refused with a message naming it; each case fails when its check is removed.
TEST(CamDataRefusals, BadBlocks) {
  struct Case {
    const char* name;
    std::vector<uint8_t> block;
    const char* message;
  };
  const Setting fixed = Keyed(1, CAM_TYPE_FIXED, 1, P(0, 100, 0), P(0, 0, 100), P(0, 0, 0));
  std::vector<Case> cases;
  auto add = [&](const char* name, std::vector<uint8_t> b, const char* message) {
    cases.push_back({name, std::move(b), message});
  };
  add("no magic", {'B', '4'}, "hold no magic");
  {
    auto b = Block({}, {}, {}, "B404");
    // Ten bytes still hold the whole magic, so the refusal has to come from the header's length.
    b.resize(10);
    add("short header", b, "shorter than the 16-byte header");
  }
  {
    auto b = Block({AreaOf(0, 1, Square(0, 0, 1000, 1000), 0, 1)}, {fixed});
    // Forty entries alone would end at 16 + 16 * 40 = 656, while this block has 220 bytes.
    b[5] = 40;  // entries past the end
    add("tables", b, "entries, 1 settings and 0 links need");
  }
  {
    auto b = Block({AreaOf(0, 1, Square(0, 0, 1000, 1000), -1, 1)}, {});
    // In 32 bits this offset plus the 48 bytes of an area wraps round to 32, which would pass a
    // plain end-of-block comparison.
    DwrStoreLE32(&b[16 + 8], 0xFFFFFFF0u);
    add("area offset", b, "area at 4294967280 lies outside");
  }
  {
    auto b = Block({AreaOf(0, 1, Square(0, 0, 1000, 1000), -1, 1)}, {});
    // Offset 0 means "none" for a setting but not for an area. A 48-byte record at 0 would fit
    // inside this block's 128 bytes, so a bound on the end alone would let the header be read as
    // an area.
    DwrStoreLE32(&b[16 + 8], 0);
    add("area offset 0", b, "area at 0 lies outside");
  }
  {
    Entry e = AreaOf(0, 1, Square(0, 0, 1000, 1000), -1, 1);
    e.area.pointCountOverride = 200;
    add("points", Block({e}, {}), "200 points at");
  }
  for (int32_t n : {2, -1}) {
    Entry e = AreaOf(0, 1, Square(0, 0, 1000, 1000), -1, 1);
    // Both points are really present, so the case with a count of 2 is refused for the count
    // itself and not for running past the end.
    e.area.points.resize(2);
    e.area.pointCountOverride = n;
    add(n == 2 ? "two points" : "negative points", Block({e}, {}), "points (1 for any place, 3 or more");
  }
  {
    auto b = Block({AreaOf(0, 1, Square(0, 0, 1000, 1000), 0, 1)}, {fixed});
    // The offset itself lies inside the block, but only 20 of the setting's 52 bytes do.
    DwrStoreLE32(&b[16 + 12], static_cast<uint32_t>(b.size()) - 20);
    add("setting offset", b, "setting at");
  }
  add("rail keys", Block({AreaOf(0, 1, Square(0, 0, 1000, 1000), 0, 1)}, {Keyed(1, CAM_TYPE_RAIL_FREE, 27, P(0, 0, 0), P(0, 0, 0), P(1, 0, 0))}),
      "a rail of 27 keys (at most 26)");
  add("motion keys", Block({AreaOf(0, 1, Square(0, 0, 1000, 1000), 0, 1)}, {Keyed(1, CAM_TYPE_MOTION, 65, P(0, 0, 0), P(0, 0, 0), P(1, 0, 0))}),
      "a camera motion of 65 keys (at most 64)");
  add("fixed without keys", Block({AreaOf(0, 1, Square(0, 0, 1000, 1000), 0, 1)}, {Keyed(1, CAM_TYPE_FIXED, 0, P(0, 0, 0), P(0, 0, 0), P(0, 0, 0))}),
      "a type 0 setting without keys");
  add("follow keys", Block({AreaOf(0, 1, Square(0, 0, 1000, 1000), 0, 1)}, {Keyed(1, CAM_TYPE_FOLLOW, 5, P(0, 0, 0), P(0, 0, 0), P(0, 0, 0))}),
      "follow presets of 5 keys (they need 12)");
  {
    // Follow presets read 24 eye keys, 12 eyes and then 12 pivots. The builder writes eyes last,
    // so with 12 of them the second half runs off the end.
    Setting s = Keyed(1, CAM_TYPE_FOLLOW, 12, P(0, 0, 0), P(0, 0, 0), P(0, 0, 0));  // no pivot keys
    add("follow pivots", Block({AreaOf(0, 1, Square(0, 0, 1000, 1000), 0, 1)}, {s}), "24 eye keys at");
  }
  {
    Setting s = Keyed(1, CAM_TYPE_TRACK, 3, P(0, 0, 0), P(0, 0, 0), P(0, 0, 0));
    // The count stays 3 while two eyes are written; as the eyes come last, the other key arrays
    // remain whole and the block is one eye short.
    s.eyeCountOverride = 2;
    add("eye keys", Block({AreaOf(0, 1, Square(0, 0, 1000, 1000), 0, 1)}, {s}), "3 eye keys at");
  }
  {
    Setting s = Keyed(1, CAM_TYPE_MOTION_HELD, 3, P(0, 0, 0), P(0, 0, 0), P(0, 0, 0));
    s.times = {0, 10, 20};
    auto b = Block({AreaOf(0, 1, Square(0, 0, 1000, 1000), 0, 1)}, {s});
    // With one entry the setting starts at 16 + 16 + 48 = 80 and its time offset is at 96. Three
    // times take 6 bytes, but only 4 are left.
    DwrStoreLE32(&b[16 + 64 + 16], static_cast<uint32_t>(b.size()) - 4);  // the times run off the end
    add("key times", b, "3 time keys at");
  }
  {
    Setting s = Keyed(1, CAM_TYPE_RAIL, 2, P(0, 0, 0), P(0, 0, 0), P(0, 0, 0));
    s.keyCountOverride = -3;
    add("negative keys", Block({AreaOf(0, 1, Square(0, 0, 1000, 1000), 0, 1)}, {s}), "a setting of -3 keys");
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    CamData d;
    d.entryCount = 9;
    EXPECT_EQ(CamDataCheck(&d, c.block.data(), static_cast<uint32_t>(c.block.size())), ROOM_BLOCK_REFUSED);
    EXPECT_EQ(d.base, nullptr);  // cleared
    const std::string error = RoomBlockLastError();
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(error.rfind("CAM block: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }

  // Blocks at the limits are taken: 26 rail keys, 64 motion keys, 24 eye and 12 other follow keys, no
  // entries at all.
  Setting follow = Keyed(1, CAM_TYPE_FOLLOW, 24, P(0, 0, 0), P(0, 0, 0), P(0, 0, 0));
  follow.targets.resize(12), follow.rolls.resize(12), follow.fovs.resize(12);
  // The builder would otherwise take the key count from the 24 eyes, while the presets need a
  // count of 12.
  follow.keyCountOverride = 12;
  // Each block is copied because an initializer list's elements are const and Check takes a
  // mutable vector.
  for (auto b : {Block({AreaOf(0, 1, Square(0, 0, 1000, 1000), 0, 1)}, {Keyed(1, CAM_TYPE_RAIL, 26, P(0, 0, 0), P(0, 0, 0), P(1, 0, 0))}),
                 Block({AreaOf(0, 1, Square(0, 0, 1000, 1000), 0, 1)}, {Keyed(1, CAM_TYPE_MOTION, 64, P(0, 0, 0), P(0, 0, 0), P(1, 0, 0))}),
                 Block({AreaOf(0, 1, Square(0, 0, 1000, 1000), 0, 1)}, {follow}), Block({}, {})}) {
    CamData d;
    EXPECT_EQ(Check(b, &d), ROOM_BLOCK_TAKEN) << RoomBlockLastError();
  }
}

}  // namespace

}  // namespace world_camera_cam_data_test
