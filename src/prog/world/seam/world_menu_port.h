// What the world core asks of the menus besides the HUD's layouts (hud/hud_layout.h): the layout elements and
// message windows of the first-person overlays, the preset camera's layout and the action prompts, and the
// equipped weapon as the HUD shows it. The menus install their form at start-up (MenuWorldPortInstall); tests
// bind their own. The least form is a game without menus.
#pragma once

#include <cstdint>

class ModelObject;
struct Vec4;

// A layout element's place: x, y and the two further position values. An element that is not loaded
// answers zeros.
struct LayoutPlace {
  float x, y;
  float extra[2];  // the two further position values
};

// The equipped weapon as the HUD shows it: its class and sub-class, its rounds, and whether it counts
// rounds and has ammunition left in the case; no weapon is class 0.
struct HudWeaponInfo {
  int weaponClass = 0, subClass = 0;
  int rounds = 0;
  bool noCount = false;
  bool outOfAmmo = false;
};

class WorldMenuPort {
 public:
  virtual ~WorldMenuPort() = default;
  // Layouts: a block loaded (the form without a length, which loads nothing until its callers pass one) and
  // unloaded; elements by (set, element id).
  virtual void LayoutLoad(const void* block, int filter, int set, int bucket, int priority, int mode) = 0;
  virtual void LayoutUnload(int filter, int set) = 0;
  virtual void LayoutElementShow(int set, int element, int on) = 0;
  virtual LayoutPlace LayoutElementPlaceGet(int set, int element) = 0;
  virtual void LayoutElementPlaceSet(int set, int element, const LayoutPlace& place) = 0;
  virtual void LayoutElementStyleSet(int set, int element, int style) = 0;
  virtual void LayoutElementRotationSet(int set, int element, float x, float y, float z) = 0;
  virtual void LayoutElementTrackDrop(int set, int element, int track) = 0;
  virtual void LayoutElementScrollSet(int set, int element, float first, float second) = 0;
  virtual void LayoutElementScaleSet(int set, int element, float x, float y) = 0;
  virtual void LayoutElementSizeGet(int set, int element, float* width, float* height) = 0;
  virtual void LayoutElementSizeSet(int set, int element, float width, float height) = 0;
  virtual float LayoutElementReference(int set, int element) = 0;
  virtual uint8_t LayoutElementAlpha(int set, int element) = 0;
  virtual uint16_t LayoutElementTrackFrame(int set, int element, int which) = 0;
  virtual void LayoutElementTrackFrameSet(int set, int element, int which, uint16_t frame) = 0;
  // Message windows: opened, closed, a window's style and character size, a style's glyph height and the
  // message colour (r, g, b, a).
  virtual void MesWindowOpen(int message, int x, int y, uint32_t flags, int window, int colour, int style) = 0;
  virtual void MesClose(int window) = 0;
  virtual void MesSetStyle(int window, int style) = 0;
  virtual void MesSetCharSize(int window, int width, int height) = 0;
  virtual int8_t MesGlyphHeight(int style) = 0;
  virtual void MesColourGet(uint8_t rgba[4]) = 0;
  virtual void MesColourSet(const uint8_t rgba[4]) = 0;
  // The equipped weapon as the HUD shows it (class 0: none).
  virtual HudWeaponInfo HudWeaponQuery() = 0;
};

// Without the menus nothing is loaded or shown, an element answers zeros (as one that is not loaded does) and
// no weapon is equipped.
class WorldMenuLeast : public WorldMenuPort {
 public:
  // Without the layout manager (prog/menu/layout).
  void LayoutLoad(const void*, int, int, int, int, int) override {}
  void LayoutUnload(int, int) override {}
  void LayoutElementShow(int, int, int) override {}
  LayoutPlace LayoutElementPlaceGet(int, int) override { return {}; }
  void LayoutElementPlaceSet(int, int, const LayoutPlace&) override {}
  void LayoutElementStyleSet(int, int, int) override {}
  void LayoutElementRotationSet(int, int, float, float, float) override {}
  void LayoutElementTrackDrop(int, int, int) override {}
  void LayoutElementScrollSet(int, int, float, float) override {}
  void LayoutElementScaleSet(int, int, float, float) override {}
  void LayoutElementSizeGet(int, int, float* width, float* height) override {
    *width = 0.0f;
    *height = 0.0f;
  }
  void LayoutElementSizeSet(int, int, float, float) override {}
  float LayoutElementReference(int, int) override { return 0.0f; }
  uint8_t LayoutElementAlpha(int, int) override { return 0; }
  uint16_t LayoutElementTrackFrame(int, int, int) override { return 0; }
  void LayoutElementTrackFrameSet(int, int, int, uint16_t) override {}
  // Without the messages (prog/menu/mes).
  void MesWindowOpen(int, int, int, uint32_t, int, int, int) override {}
  void MesClose(int) override {}
  void MesSetStyle(int, int) override {}
  void MesSetCharSize(int, int, int) override {}
  int8_t MesGlyphHeight(int) override { return 0; }
  void MesColourGet(uint8_t rgba[4]) override { for (int i = 0; i < 4; ++i) rgba[i] = 0; }
  void MesColourSet(const uint8_t[4]) override {}
  // Without the inventory (prog/menu/item).
  HudWeaponInfo HudWeaponQuery() override { return {}; }
};

// The form in use: a test's bound one, else the installed owner's, else the least.
WorldMenuPort& WorldMenuPortGet();
// The owner's form beneath any bound one (the least until one is installed).
WorldMenuPort& WorldMenuPortInstalled();
void WorldMenuPortInstall(WorldMenuPort* owner);
// A test's form; null: the installed one again.
void WorldMenuPortBind(WorldMenuPort* port);
