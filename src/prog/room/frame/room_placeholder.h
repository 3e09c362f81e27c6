// A room with no script of its own: its set-up takes a one-byte work block into the room's own pointer,
// which nothing reads, and its per-frame function does nothing.
#pragma once

#include <cstdint>

#include "prog/room/frame/room_frame.h"

#define ROOM_PLACEHOLDER(n)                                                             \
  namespace {                                                                           \
  uint8_t* g_r##n##Work = nullptr;                                                      \
  }                                                                                     \
  void R##n##Init() { g_r##n##Work = static_cast<uint8_t*>(RoomWorkAlloc(1)); }         \
  void R##n##Frame() {}
