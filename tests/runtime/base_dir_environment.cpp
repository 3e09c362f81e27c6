// Every runtime test process gets a temporary base directory of its own, so that tests that boot the
// game (whose card check writes the save file) never touch the current directory. Fixtures that need a
// particular folder set their own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "dwr/files/dwr_path.h"

namespace {

class BaseDirEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/game_test_base_XXXXXX";
    if (const char* made = mkdtemp(pattern)) {
      dir_ = made;
      DwrSetBaseDirectory(dir_);
    }
  }
  void TearDown() override {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }

 private:
  std::string dir_;
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new BaseDirEnvironment);

}  // namespace
