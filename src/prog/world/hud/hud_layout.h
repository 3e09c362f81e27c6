// What the HUD does to the screen layouts, elements addressed by (set, element id): the HUD's port of
// the menus' layout manager. The menus install their form at start-up (MenuHudLayoutInstall); tests
// bind one that records. The least form is a screen without layouts.
#pragma once

#include <cstdint>

enum : int { HUD_LAYOUT_ALL = 255, HUD_TRACKS_ALL = 0xF };

class HudLayoutPort {
 public:
  virtual ~HudLayoutPort() = default;
  virtual void Reset() = 0;
  virtual bool IsLoaded(int set) = 0;
  // Loads element (255: all) of the layout block in core data slot `slot` into the set.
  virtual void Load(int slot, int element, int set) = 0;
  virtual void Unload(int element, int set) = 0;
  virtual void Show(int set, int element, bool on) = 0;  // the visible bit
  virtual bool Shown(int set, int element) = 0;
  virtual void SetTracks(int set, int element, uint8_t bits) = 0;  // the running tracks (low four bits)
  virtual uint8_t Tracks(int set, int element) = 0;
  virtual void SetFrame(int set, int element, int frame) = 0;  // every track's frame counter
  virtual uint16_t Frame(int set, int element) = 0;           // the first track's
  virtual int EndTime(int set, int element) = 0;              // the last key time of its last track
  virtual void SetRotation(int set, int element, float degrees) = 0;
  virtual void SetImageFrame(int set, int element, int frame) = 0;
  virtual void GetColours(int set, int element, uint8_t colours[2][4]) = 0;
  virtual void SetColours(int set, int element, const uint8_t colours[2][4]) = 0;
  virtual int Pattern(int set, int element) = 0;
  // Takes the pattern field and sets the element's flag bit 0x4.
  virtual void SetPattern(int set, int element, int pattern) = 0;
  virtual void Attach(int childSet, int child, int parentSet, int parent) = 0;
  virtual void MoveX(int set, int element, float dx) = 0;
};

// Without the layout manager no set is loaded, nothing is shown and every element answers zeros.
class HudLayoutLeast : public HudLayoutPort {
 public:
  // Waits for the layout manager (prog/menu/layout).
  void Reset() override {}
  bool IsLoaded(int) override { return false; }
  void Load(int, int, int) override {}
  void Unload(int, int) override {}
  void Show(int, int, bool) override {}
  bool Shown(int, int) override { return false; }
  void SetTracks(int, int, uint8_t) override {}
  uint8_t Tracks(int, int) override { return 0; }
  void SetFrame(int, int, int) override {}
  uint16_t Frame(int, int) override { return 0; }
  int EndTime(int, int) override { return 0; }
  void SetRotation(int, int, float) override {}
  void SetImageFrame(int, int, int) override {}
  void GetColours(int, int, uint8_t colours[2][4]) override {
    for (int k = 0; k < 2; ++k)
      for (int c = 0; c < 4; ++c) colours[k][c] = 0;
  }
  void SetColours(int, int, const uint8_t[2][4]) override {}
  int Pattern(int, int) override { return 0; }
  void SetPattern(int, int, int) override {}
  void Attach(int, int, int, int) override {}
  void MoveX(int, int, float) override {}
};

// The form in use: a test's bound one, else the installed owner's, else the least.
HudLayoutPort& HudLayoutPortGet();
// The owner's form beneath any bound one (the least until one is installed).
HudLayoutPort& HudLayoutPortInstalled();
void HudLayoutPortInstall(HudLayoutPort* owner);
// A test's form; null: the installed one again.
void HudLayoutPortBind(HudLayoutPort* port);
