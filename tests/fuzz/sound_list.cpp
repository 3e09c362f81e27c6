// The sound-list scanner on arbitrary text: every entry's name is text of the list, and every
// sub-bank a value a control line gave.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_seeds.h"
#include "prog/sound/list/snd_list.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* folder = std::getenv("FUZZ_WRITE_SEEDS");
  if (!folder) return 0;
  const char* seeds[] = {
      "// player sounds\n\"pl_step.ogg\",0, step\n\"pl_loop.ogg\",1,\n\"pl_bgm.ogg\",4410, stream\n",
      "\"a.ogg\",0,\n0,2,\n\"b.ogg\",0,\n1,-1,\n\"c.ogg\",0,\n",
      "\"a.ogg\",0\n\"b.ogg\",-12,\r\n/\n\"x",
  };
  int n = 0;
  for (const char* s : seeds) FuzzWriteSeed(folder, n++, s, std::strlen(s));
  std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> text(data, data + size);
  const std::vector<SndListEntry> entries = SndListScan(text.data(), text.size());
  const std::string all(text.begin(), text.end());
  for (const SndListEntry& e : entries) {
    if (e.name.size() > size || all.find(e.name) == std::string::npos) std::abort();
    if (e.subBank < 0) std::abort();
  }
  return 0;
}
