/*
 * Runs each content builder over one list, and answers lookups by building that whole list anew on
 * every call.
 */
#include "demo_files.h"

#include "prog/scenario/data/tag_block.h"

namespace demo {

Files All() {
  Files files;
  AddScreens(files);
  AddFonts(files);
  AddRooms(files);
  AddEnemies(files);
  AddPlayer(files);
  AddModels(files);
  AddSounds(files);
  AddMovies(files);
  AddSubScreens(files);
  return files;
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  for (const File& f : All())
    if (f.path == path) return f.bytes;
  return {};
}

std::vector<std::vector<uint8_t>> RoomBlocks(const char* tag) {
  std::vector<std::vector<uint8_t>> blocks;
  for (File& f : All()) {
    // The length test comes first: on a shorter path size() - 4 would wrap and compare would
    // throw.
    if (f.path.rfind("st", 0) != 0 || f.path.size() < 4 || f.path.compare(f.path.size() - 4, 4, ".dat") != 0) continue;
    uint32_t length = 0;
    if (const uint8_t* b = TagBlockFind(f.bytes.data(), static_cast<uint32_t>(f.bytes.size()), tag, 0, &length))
      blocks.emplace_back(b, b + length);
  }
  // The blocks are copies, since the list they were found in is gone after the loop.
  return blocks;
}

}  // namespace demo
