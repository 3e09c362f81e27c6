// The game booted on the whole demo data set, headless (the null platform), for the suites that play
// it with the keys: the set written into a folder of its own, the movie decoder installed (r100 plays
// a movie on its first entry, as the program does), the keys released after every test.
#pragma once

#include <string>

#include "demo_files.h"
#include "dwr/dwr_temp_tree.h"
#include "host/movie/ffmpeg/ffmpeg_decoder.h"
#include "null_game.h"

class DemoGameOnData : public NullGame {
 protected:
  static void SetUpTestSuite() {
    tree_ = new DwrTempTree;
    base_ = new DwrBaseScope(tree_->Root());
    for (const demo::File& f : demo::All()) tree_->File(f.path, std::string(f.bytes.begin(), f.bytes.end()));
    host::MovieUseFfmpeg();
    NullGame::SetUpTestSuite();
  }
  static void TearDownTestSuite() {
    NullGame::TearDownTestSuite();
    delete base_;
    delete tree_;
  }
  void TearDown() override {
    host::NullInputReset();
    NullGame::TearDown();
  }
  static inline DwrTempTree* tree_ = nullptr;
  static inline DwrBaseScope* base_ = nullptr;
};
