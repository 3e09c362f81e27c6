// Builds the small demo data set that lets the program start on a machine without game data: the
// configuration file, the title package (its texture sets, logo and menus), the option package's
// loading picture, the core package (the system messages and the HUD), the fonts, and the first room
// of a new game with its placement list and sound sets, in their formats (the screens' data are the
// screen tests' builders). Files that exist are left alone, so real data copied into the folder is
// never overwritten.
//
// usage: demo_data <folder>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dwr/files/dwr_stream.h"
#include "menu/screen_data.h"
#include "prog/runtime/reader/link_file.h"

namespace fs = std::filesystem;

namespace {

void PutLE32(std::vector<uint8_t>& out, size_t at, uint32_t v) { DwrStoreLE32(out.data() + at, v); }

// A package of `slots` absent entries: u32 count, then count u32 offsets of 0.
std::vector<uint8_t> EmptyDataPack(uint32_t slots) {
  std::vector<uint8_t> pack(4 + 4 * slots, 0);
  PutLE32(pack, 0, slots);
  return pack;
}

// A link file whose directory holds no pieces.
std::vector<uint8_t> EmptyLinkFile() {
  std::vector<uint8_t> file(LINK_DIRECTORY_SIZE, 0);
  LinkEntry end{};
  end.type = LINK_END;
  LinkEntryStore(file.data() + LINK_HEADER_SIZE, end);
  return file;
}

// A room sound table that lists no rooms: the offset-table and room-list words, then the list's end.
std::vector<uint8_t> EmptyBgmTable() {
  std::vector<uint8_t> table(12, 0);
  PutLE32(table, 0, 12);
  PutLE32(table, 4, 8);
  DwrStoreLE16(table.data() + 8, 0xFFFF);
  return table;
}

// A tagged-block file of no blocks: the count and three unused words.
std::vector<uint8_t> EmptyTagFile() { return std::vector<uint8_t>(16, 0); }

bool WriteIfMissing(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::error_code ec;
  if (fs::exists(path, ec)) return true;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "demo_data: %s could not be written\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: demo_data <folder>\n");
    return 2;
  }
  const fs::path root = argv[1];
  const std::string ini =
      "[SCREEN]\r\nSizeX=1024\r\nSizeY=600\r\nMode=1\r\nType=1\r\n";
  bool ok = WriteIfMissing(root / "SetupTool.ini", std::vector<uint8_t>(ini.begin(), ini.end()));
  ok &= WriteIfMissing(root / "SS" / "cmn" / "title.snd", EmptyLinkFile());
  for (const char* language : {"jpn", "eng", "ger", "fra", "esp", "ita"}) {
    ok &= WriteIfMissing(root / "SS" / language / "title.dat", menutest::TitlePackage());
    ok &= WriteIfMissing(root / "SS" / language / "option.dat", menutest::OptionPackage());
  }
  std::vector<std::vector<uint8_t>> core(41);
  core[9] = menutest::SystemMessages();
  core[28] = menutest::HudTextures();
  core[30] = menutest::HudLayout();
  ok &= WriteIfMissing(root / "etc" / "core.dat", menutest::Package(core));
  ok &= WriteIfMissing(root / "Font" / "common_p.fnt", menutest::LetterFontFile(32));
  ok &= WriteIfMissing(root / "Font" / "common_j.fnt", menutest::LetterFontFile(28));
  ok &= WriteIfMissing(root / "Font" / "system_j.fnt", menutest::LetterFontFile(20));
  ok &= WriteIfMissing(root / "etc" / "core.snd", EmptyLinkFile());
  ok &= WriteIfMissing(root / "bgm" / "bgmtbl.dat", EmptyBgmTable());
  ok &= WriteIfMissing(root / "etc" / "memcard.dat", EmptyDataPack(0));  // the memory-card screen data
  ok &= WriteIfMissing(root / "etc" / "embrek00.esl", std::vector<uint8_t>(8192, 0));  // no enemies placed
  ok &= WriteIfMissing(root / "st1" / "r120.dat", EmptyTagFile());
  ok &= WriteIfMissing(root / "st1" / "r120.snd", EmptyLinkFile());
  return ok ? 0 : 1;
}
