// The sub-screens' files: the common screen data and the case data of the language folder, the
// communicator's screen data, stage 1's operator package and the conversation of call 101 that r100
// rings. Their slots are empty: the screens open on them and show nothing of their own.
#include "demo_files.h"
#include "scenario/data_packs.h"

namespace demo {
namespace {

std::vector<uint8_t> EmptyPack(size_t slots) { return scenario_test::DataPack(std::vector<std::vector<uint8_t>>(slots)); }

}  // namespace

void AddSubScreens(Files& files) {
  files.push_back({"SS/eng/ss_cmmn.dat", EmptyPack(20)});
  files.push_back({"SS/eng/ss_pzzl.dat", EmptyPack(16)});
  files.push_back({"SS/eng/ss_term.dat", EmptyPack(16)});
  files.push_back({"op/op01.dat", EmptyPack(32)});
  files.push_back({"SS/cmn/ss_oc101.dat", EmptyPack(4)});
}

}  // namespace demo
