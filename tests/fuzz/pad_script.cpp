// fuzz-link: dwr
// The pad script's text form on arbitrary bytes: a parse either fails with a line number or gives
// steps whose text form parses back into the same steps; then the script drives a few pad reads.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dwr/input/dwr_pad_script.h"

namespace {

void WriteFile(const std::string& path, const char* text) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fputs(text, f);
    std::fclose(f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("FUZZ_WRITE_SEEDS")) {
    const char* seeds[] = {
        "# boot, then the title\n120 -\n5 start\n30 -\n",
        "2 r1+cross main=127,-127 sub=-5,+6\n\n1 up+left # turning\n",
        "4294967295 select\n0 cross\n",
        "1 - main=128,0\n3 jump\n",
    };
    int n = 0;
    for (const char* s : seeds) WriteFile(std::string(dir) + "/seed" + std::to_string(n++), s);
    std::exit(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  DwrPadScript script;
  std::string error;
  if (!script.Parse(text, &error)) {
    if (error.rfind("line ", 0) != 0) std::abort();
    return 0;
  }
  uint64_t frames = 0;
  for (const DwrPadStep& s : script.Steps()) {
    if (s.frames == 0 || (s.buttons & ~DWR_PAD_BUTTONS_ALL) || s.mainX < -127 || s.mainY < -127 || s.subX < -127 ||
        s.subY < -127)
      std::abort();
    frames += s.frames;
  }
  if (frames != script.Frames()) std::abort();
  DwrPadScript again;
  if (!again.Parse(script.Text(), &error) || again.Steps() != script.Steps()) std::abort();

  DwrPadScriptInstall(&script);
  uint8_t record[32] = {};
  for (int i = 0; i < 8; ++i) DwrPadRead(record);
  if (DwrPadScriptFrame() != 8) std::abort();
  DwrPadScriptInstall(nullptr);
  return 0;
}
