/*
 * Passes calls that arrive through the world's menu port on to the free functions of the layout,
 * message and HUD services, with arguments and results unchanged. One object without state does
 * this, and MenuWorldPortInstall hands its address to the port. Since nothing is checked or
 * remembered on the way, the rules for sets, elements and windows are those of the service called.
 */
#include "prog/menu/port/menu_world_port.h"

#include "prog/menu/item/item_hud.h"
#include "prog/menu/layout/layout.h"
#include "prog/menu/layout/layout_service.h"
#include "prog/menu/mes/mes.h"
#include "prog/menu/mes/mes_service.h"
#include "prog/world/seam/world_menu_port.h"

namespace {

// Each override has the name of the free function it calls, so the leading :: is essential:
// without it the name would find the member itself and the call would recurse without end. A port
// method not overridden here keeps the behaviour of WorldMenuLeast.
class WorldForm final : public WorldMenuLeast {
 public:
  void LayoutLoad(const void* block, int filter, int set, int bucket, int priority, int mode) override {
    ::LayoutLoad(block, filter, set, bucket, priority, mode);
  }
  void LayoutUnload(int filter, int set) override { ::LayoutUnload(filter, set); }
  void LayoutElementShow(int set, int element, int on) override { ::LayoutElementShow(set, element, on); }
  // The place comes back by value, so a caller that changes it has to hand it back through
  // LayoutElementPlaceSet.
  LayoutPlace LayoutElementPlaceGet(int set, int element) override { return ::LayoutElementPlaceGet(set, element); }
  void LayoutElementPlaceSet(int set, int element, const LayoutPlace& place) override {
    ::LayoutElementPlaceSet(set, element, place);
  }
  void LayoutElementStyleSet(int set, int element, int style) override {
    ::LayoutElementStyleSet(set, element, style);
  }
  void LayoutElementRotationSet(int set, int element, float x, float y, float z) override {
    ::LayoutElementRotationSet(set, element, x, y, z);
  }
  void LayoutElementTrackDrop(int set, int element, int track) override {
    ::LayoutElementTrackDrop(set, element, track);
  }
  void LayoutElementScrollSet(int set, int element, float first, float second) override {
    ::LayoutElementScrollSet(set, element, first, second);
  }
  void LayoutElementScaleSet(int set, int element, float x, float y) override {
    ::LayoutElementScaleSet(set, element, x, y);
  }
  void LayoutElementSizeGet(int set, int element, float* width, float* height) override {
    ::LayoutElementSizeGet(set, element, width, height);
  }
  void LayoutElementSizeSet(int set, int element, float width, float height) override {
    ::LayoutElementSizeSet(set, element, width, height);
  }
  float LayoutElementReference(int set, int element) override { return ::LayoutElementReference(set, element); }
  uint8_t LayoutElementAlpha(int set, int element) override { return ::LayoutElementAlpha(set, element); }
  uint16_t LayoutElementTrackFrame(int set, int element, int which) override {
    return ::LayoutElementTrackFrame(set, element, which);
  }
  void LayoutElementTrackFrameSet(int set, int element, int which, uint16_t frame) override {
    ::LayoutElementTrackFrameSet(set, element, which, frame);
  }
  void MesWindowOpen(int message, int x, int y, uint32_t flags, int window, int colour, int style) override {
    ::MesWindowOpen(message, x, y, flags, window, colour, style);
  }
  void MesClose(int window) override { ::MesClose(window); }
  void MesSetStyle(int window, int style) override { ::MesSetStyle(window, style); }
  void MesSetCharSize(int window, int width, int height) override { ::MesSetCharSize(window, width, height); }
  int8_t MesGlyphHeight(int style) override { return ::MesGlyphHeight(style); }
  // The 4 in the parameter is not enforced by the language; the pointer must reach four bytes here
  // and in MesColourSet.
  void MesColourGet(uint8_t rgba[4]) override { ::MesColourGet(rgba); }
  void MesColourSet(const uint8_t rgba[4]) override { ::MesColourSet(rgba); }
  HudWeaponInfo HudWeaponQuery() override { return ::HudWeaponQuery(); }
};

}  // namespace

// The form is a function-local static, built on the first call and alive until the program ends,
// so a pointer kept by the port stays valid. Calling again installs the same object.
void MenuWorldPortInstall() {
  static WorldForm form;
  WorldMenuPortInstall(&form);
}
