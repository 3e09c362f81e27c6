/*
 * Builds the rooms a walk goes through and the data files they are played with. The stage
 * functions fill a table keyed by room number, whose entries hold builders rather than bytes.
 * WalkRooms lays that table over the game's own stage tables, which settle the rooms and their
 * order, and keeps the result for later calls. WalkFiles then runs the builders, completes the
 * room files, merges the rooms' placement lists into the game's numbered lists and adds scenes,
 * movies, characters and calls. A path added twice keeps its first bytes, so the order of the
 * additions matters.
 */
#include "game/walk/walk_rooms.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "dwr/input/dwr_pad_script.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/scenario/stage/stage.h"
#include "prog/scenario/stage/stage_module.h"
#include "room/room_game_files.h"
#include "room/st0/stage0_game_files.h"
#include "room/st1/chapters_game_files.h"
#include "room/st1/ending_carrier_game_files.h"
#include "room/st1/ending_dials_game_files.h"
#include "room/st1/ending_game_files.h"
#include "room/st1/ending_small_game_files.h"
#include "room/st2/r22x_m_game_files.h"
#include "room/st2/stage2_game_files.h"
#include "room/st2/stage2_rooms_205_game_files.h"
#include "room/st2/stage2_rooms_20a_game_files.h"
#include "room/st2/stage2_rooms_20d_game_files.h"
#include "room/st2/stage2_rooms_212_game_files.h"
#include "room/st2/stage2_rooms_212b_game_files.h"
#include "room/st2/stage2_rooms_214_game_files.h"
#include "room/st2/stage2_rooms_216_game_files.h"
#include "room/st2/stage2_rooms_21a_game_files.h"
#include "room/st2/stage2_rooms_220_game_files.h"
#include "room/st2/stage2_rooms_222_game_files.h"
#include "room/st2/stage2_rooms_224_game_files.h"
#include "room/st2/stage2_rooms_226_game_files.h"
#include "room/st2/stage2_rooms_227_game_files.h"
#include "room/st2/stage2_rooms_22c_game_files.h"
#include "room/st3/endings_r333_game_files.h"
#include "room/st3/stage3_game_files.h"
#include "room/st3/stage3_rooms_30a_game_files.h"
#include "room/st3/stage3_rooms_30d_game_files.h"
#include "room/st3/stage3_rooms_30e_game_files.h"
#include "room/st3/stage3_rooms_30f_game_files.h"
#include "room/st3/stage3_rooms_r332_game_files.h"
#include "room/st3/stage3_rooms_st3g_game_files.h"
#include "room/st3/stage3_rooms_st3h_game_files.h"
#include "room/st3/stage3_rooms_st3i_game_files.h"
#include "room/st3/stage3_rooms_st3j_game_files.h"
#include "room/st3/stage3_rooms_st3k_game_files.h"
#include "room/st3/stage3_rooms_st3l_game_files.h"
#include "room/st3/stage3_rooms_st3m_game_files.h"
#include "room/st3/stage3_rooms_st3mid_game_files.h"
#include "room/st3/stage3_rooms_st3n_game_files.h"
#include "room/st3/stage3_rooms_st3o_game_files.h"
#include "room/st3/stage3_rooms_st3r_game_files.h"
#include "room/st4/arenas_game_files.h"
#include "room/st4/endings_r40e_game_files.h"
#include "room/st4/side_game_files.h"
#include "room/st5/endings_r51e_game_files.h"
#include "room/st5/duel_game_files.h"
#include "room/st5/fortress_game_files.h"
#include "room/st5/st5late_game_files.h"
#include "room/st5/st5mid_game_files.h"
#include "room/st5/st5open_game_files.h"
#include "room/st5/viewer_game_files.h"
#include "room/st6/stages67_game_files.h"
#include "room_blocks.h"
#include "world/world_fixtures.h"
#include "scenario/data_packs.h"
#include "walk_data.h"

namespace walk {

namespace rt = room_test;

namespace {

// ---- The room files ------------------------------------------------------------------------------

// A room file's blocks (absent ones stay absent), and more appended after them.
Bytes Appended(const Bytes& file, const std::vector<scenario_test::Block>& more) {
  // A room file starts with its block count. The block offsets begin at byte 16, four bytes each,
  // and the four-byte tags follow them: with three blocks the offsets fill bytes 16 to 27 and the
  // tags bytes 28 to 39. The caller must pass a file that holds this whole header.
  uint32_t n = 0;
  std::memcpy(&n, file.data(), sizeof n);
  std::vector<scenario_test::Block> blocks;
  std::vector<uint32_t> absent;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t at = 0;
    std::memcpy(&at, file.data() + 16 + 4 * i, sizeof at);
    // No length is stored, so a block ends where the first later block at or past its start
    // begins, or else at the end of the file. Offsets beyond the file are passed over, as they
    // mark absent blocks. With offsets 100, 9000 and 180 in a file of 300 bytes, block 0 runs from
    // 100 to 180, block 1 is absent and block 2 runs from 180 to 300.
    uint32_t end = static_cast<uint32_t>(file.size());
    for (uint32_t j = i + 1; j < n; ++j) {
      uint32_t next = 0;
      std::memcpy(&next, file.data() + 16 + 4 * j, sizeof next);
      if (next >= at && next <= file.size()) {
        end = next;
        break;
      }
    }
    const char* tag = reinterpret_cast<const char*>(file.data() + 16 + 4 * n + 4 * i);
    // The limit of four matters: a tag that uses all its four bytes has no terminator after it.
    scenario_test::Block b{std::string(tag, strnlen(tag, 4)), {}};
    // An absent block still takes its place in the list, empty, so that the blocks behind it keep
    // their index. The index is noted for the offset to be set again below.
    if (at > file.size()) absent.push_back(i);
    else b.bytes.assign(file.begin() + at, file.begin() + end);
    blocks.push_back(std::move(b));
  }
  // The new blocks must come last: the indexes noted in absent then still point at the same offset
  // slots in the rebuilt file.
  blocks.insert(blocks.end(), more.begin(), more.end());
  Bytes out = scenario_test::TagFile(blocks);
  // An offset beyond the end of the file is what makes a block absent, so it is worked out from
  // the new size. The old value would not do: 316 lies outside a file of 300 bytes but inside one
  // that has grown to 800.
  for (uint32_t i : absent) scenario_test::PutLE32(out, 16 + 4 * i, static_cast<uint32_t>(out.size() + 16));
  return out;
}

// Compares the first three bytes of a tag and ignores the fourth. The offsets play no part, so a
// block that is listed but absent counts as present, and the callers then add no block of that
// tag.
bool HasTag(const Bytes& file, const char* tag) {
  uint32_t n = 0;
  std::memcpy(&n, file.data(), sizeof n);
  for (uint32_t i = 0; i < n; ++i)
    if (std::memcmp(file.data() + 16 + 4 * n + 4 * i, tag, 3) == 0) return true;
  return false;
}

// The room file with a camera over its floor and the room's lights, where its builder gave none.
Bytes WithViewAndLight(const Bytes& file) {
  // Both tags are looked up before anything is added, so a file that lacks both is rebuilt just
  // once, and one that has both is returned byte for byte without going through Appended.
  std::vector<scenario_test::Block> more;
  if (!HasTag(file, "CAM")) {
    const demo::Halves halves{-70000, -70000, 70000, 70000, 0, Vec4{-60000, 3000, 60000, 1}, Vec4{60000, 3000, -60000, 1}};
    more.push_back({"CAM", demo::Cameras(rt::kFloor, {}, &halves)});
  }
  if (!HasTag(file, "LIT")) more.push_back({"LIT", demo::Lights(0.0f, rt::kFloor, 0.0f)});
  return more.empty() ? file : Appended(file, more);
}

// The room file with scenery placements far off, for one whose builder gave none.
Bytes WithPlacements(const Bytes& file, const std::vector<etctest::Placement>& placements) {
  // Placements the builder gave win: with an ETS tag in the file, the ones passed in are dropped
  // and not merged.
  return HasTag(file, "ETS") ? file : Appended(file, rt::PlacementBlocks(placements));
}

// A lever and gates far off: the instances a room's set-up looks up.
Bytes WithLeverAndGates(const Bytes& file, uint16_t lever, const std::vector<uint16_t>& gates) {
  // Lever and gates are joined into one list before the call, because WithPlacements adds nothing
  // to a file that already has an ETS tag. The gates get an offset of their own, -40000, apart
  // from the lever's default.
  std::vector<etctest::Placement> placed = rt::PlacementsFarOff(rt::kEtsLever, {lever});
  const std::vector<etctest::Placement> more = rt::PlacementsFarOff(rt::kEtsGate, gates, -40000.0f);
  placed.insert(placed.end(), more.begin(), more.end());
  return WithPlacements(file, placed);
}

// The file of a room that the stage tables list but the table below does not; WalkRooms puts it
// in.
Bytes PlainFile() { return rt::GameRoomFile({}, {}, {}, 64, {}); }

// The demo's two rooms of a new game (their files are whole).
Bytes DemoRoom(const char* path) {
  // Makes the demo's whole set of rooms on each call and picks one by its exact path. A path that
  // is not in the set gives empty bytes, which HasTag can't read a block count from, so the paths
  // in Stage1 must match those of AddRooms.
  demo::Files files;
  demo::AddRooms(files);
  for (const demo::File& f : files)
    if (f.path == path) return f.bytes;
  return {};
}

// ---- The table -----------------------------------------------------------------------------------

using Builder = std::function<Bytes()>;
using Lists = std::vector<Builder>;

// Collects the entries while the stage functions run. Add stores the builders without calling
// them, so filling the table makes no file bytes, and it returns the entry so that the rarer
// fields (prompt, extras, sysFlags) can be set at the call.
struct Table {
  std::map<uint16_t, WalkRoom> rooms;
  WalkRoom& Add(uint16_t room, Builder file, std::vector<Scene> scenes = {}, Lists lists = {}) {
    // A number added before is found again: its file, scenes and lists are replaced, while fields
    // set through the returned reference stay. The reference remains good as further rooms are
    // added, since std::map does not move its elements.
    WalkRoom& r = rooms[room];
    r.room = room;
    r.file = std::move(file);
    r.scenes = std::move(scenes);
    r.lists = std::move(lists);
    return r;
  }
};

// The buttons that take a scene's prompt, pressed together: the pair most prompts ask for, and the
// shoulder pair the others do.
constexpr uint16_t kPromptButtons = DWR_PAD_BUTTON_SQUARE | DWR_PAD_BUTTON_CROSS;
constexpr uint16_t kPromptShoulders = DWR_PAD_BUTTON_L1 | DWR_PAD_BUTTON_R1;

// For scenes that need a file name and nothing more: the header name is empty and the prompt cut
// keeps its default. Scenes with a prompt cut or with another room's name are written out in full
// in the table.
std::vector<Scene> Scenes(std::initializer_list<const char*> names) {
  std::vector<Scene> out;
  for (const char* n : names) out.push_back({n, ""});
  return out;
}

void Stage0(Table& t) {
  t.Add(0x004, rt::R004GameFile);
  // Six room numbers, 0x021 to 0x026, share one builder.
  for (uint16_t room = 0x021; room <= 0x026; ++room) t.Add(room, rt::SurfaceRoomGameFile);
}

void Stage1(Table& t) {
  // These two rooms name no scenes here, because WalkFiles copies the demo's scene files as a
  // group.
  t.Add(0x100, [] { return DemoRoom("st1/r100.dat"); });
  t.Add(0x120, [] { return DemoRoom("st1/r120.dat"); });
  const Lists chapters = {rt::ChaptersList};
  t.Add(0x101, rt::R101GameFile, Scenes({"r101s00", "r101s30"}), chapters);
  t.Add(0x102, rt::R102GameFile, {}, chapters);
  t.Add(0x103, rt::R103GameFile, {}, chapters);
  // The third value of a scene is its promptCut, 30 here, which WalkFiles hands to AddWalkScene. A
  // room with such a scene also sets its prompt list: both button pairs here and for 0x227, the
  // first pair alone for 0x215.
  t.Add(0x104, rt::R104GameFile, {{"r104s00", "", 30}, {"r104s01", ""}, {"r104s02", ""}}, chapters).prompt = {kPromptButtons, kPromptShoulders};
  t.Add(0x105, rt::R105GameFile, Scenes({"r105s00"}), chapters);
  t.Add(0x106, rt::R106GameFile, {}, chapters);
  t.Add(0x108, rt::R108GameFile, {}, chapters);
  t.Add(0x109, rt::R109GameFile, {}, chapters);
  t.Add(0x10a, rt::R10aGameFile, {}, chapters);
  t.Add(0x10b, rt::R10bGameFile, Scenes({"r10bs00", "r10bs10", "r10bs20", "r10bs21", "r10bs22"}), chapters);
  t.Add(0x10c, rt::R10cGameFile, {}, chapters);
  t.Add(0x10f, rt::R10fGameFile, {}, chapters);
  const Lists small = {rt::SmallRoomsList};
  t.Add(0x107, rt::R107GameFile, {}, small);
  t.Add(0x10d, rt::R10dGameFile, {}, small);
  t.Add(0x10e, rt::R10eGameFile, {}, small);
  t.Add(0x111, rt::R111GameFile, {}, small);
  t.Add(0x112, rt::R112GameFile, {}, small);
  t.Add(0x113, rt::R113GameFile, {}, small);
  const Lists dials = {rt::DialsList};
  t.Add(0x117, rt::R117GameFile, Scenes({"r117s00", "r117s10"}), dials);
  t.Add(0x118, rt::R118GameFile, {}, dials);
  t.Add(0x119, rt::R119GameFile, Scenes({"r119s00", "r119s20"}), dials);
  t.Add(0x11b, rt::R11bGameFile, Scenes({"r11bs00"}), dials);
  t.Add(0x11a, rt::R11aGameFile);
  t.Add(0x11d, rt::R11dGameFile, {}, {rt::CarrierList});
  const Lists ending = {rt::EndingSiegeList};
  t.Add(0x11c, rt::R11cGameFile, Scenes({"r11cs00", "r11cs10"}), ending);
  t.Add(0x11e, rt::R11eGameFile, {}, ending);
  t.Add(0x11f, rt::R11fGameFile, Scenes({"r11fs00", "r11fs01", "r11fs02"}), ending);
}

// Room 0x203's file (its suite has no loop case): the scene's area 3, the locked door's area 1, the
// one-shot areas 7 and 8 and the wave's item area 138 far off; set objects 23, 26 and 27; the door of
// instance 5.
Bytes R203File() {
  // The fourth argument grows with the id, which gives each area a spot of its own: id 1 lands at
  // -55000, id 3 at -45000 and id 8 at -20000.
  std::vector<scene_test::AreaDef> areas;
  for (uint8_t id : {1, 3, 6, 7, 8}) areas.push_back(rt::AreaAt(AREA_KIND_SCRIPT, id, 60000.0f, 5000.0f * id - 60000.0f, 500.0f));
  // Item areas are defined by their number less AREA_ITEM_ID_BIAS, so 138 is the number after the
  // bias is added back.
  scene_test::AreaDef wave = rt::AreaAt(AREA_KIND_ITEM, 138 - AREA_ITEM_ID_BIAS, -60000.0f, 60000.0f, 500.0f);
  wave.data = {{AREA_ITEM_ID, scene_test::U16(30)}, {AREA_ITEM_FLAG, scene_test::U16(38)}};
  return rt::GameRoomFile(areas, {wave}, {23, 26, 27}, 4, {}, rt::PlacementsFarOff(rt::kEtsDoor, {5}));
}

// Room 0x203's entries (the garrison and the patrols), made only by the room, far south.
Bytes R203List() {
  // x is raised before it is stored, so the first of the ten rows stands at -58500 and the last at
  // -45000, 1500 apart.
  std::vector<rt::ListRow> rows;
  float x = -60000.0f;
  for (int n : {52, 53, 54, 55, 57, 58, 59, 70, 71, 72}) rows.push_back({n, x += 1500.0f, -60000.0f, false, 100, 0x203});
  return rt::PlacementList(0x203, rows);
}

void Stage2(Table& t) {
  namespace s200 = rt::stage2_200;
  t.Add(0x200, s200::R200GameFile, Scenes({"r200s00"}), {s200::R200AmbushList});
  t.Add(0x201, [] { return WithLeverAndGates(s200::R201GameFile(), 28, {16}); });
  t.Add(0x202, s200::R202GameFile, {}, {s200::R202YardList});
  t.Add(0x203, R203File, Scenes({"r203s00"}), {R203List});
  t.Add(0x204, [] { return WithLeverAndGates(s200::R204GameFile(), 8, {11, 6}); }, {}, {s200::R204SiegeList});
  namespace s205 = rt::stage2_205;
  t.Add(0x205, s205::R205GameFile, {}, {s205::R205List});
  t.Add(0x206, s205::R206GameFile, Scenes({"r206s00", "r206s10"}), {s205::R205List});
  t.Add(0x207, s205::R207GameFile);
  t.Add(0x208, s205::R208GameFile, {}, {s205::R205List});
  namespace s20d = rt::stage2_20d;
  t.Add(0x209, s20d::R209GameFile, Scenes({"r209s00"}), {s20d::R20dList3});
  t.Add(0x20d, s20d::R20dGameFile);
  t.Add(0x20e, s20d::R20eGameFile);
  namespace s20a = rt::stage2_20a;
  t.Add(0x20a, s20a::R20aGameFile);
  t.Add(0x20b, s20a::R20bGameFile, Scenes({"r20bs00"}), {s20a::R20aList3});
  t.Add(0x20c, s20a::R20cGameFile, {}, {s20a::R20aList3});
  t.Add(0x20f, s20a::R20fGameFile, {}, {s20a::R20aList3});
  t.Add(0x210, s20a::R210GameFile);
  t.Add(0x211, s20a::R211GameFile);
  t.Add(0x212, rt::stage2_212b::R212GameFile, Scenes({"r212s00"}));
  t.Add(0x213, rt::stage2_212::R213GameFile, Scenes({"r213s00"}));
  t.Add(0x214, rt::stage2_214::R214GameFile, {}, {rt::stage2_214::R214List4});
  t.Add(0x215, rt::stage2_212::R215GameFile, {{"r215s00", "", 10}, {"r215s00c", ""}, {"r215s01", ""}, {"r215s02", ""}})
      .prompt = {kPromptButtons};
  namespace s216 = rt::stage2_216;
  t.Add(0x216, s216::R216GameFile, {}, {s216::R216List4});
  t.Add(0x217, s216::R217GameFile);
  t.Add(0x218, s216::R218GameFile, {}, {s216::R216List4});
  t.Add(0x219, s216::R219GameFile);
  namespace s21a = rt::stage2_21a;
  t.Add(0x21a, s21a::R21aGameFile);
  t.Add(0x21b, s21a::R21bGameFile);
  t.Add(0x21d, s21a::R21dGameFile);
  namespace s220 = rt::stage2_220;
  t.Add(0x220, s220::R220GameFile);
  t.Add(0x221, s220::R221GameFile);
  t.Add(0x229, s220::R229GameFile);
  // The order of the two builders counts. Both lists are merged into the same numbered lists, and
  // where both fill an entry the first one, R222List4, keeps it.
  t.Add(0x222, rt::stage2_222::R222GameFile, {}, {rt::stage2_222::R222List4, rt::stage2_222::R222List5});
  t.Add(0x223, rt::R223GameFile);
  namespace s224 = rt::stage2_224;
  t.Add(0x224, s224::R224GameFile, {}, {s224::R224AmbushList});
  t.Add(0x225, s224::R225GameFile, {}, {s224::R224AmbushList});
  namespace s226 = rt::stage2_226;
  t.Add(0x226, s226::R226GameFile, {}, {s226::R226List5});
  t.Add(0x22a, s226::R22aGameFile, Scenes({"r22as00"}), {s226::R226List5});
  namespace s227 = rt::stage2_227;
  t.Add(0x227, s227::R227GameFile, {{"r227s00", "", 11}, {"r227s00c", ""}, {"r227s01", ""}, {"r227s02", ""}},
        {s227::R227List5})
      .prompt = {kPromptButtons, kPromptShoulders};
  t.Add(0x228, s227::R228GameFile, Scenes({"r228s00", "r228s01", "r228s02"}), {s227::R227List5});
  t.Add(0x22b, [] { return rt::GameRoomFile({}, {}, {}, 4, {}); }, Scenes({"r22bs00"}));  // it reads nothing
  // em/em18 is among kCharacters too. WalkFiles runs the extras before it adds the characters, so
  // a path given here wins over the same path added there.
  t.Add(0x22c, rt::stage2_22c::R22cGameFile).extras = [](demo::Files& files) {
    files.push_back({"em/em18.dat", demo::WalkEffectsFilled(rt::stage2_22c::KeeperPack())});
    files.push_back({"em/em18.snd", scenario_test::EmptyLinkFile()});
    files.push_back({"SS/eng/id22c.dat", rt::stage2_22c::RangeData()});
  };
}

void Stage3(Table& t) {
  namespace s300 = rt::stage3_300;
  const Lists list6 = {s300::Stage3List};
  t.Add(0x300, s300::R300GameFile, Scenes({"r300s00"})).extras = [](demo::Files& files) {
    // The carried figure's seven host files (group 01): models and texture packs.
    for (const char* name : {"pl0100.bin", "pl0101.bin", "pl01rh00.bin", "pl01lh00.bin"})
      files.push_back({std::string("etc/morwen/") + name, worldtest::ModelBin({{255, 0.0f, 0.0f, 0.0f}})});
    for (const char* name : {"pl0100.tpl", "pl0101.tpl", "pl01rh00.tpl"})
      files.push_back({std::string("etc/morwen/") + name, worldtest::TexturePack()});
  };
  t.Add(0x301, s300::R301GameFile);
  t.Add(0x303, s300::R303GameFile);
  t.Add(0x304, s300::R304GameFile);
  t.Add(0x305, [] { return s300::R305GameFile(rt::WallMesh(0.0f, -1000.0f, 1000.0f, 0.0f, 2000.0f)); }, {}, list6);
  t.Add(0x306, s300::R306GameFile);
  t.Add(0x307, s300::R307GameFile);
  t.Add(0x308, s300::R308GameFile);
  t.Add(0x309, s300::R309GameFile);
  namespace s30a = rt::stage3_30a;
  t.Add(0x30a, s30a::R30aGameFile, Scenes({"r30as00", "r30as10"}));
  t.Add(0x30b, s30a::R30bGameFile, {}, {s30a::List6});
  t.Add(0x30c, s30a::R30cGameFile, Scenes({"r30cs00"}));
  t.Add(0x30d, rt::stage3_30d::R30dGameFile, {}, {rt::stage3_30d::List6});
  t.Add(0x30e, rt::stage3_30e::R30eGameFile, {}, {rt::stage3_30e::List6});
  t.Add(0x30f, rt::stage3_30f::R30fGameFile);
  t.Add(0x310, rt::stage3_310::R310GameFile, Scenes({"r310s00"}));
  t.Add(0x311, rt::stage3_310::R311GameFile);
  namespace s312 = rt::stage3_312;
  t.Add(0x312, s312::R312GameFile, {}, {s312::List7});
  t.Add(0x315, s312::R315GameFile, {}, {s312::List7});
  t.Add(0x316, s312::R316GameFile, Scenes({"r316s00"}), {s312::List7});
  t.Add(0x317, rt::stage3_317::R317GameFile);
  // Five records of no object make room for the fifteen emitters.
  t.Add(0x318, [] { return rt::stage3_317::R318GameFile(std::vector<uint8_t>(5, SET_OBJ_NOT_CREATED)); });
  namespace s31a = rt::stage3_31a;
  t.Add(0x31a, s31a::R31aGameFile, {}, {s31a::List7});
  t.Add(0x31d, s31a::R31dGameFile, {}, {s31a::List7});
  t.Add(0x321, s31a::R321GameFile, Scenes({"r321s00"}), {s31a::List7});
  t.Add(0x325, s31a::R325GameFile, Scenes({"r325s00"}), {s31a::List7});
  t.Add(0x326, s31a::R326GameFile, {}, {s31a::List7});
  t.Add(0x31b, rt::stage3_31b::R31bGameFile);
  t.Add(0x31c, rt::stage3_31c::R31cGameFile, {}, {rt::stage3_327::List7});
  t.Add(0x327, rt::stage3_327::R327GameFile, {}, {rt::stage3_327::List7});
  namespace s328 = rt::stage3_328;
  t.Add(0x328, s328::R328GameFile);
  t.Add(0x329, s328::R329GameFile, Scenes({"r329s00"}));
  t.Add(0x330, s328::R330GameFile);
  t.Add(0x320, rt::stage3_320::R320GameFile, Scenes({"r320s00", "r320s01"}));
  t.Add(0x331, rt::stage3_331::R331GameFile, Scenes({"r331s00", "r331s10"}));
  t.Add(0x332, rt::stage3_332::R332GameFile, Scenes({"r332s00", "r332s10", "r332s20", "r332s30"}),
        {rt::stage3_332::List7});
  // The movies WalkFiles adds by itself are those named after the demo's scenes, so this room has
  // to bring its own.
  t.Add(0x333, rt::stage3_333::R333GameFile, Scenes({"r333s00", "r333s10"})).extras = [](demo::Files& files) {
    demo::AddWalkMovie(files, "movie/r333_ev.sfd");
  };
  t.Add(0x334, rt::stage3_334::R334GameFile);
}

void Stage4(Table& t) {
  namespace ar = rt::stage4_arenas;
  t.Add(0x400, ar::R400GameFile, {}, {ar::List11});
  t.Add(0x402, ar::R402GameFile, {}, {ar::List11});
  t.Add(0x403, ar::R403GameFile, {}, {ar::List12});
  t.Add(0x404, ar::R404GameFile, {}, {ar::List12});
  namespace side = rt::stage4_side;
  const Lists list10 = {side::List10};
  t.Add(0x405, side::R405GameFile, Scenes({"r405s00"}), list10);
  t.Add(0x406, side::R406GameFile, {}, list10);
  t.Add(0x40a, side::R40aGameFile, {}, list10);
  t.Add(0x40b, side::R40bGameFile, {}, list10);
  t.Add(0x40c, side::R40cGameFile, {}, list10);
  t.Add(0x40d, side::R40dGameFile, {}, list10);
  t.Add(0x40e, rt::stage4_40e::R40eGameFile, Scenes({"r40es00"}), {rt::stage4_40e::R40eList});
  t.Add(0x40f, side::R40fGameFile, {}, list10);
  t.Add(0x410, side::R410GameFile, {}, list10);
  t.Add(0x411, side::R411GameFile, {}, list10);
}

void Stage5(Table& t) {
  namespace s500 = rt::stage5_500;
  // The square's first-visit scenes carry room r600's names, as their callbacks do.
  const std::vector<Scene> square = {{"r500s10", "r600s10"}, {"r500s03", "r600s03"}};
  t.Add(0x500, s500::R500GameFile, square, {s500::OpeningList});
  // Sixteen more numbers share room 0x500's builder, scenes and list. Their scenes are added again
  // for each number, and WalkFiles drops the repeated paths at the end. Merging the same list
  // again changes nothing, as its entries are already taken.
  for (uint16_t room = 0x520; room <= 0x52f; ++room) t.Add(room, s500::R500GameFile, square, {s500::OpeningList});
  t.Add(0x501, s500::R501GameFile, {}, {s500::OpeningList});
  t.Add(0x502, s500::R502GameFile, {}, {s500::OpeningList});
  t.Add(0x503, s500::R503GameFile, Scenes({"r503s00"}), {s500::OpeningList});
  namespace s504 = rt::stage5_504;
  const Lists list14 = {s504::List14};
  t.Add(0x504, s504::R504GameFile, {}, list14);
  t.Add(0x505, s504::R505GameFile, {}, list14);
  t.Add(0x506, s504::R506GameFile, Scenes({"r506s00", "r506s10", "r506s11"}), list14);
  t.Add(0x507, s504::R507GameFile, Scenes({"r507s00"}), list14);
  // The entry scenes carry room r608's name.
  t.Add(0x508, s504::R508GameFile, {{"r508s00", "r608s00"}, {"r508s00c", "r608s00"}, {"r508s01", ""}, {"r508s02", "r608s00"}},
        list14);
  t.Add(0x509, s504::R509GameFile, Scenes({"r509s00"}), list14);
  t.Add(0x50a, s504::R50aGameFile, {}, list14);
  t.Add(0x50b, s504::R50bGameFile, {}, list14);
  namespace s50c = rt::stage5_50c;
  const Lists list15 = {s50c::List15};
  t.Add(0x50c, s50c::R50cGameFile, {{"r50cs00", "r60cs00"}, {"r50cs01", "r60cs01"}}, list15);
  // Some rooms of this stage play scenes named for rooms of other stages: r206s00 here, and
  // further down r30as00, r317s05, r317s06, r325s00 and r329s00. A scene that its namesake room
  // lists as well, such as r206s00, is added twice and kept once. Room 0x317 lists no scenes, so
  // its two come in through 0x516 alone.
  t.Add(0x50d, s50c::R50dGameFile, Scenes({"r206s00"}), list15);
  t.Add(0x50e, s50c::R50eGameFile, {{"r50es00", "r60es00"}, {"r50es01", "r60es01"}}, list15);
  t.Add(0x50f, s50c::R50fGameFile, {}, list15);
  t.Add(0x510, s50c::R510GameFile, Scenes({"r510s00", "r30as00"}), list15);
  t.Add(0x511, s50c::R511GameFile, Scenes({"r511s00"}), {s50c::List16});
  t.Add(0x512, s50c::R512GameFile, {}, {s50c::List16});
  namespace s513 = rt::stage5_513;
  const Lists list16 = {s513::List16};
  t.Add(0x513, s513::R513GameFile, {}, list16);
  t.Add(0x514, s513::R514GameFile, {}, list16);
  t.Add(0x515, s513::R515GameFile, {}, list16);
  t.Add(0x516, s513::R516GameFile, Scenes({"r317s05", "r317s06"}), list16);
  // The quick-time scene carries room r617's name.
  t.Add(0x517, s513::R517GameFile, {{"r517s01", "r617s01"}, {"r517s01c", "r617s01"}}, list16);
  namespace s518 = rt::stage5_518;
  const Lists list17 = {s518::List17};
  t.Add(0x518, s518::R518GameFile, Scenes({"r518s00"}), list17);
  t.Add(0x519, s518::R519GameFile, {}, list17);
  t.Add(0x51a, s518::R51aGameFile, {}, list17);
  t.Add(0x51b, s518::R51bGameFile, Scenes({"r325s00"}), list17);
  t.Add(0x51c, s518::R51cGameFile, Scenes({"r51cs00", "r51cs10"}), list17);
  t.Add(0x51d, s518::R51dGameFile, Scenes({"r329s00", "r51ds00"}), list17);
  t.Add(0x51e, rt::stage5_51e::R51eGameFile, Scenes({"r51es00", "r51es10", "r51es20"}), {rt::stage5_51e::R51eList});
  namespace s532 = rt::stage5_532;
  // The event viewer, with the flag the title's extras menu gives it.
  WalkRoom& viewer = t.Add(0x51f, s532::PlainFile, Scenes({"r120s99"}));
  viewer.sysFlags = SYS_FLAG_EXTRA_A;
  // Brings the data file that goes with this one room, under the room's number.
  viewer.extras = [](demo::Files& files) { files.push_back({"SS/eng/id51f.dat", rt::ViewerFile()}); };
  for (uint16_t room : {0x530, 0x531, 0x533, 0x534}) t.Add(room, s532::PlainFile, {}, {s532::List18});
  t.Add(0x532, s532::R532GameFile, {}, {s532::List18});
}

void Stage6(Table& t) {
  for (uint16_t room = 0x600; room <= 0x61f; ++room) t.Add(room, rt::stage6_610::PlainFile);  // the placeholders
  // Must come after the loop, which has just given 0x610 the plain file; this second Add replaces
  // it.
  t.Add(0x610, rt::stage6_610::R610GameFile);
}

std::map<uint16_t, WalkRoom> Entries() {
  // No number is added by two stage functions, so the order of these calls is free. The order of
  // the walk comes from the stage tables in WalkRooms, not from here.
  Table t;
  Stage0(t);
  Stage1(t);
  Stage2(t);
  Stage3(t);
  Stage4(t);
  Stage5(t);
  Stage6(t);
  return t.rooms;
}

// The game a room of a stage is played in.
Mode ModeOf(uint16_t room) {
  // Stage 4 is split between two games: 0x404 is still timed and 0x405 is the first bonus room.
  // Stage 6 has no case of its own and falls to the main game with stages 0 to 3.
  if (room >= 0x400 && room < 0x405) return Mode::Timed;
  if (room >= 0x405 && room < 0x500) return Mode::Bonus;
  if ((room >> 8) == 5) return Mode::SideStory;
  return Mode::Main;
}

// The characters the rooms load, each by its package's name.
const char* const kCharacters[] = {
    "em/em10", "em/em11", "em/em12", "em/em13", "em/em14", "em/em15", "em/em17", "em/em18", "em/em1a",
    "em/em1b", "em/em1c", "em/em1d", "em/em1f", "em/em21", "em/em26", "em/em27", "em/em28", "em/em29",
    "em/em2a", "em/em2b", "em/em2c", "em/em2d", "em/em2e", "em/em35", "em/em36", "em/em39", "em/em3a",
    "em/em3b", "em/em3e", "em/em3f", "em/em42", "em/em46", "em/em4d", "em/em4e", "em/em4f", "em/em71",
    "em/ema0", "em/ema2", "em/ema5", "em/emae", "em/pl08", "em/pl0c", "em/pl11", "em/pl14", "em/pl16",
    "em/pl1a", "em/wep04", "em/wep38", "em/wep54",
};
// The communicator calls the rooms make, by the codes of their conversations.
const char* const kCalls[] = {"104", "108", "112", "201", "205", "301"};

// ---- The placement lists -------------------------------------------------------------------------

// The lists of the data set by their number, each room's entries merged in (the first that fills an
// entry keeps it).
class ListSet {
 public:
  // Merges one room's list into list number index, entry by entry. An index out of range or a list
  // of the wrong size is ignored without a word, so a builder that returns a short list leaves its
  // room with no placements.
  void Merge(int index, const Bytes& list) {
    if (index < 0 || static_cast<size_t>(index) >= ENEMY_SET_LISTS || list.size() != ENEMY_SET_LIST_SIZE) return;
    Bytes& into = lists_[index];
    // A list is made on first use, all zeros, which means that every entry is free.
    if (into.empty()) into.assign(ENEMY_SET_LIST_SIZE, 0);
    for (size_t at = 0; at < ENEMY_SET_LIST_SIZE; at += EM_SET_ENTRY_SIZE) {
      // An id of zero marks an empty entry. If two rooms both fill entry 52 of a list, the room
      // merged first keeps it and the other's row is lost, so rooms that share a list need entry
      // numbers of their own.
      const bool given = list[at + EM_SET_ENTRY_ID] != 0, taken = into[at + EM_SET_ENTRY_ID] != 0;
      if (given && !taken) std::copy_n(list.begin() + at, EM_SET_ENTRY_SIZE, into.begin() + at);
    }
  }
  // Writes out every list that has a name, with zeros for those no room filled, so the data set is
  // complete whatever rooms were merged.
  void AddTo(demo::Files& files) const {
    for (size_t i = 0; i < ENEMY_SET_LISTS; ++i) {
      const Bytes list = lists_.count(static_cast<int>(i)) ? lists_.at(static_cast<int>(i)) : Bytes(ENEMY_SET_LIST_SIZE, 0);
      if (const char* name = EnemySetListName(static_cast<int>(i))) files.push_back({name, list});
    }
  }

 private:
  std::map<int, Bytes> lists_;
};

// The lists a room's entries go into: the one the game loads for it and the later ones of its mode
// (lists 0 to 9 the main game's, 10 the bonus story's, 11 and 12 the timed mode's, 13 to 18 the side
// story's).
std::vector<int> ListsOf(uint16_t room) {
  // A room without a list has a negative index and gets no numbers. Otherwise the entries go into
  // the room's own list and on to the last one of its mode: index 4 gives 4 to 9, 10 gives 10
  // alone, 11 gives 11 and 12, and 14 gives 14 to 18. Entry numbers can therefore clash between
  // rooms whose own lists differ.
  const int own = EnemySetListIndex(room);
  if (own < 0) return {};
  const int last = own < 10 ? 9 : own == 10 ? 10 : own < 13 ? 12 : 18;
  std::vector<int> out;
  for (int i = own; i <= last; ++i) out.push_back(i);
  return out;
}

}  // namespace

// Gives the path without its extension, the stage from the high byte and the room in at least
// three hex digits: 0x22c becomes st2/r22c and 0x004 becomes st0/r004. The longest result, for
// 0xffff, is ten characters, so the buffer has room to spare.
std::string WalkRoomName(uint16_t room) {
  char name[16];
  std::snprintf(name, sizeof name, "st%x/r%03x", room >> 8, room);
  return name;
}

// The list is made once, on the first call, and the reference stays good for the rest of the
// program. Rooms come in the order of the stage tables. An entry whose number no stage table holds
// is left out without notice, so adding a room above is not enough by itself to have it walked.
const std::vector<WalkRoom>& WalkRooms() {
  static const std::vector<WalkRoom> rooms = [] {
    const std::map<uint16_t, WalkRoom> entries = Entries();
    std::vector<WalkRoom> out;
    for (int stage = 0; stage < STAGE_MODULES; ++stage) {
      const StageTable& table = StageTableOf(stage);
      for (uint32_t i = 0; i < table.count; ++i) {
        const uint16_t room = table.rows[i].room;
        const auto it = entries.find(room);
        WalkRoom r;
        if (it != entries.end()) {
          r = it->second;
        } else {
          // The plain mark is set just for rooms with no entry. Stage6's placeholders have
          // entries, so they do not get it here, though their file is a plain one as well.
          r.file = PlainFile;
          r.plain = true;
        }
        // Number and mode are set for both cases, since a room without an entry has neither and
        // the entries leave the mode open.
        r.room = room;
        r.mode = ModeOf(room);
        out.push_back(r);
      }
    }
    return out;
  }();
  return rooms;
}

// Goes by the high byte of the room number and returns copies, in walk order. A stage without
// rooms gives an empty vector.
std::vector<WalkRoom> WalkRoomsOfStage(int stage) {
  std::vector<WalkRoom> out;
  for (const WalkRoom& r : WalkRooms())
    if ((r.room >> 8) == stage) out.push_back(r);
  return out;
}

// Makes the whole data set anew on each call, running each room's builders. The shared files go in
// first, then the rooms with their scenes and extras, then the demo's scenes and movies, the
// lists, the characters and the calls. As the first bytes of a path are kept, an earlier step
// overrides a later one.
demo::Files WalkFiles() {
  demo::Files files = demo::WalkSharedFiles();
  const Bytes link = scenario_test::EmptyLinkFile();
  ListSet lists;
  for (const WalkRoom& r : WalkRooms()) {
    // View and lights are added last, on the finished file, so blocks that the builder or its
    // wrapper gave are seen and left alone.
    files.push_back({WalkRoomName(r.room) + ".dat", WithViewAndLight(r.file())});
    files.push_back({WalkRoomName(r.room) + ".snd", link});
    for (const Scene& s : r.scenes) demo::AddWalkScene(files, s.file, s.header, 10, s.promptCut);
    for (const Builder& list : r.lists) {
      const Bytes bytes = list();
      // The builder has run once and its bytes serve each list the room goes into. Nothing is
      // written yet, because one list gathers entries from many rooms.
      for (int index : ListsOf(r.room)) lists.Merge(index, bytes);
    }
    if (r.extras) r.extras(files);
  }
  // The new game's first rooms play the demo's scenes.
  demo::Files demoRooms;
  demo::AddRooms(demoRooms);
  // Only paths that begin with event/evd/ are taken; the demo's room files have already come in
  // through DemoRoom and the table.
  for (const demo::File& f : demoRooms)
    if (f.path.rfind("event/evd/", 0) == 0) files.push_back(f);
  for (const std::string& scene : demo::SceneNames()) demo::AddWalkMovie(files, "movie/" + scene + ".sfd");
  // Has to wait until the loop over the rooms is done, or the entries of later rooms would be
  // missing.
  lists.AddTo(files);
  for (const char* name : kCharacters) demo::AddWalkCharacter(files, name);
  for (const char* code : kCalls) demo::AddWalkCall(files, code);
  // A file named twice keeps its first bytes.
  demo::Files unique;
  std::set<std::string> seen;
  // The set holds its own copy of the path, so the file can be moved out once the path has been
  // recorded. The order of the files that remain is unchanged.
  for (demo::File& f : files)
    if (seen.insert(f.path).second) unique.push_back(std::move(f));
  return unique;
}

}  // namespace walk
