// fuzz-link: dwr
// The key configuration on arbitrary "SetupTool.ini" contents: the bindings read through the profile
// rules, every line's value parsed on its own, then one pass of the pad emulation into a record.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dwr/input/dwr_keyconfig.h"

namespace {

// Set once at start-up and rewritten for each input. It is a global because the exit handler, a
// plain function pointer, can capture nothing.
std::string g_path;

// Mode "wb" truncates, so no tail of a longer earlier input stays in the file; size 0 leaves it
// empty.
void WriteFile(const std::string& path, const void* data, size_t size) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A seed run exits here, before the temporary file exists.
  if (const char* dir = std::getenv("FUZZ_WRITE_SEEDS")) {
    const char* seeds[] = {
        "[KEYBOARD]\nAction=DIK_SPACE\nRun=none\n[PAD]\nAction=none\nRun=0\nCameraUp=rz-\n",
        "; comment\n[ pad ]\n  Foward = \"ay-\"\nBack='ay+'\nMap=12abc\nOption=s1+\n",
        "[SCREEN]\nSizeX=1024\n[KEYBOARD]\nFoward=DIK_W\nFoward=DIK_UP\nStatus=Error\n",
    };
    int n = 0;
    for (const char* s : seeds) {
      const std::string path = std::string(dir) + "/seed" + std::to_string(n++);
      WriteFile(path, s, std::char_traits<char>::length(s));
    }
    std::exit(0);
  }
  // mkstemp overwrites the X's in place, so this must be a writable array; its descriptor is
  // closed because WriteFile reopens the file by name.
  char pattern[] = "/tmp/fuzz_keyconfig_XXXXXX";
  const int fd = mkstemp(pattern);
  if (fd >= 0) close(fd);
  g_path = pattern;
  std::atexit([] { std::remove(g_path.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteFile(g_path, data, size);
  DwrKeyConfig config;
  if (config.LoadFrom(g_path) != 1) std::abort();  // the built-in defaults always resolve
  for (int b = 0; b < DWR_PAD_BITS; ++b) (void)config.GetKeyCode(b);

  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  // With <=, the empty piece after a last newline is parsed too: "a=1\n" has size 4, so start goes
  // 0, 4, 5 and then stops.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    // Only the first '=' splits: "Run=a=b" gives "a=b".
    const size_t eq = line.find('=');
    DwrBinding binding;
    (void)DwrKeyConfig::ParseValue(eq == std::string::npos ? line : line.substr(eq + 1), binding);
    start = end + 1;
  }

  config.Update(nullptr, nullptr);
  return 0;
}
