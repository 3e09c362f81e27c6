// The buffers a sub-screen visit runs on (load, model, draw arena) and the common file, handed to a
// fresh context the way the sub-screen task fills it; shared by the visit tests and the fuzz target.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "prog/menu/subscreen/ss_context.h"

namespace menu_test {

struct SsVisitBuffers {
  static constexpr uint32_t kLoadCapacity = 0x40000, kModelCapacity = 0x20000;
  std::vector<uint8_t> load = std::vector<uint8_t>(kLoadCapacity);
  std::vector<uint8_t> model = std::vector<uint8_t>(kModelCapacity);
  std::vector<uint8_t> draw = std::vector<uint8_t>(2 * SS_DRAW_HALF_SIZE);
  std::vector<uint8_t> commonData;

  // A fresh context on the buffers, with the language path "SS/eng/".
  void Fill(SsContext* c) {
    *c = SsContext{};
    std::strcpy(c->path, "SS/eng/");
    c->loadBuffer = load.data();
    c->loadCapacity = kLoadCapacity;
    c->modelBuffer = model.data();
    c->modelCapacity = kModelCapacity;
    c->commonData = commonData.data();
    c->commonDataSize = static_cast<uint32_t>(commonData.size());
    SsDrawArenaInit(&c->draw, draw.data(), SS_DRAW_HALF_SIZE);
  }
};

}  // namespace menu_test
