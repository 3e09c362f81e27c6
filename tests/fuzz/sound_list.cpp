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
      // A room list in banks, with comments after the entries, long and signed numbers and blank runs.
      "// room 10b\r\n\"r10b_00.ogg\", 0, door\r\n\"r10b_01.ogg\",\t1 , loop / x\r\n0,2,\r\n"
      "\"r10b_02.ogg\",123456789012,\r\n\"r10b_03.ogg\",4-2,\r\n  \t \r\n12,3,\r\n\"r10b_04.ogg\",,\r\n"
      "\"\",0,\r\n7,0\r\n\"r10b_05.ogg\",1,\r\n",
      // A weapon and a foot list: one line each, the last without its comma or newline.
      "\"wep10_fire.ogg\",0,\n\"wep10_reload.ogg\",2,\n\"wep10_empty.ogg\",0",
      "\"foot_stone.ogg\",0,\n\"foot_metal.ogg\",0,\n//\n1,1,\n\"foot_water.ogg\",3",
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
