// The demo data set read back through the game's readers: every room file's blocks are found where
// the room set-up looks for them, and the game booted on the whole set goes through the title's new
// game into r120 and on into r100 without a single error line.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "demo_files.h"
#include "dwr/dwr_temp_tree.h"
#include "dwr/files/dwr_stream.h"
#include "dwr/render/model/dwr_model.h"
#include "dwr/sound/dwr_ogg.h"
#include "host/movie/ffmpeg/ffmpeg_decoder.h"
#include "host/movie/movie_decoder.h"
#include "demo_data/demo_game.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/game/states/game.h"
#include "prog/scenario/data/tag_block.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/sound/list/snd_list.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/collision/hit_system.h"
#include "scenario/scenario_fixtures.h"

namespace demo_data_demo_data_test {

namespace {

const demo::File* Find(const demo::Files& files, const std::string& path) {
  for (const demo::File& f : files)
    if (f.path == path) return &f;
  return nullptr;
}

TEST(DemoFiles, EachPathIsWrittenOnceAndNoneIsEmpty) {
  std::set<std::string> seen;
  for (const demo::File& f : demo::All()) {
    EXPECT_TRUE(seen.insert(f.path).second) << f.path << " is listed twice";
    EXPECT_FALSE(f.bytes.empty()) << f.path;
  }
}

// The blocks each room's set-up and code look up, by tag (and the blocks r100 takes by number).
TEST(DemoFiles, TheRoomFilesHoldTheirBlocks) {
  demo::Files files = demo::All();
  struct Room {
    const char* path;
    std::vector<const char*> tags;
    uint32_t blocks;
  };
  const Room rooms[] = {{"st1/r120.dat", {"CNS", "SAT", "EAT", "CAM", "LIT", "MDT"}, 6},
                        {"st1/r100.dat", {"CNS", "SAT", "EAT", "CAM", "LIT", "EFF", "AEV", "ITA", "MDT", "ETM", "ETS"}, 49}};
  for (const Room& room : rooms) {
    SCOPED_TRACE(room.path);
    demo::File* f = const_cast<demo::File*>(Find(files, room.path));
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(TagBlockCountFits(f->bytes.data(), uint32_t(f->bytes.size())));
    EXPECT_GE(DwrLoadLE32(f->bytes.data()), room.blocks);
    for (const char* tag : room.tags) {
      uint32_t length = 0;
      EXPECT_NE(TagBlockFind(f->bytes.data(), uint32_t(f->bytes.size()), tag, 0, &length), nullptr) << tag;
      EXPECT_GT(length, 0u) << tag;
    }
  }
}

// Every sound decodes; r100's music (track 0, where the music table points) is eight seconds of stereo.
TEST(DemoFiles, TheSoundsDecode) {
  const demo::Files files = demo::All();
  int sounds = 0;
  for (const demo::File& f : files) {
    if (f.path.size() < 4 || f.path.compare(f.path.size() - 4, 4, ".ogg") != 0) continue;
    std::vector<uint8_t> pcm;
    host::WaveFormat format{};
    std::string error;
    EXPECT_TRUE(DwrOggDecode(f.bytes.data(), uint32_t(f.bytes.size()), &pcm, &format, &error)) << f.path << ": " << error;
    EXPECT_FALSE(pcm.empty()) << f.path;
    ++sounds;
  }
  EXPECT_GE(sounds, 30);
  std::string track = BgmTrackPath(0, 0);
  for (char& c : track) c = c == '\\' ? '/' : c;
  const demo::File* music = Find(files, track);
  ASSERT_NE(music, nullptr) << track;
  std::vector<uint8_t> pcm;
  host::WaveFormat format{};
  std::string error;
  ASSERT_TRUE(DwrOggDecode(music->bytes.data(), uint32_t(music->bytes.size()), &pcm, &format, &error)) << error;
  EXPECT_EQ(format.channels, 2);
  EXPECT_GE(pcm.size(), 8u * 22050u * 4u);
}

// Every scene is a whole event file, named as the path that plays it, with the movie the event player
// plays beside it.
TEST(DemoFiles, TheScenesAreWholeEventFiles) {
  int scenes = 0;
  for (const demo::File& f : demo::All()) {
    if (f.path.size() < 4 || f.path.compare(f.path.size() - 4, 4, ".evd") != 0) continue;
    char fault[96] = "";
    EXPECT_TRUE(EvtFileCheck(f.bytes.data(), uint32_t(f.bytes.size()), fault, sizeof fault)) << f.path << ": " << fault;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.bytes.data())), f.path);
    ++scenes;
  }
  EXPECT_EQ(scenes, 10);
  const demo::Files files = demo::All();
  for (const std::string& scene : demo::SceneNames()) {
    EXPECT_NE(Find(files, "event/evd/" + scene + ".evd"), nullptr) << scene;
    EXPECT_NE(Find(files, "movie/" + scene + ".mpg"), nullptr) << scene;
  }
}

// Every drawing model loads through the model reader and holds triangles.
TEST(DemoFiles, TheDrawingModelsLoad) {
  int models = 0;
  for (const demo::File& f : demo::All()) {
    if (f.path.size() < 4 || f.path.compare(f.path.size() - 4, 4, ".pmd") != 0) continue;
    DwrModel model;
    EXPECT_TRUE(model.LoadFromMemory(f.bytes.data(), uint32_t(f.bytes.size()), 0)) << f.path;
    EXPECT_GT(model.CountTriangles(), 0) << f.path;
    ++models;
  }
  EXPECT_GE(models, 60);
}

// Each movie (r100's area movie, its first-entry scene, the title's attract clip) opens through the
// game's movie decoder and gives its three seconds of pictures and sound.
TEST(DemoFiles, TheMoviesPlay) {
  host::MovieUseFfmpeg();
  for (const char* path : {"movie/r100c00.mpg", "movie/r100s40.mpg", "movie/demo1.mpg"}) {
    const std::vector<uint8_t> movie = demo::FileBytes(path);
    ASSERT_FALSE(movie.empty()) << path;
    std::string error;
    std::unique_ptr<host::MovieDecoder> decoder = host::MovieDecoderOpen(host::MovieMemoryInput(movie), &error);
    ASSERT_NE(decoder, nullptr) << path << ": " << error;
    EXPECT_EQ(decoder->Info().width, 320u) << path;
    EXPECT_TRUE(decoder->Info().hasSound) << path;
    host::MovieFrame frame;
    int pictures = 0;
    while (decoder->NextFrame(frame)) ++pictures;
    EXPECT_GE(pictures, 85) << path;
  }
}

// The game on the demo data, headless.
using DemoGame = DemoGameOnData;

TEST_F(DemoGame, ANewGameReachesR120ThenR100WithNoErrorLine) {
  testing::internal::CaptureStderr();
  StartNewGame();
  EXPECT_EQ(g_SystemWork->game.currentRoom, 0x120);
  for (int i = 0; i < 30; ++i) Frame();
  EnterRoom(0x100);
  EXPECT_EQ(g_SystemWork->game.currentRoom, 0x100);
  for (int i = 0; i < 60; ++i) Frame();
  // The scenery's set objects carry their drawing models on the data node the draw walks.
  for (int k : {0, 1, 35}) {
    ModelObject* scenery = SetObjGet(k);
    ASSERT_NE(scenery, nullptr) << k;
    ASSERT_NE(scenery->dataList, nullptr) << k;
    EXPECT_NE(scenery->dataList->drawModel, nullptr) << k;
  }
  // The common enemy of the placement list stands in r100.
  EnemyBase* enemy = EmFindBySetNo(0);
  ASSERT_NE(enemy, nullptr);
  EXPECT_TRUE(EmIsCommonFamily(enemy->id));
  EXPECT_GT(enemy->hp, 0);
  // r100's room sounds come from its list (the null host has no sound device to load them into).
  const SndLists& lists = SndListsGet();
  ASSERT_EQ(lists.roomListRoom, 0x100);
  ASSERT_EQ(lists.room.count(0), 1u);
  EXPECT_EQ(lists.room.at(0).size(), 42u);
  uint32_t sets = 0;
  EXPECT_NE(BgmTableRoomEntries(0x100, &sets), nullptr);
  EXPECT_EQ(sets, 2u);
  std::istringstream err(testing::internal::GetCapturedStderr());
  for (std::string line; std::getline(err, line);) ADD_FAILURE() << line;
}

}  // namespace

}  // namespace demo_data_demo_data_test
