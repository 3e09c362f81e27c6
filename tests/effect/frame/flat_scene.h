// The frame's flat layer drawn through the frame draw into the letterbox of a 128 x 96 back buffer:
// a 2D quad of a checker picture loaded from a texture pack into slot 0 (bucket 13, at console
// (100, 100), 200 x 150) under a half-black pass-1 fade of table 15.
#pragma once

#include <vector>

#include "dwr/entry/dwr_config.h"
#include "dwr/entry/dwr_frame.h"
#include "dwr/render/dwr_device.h"
#include "prog/effect/fade/fade.h"
#include "prog/effect/frame/frame_requests.h"
#include "prog/effect/frame/sprite_2d.h"
#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/memory/work.h"
#include "render/idtex/tex_pack_builder.h"

namespace flatscene {

constexpr int kWidth = 128, kHeight = 96;

// An 8 x 8 picture of 32-bit console colours (red in the low byte, alpha 0x80 opaque): red and blue
// squares of four pixels.
inline std::vector<uint8_t> CheckerPack() {
  std::vector<uint32_t> colours;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) colours.push_back(((x / 4 + y / 4) % 2) ? 0x80FF2000u : 0x800020FFu);
  return texpack::Build({{8, 8, 0, 0, texpack::Words(colours), {}}});
}

class Scene {
 public:
  // The configured screen must be kWidth x kHeight and the device made.
  Scene() : pack_(CheckerPack()) {
    WorkRecordsClear();
    DwrFrameResetPacing();
    MainViewSetup();
    Sprite2DLoadTpl(pack_.data(), static_cast<uint32_t>(pack_.size()));
    FadeReset();
  }
  ~Scene() {
    Sprite2DLoadTpl(nullptr, 0);
    FadeReset();
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // The frame's registrations and draw requests.
  void Register() {
    DrawRegisterReset();
    GameNodeListsClear();
    Sprite2DFrameReset();
    DrawRegister(this, Quad, 13, 4);
    FadeSet(1, 0x80000000u, 0x80000000u, 0, 0.0f, FADE_MODE_PASS_1);
    FadeUpdate(1);
    FrameDrawRequests();
  }
  void Draw() {
    DwrTheDevice().Clear();
    DwrFrameDraw(GameMainNodeList());
  }

 private:
  static void Quad(void*) { Sprite2DQuad(0, 100.0f, 100.0f, 0.0f, 200.0f, 150.0f); }
  std::vector<uint8_t> pack_;
};

}  // namespace flatscene
