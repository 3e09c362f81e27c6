// A layout of plain element records for the HUD's tests: every set counts as loaded once something
// was loaded into it, and every call is logged.
#pragma once

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "prog/world/hud/hud_layout.h"

namespace hudtest {

// One element's state as the HUD last wrote it. image starts at -1, so an image that was never set
// cannot pass for digit 0.
struct Element {
  bool shown = false;
  uint8_t tracks = 0;
  int frame = 0;
  float rotation = 0;
  int image = -1;
  uint8_t colours[2][4] = {};
  int pattern = 0;
  float x = 0;
};

class FakeLayout : public HudLayoutPort {
 public:
  std::map<std::pair<int, int>, Element> elements;
  std::set<int> loaded;
  std::vector<std::string> log;

  // The first touch of a pair inserts a default record, so even a read such as Shown finds one.
  // The reference stays good while other pairs are added, as std::map does not move its nodes, but
  // not past Reset.
  Element& At(int set, int element) { return elements[{set, element}]; }
  void Reset() override {
    elements.clear();
    loaded.clear();
    Log("reset");
  }
  bool IsLoaded(int set) override { return loaded.count(set) != 0; }
  // Naming a single element still marks its whole set as loaded.
  void Load(int slot, int element, int set) override {
    loaded.insert(set);
    Log("load " + std::to_string(slot) + " " + std::to_string(element) + " " + std::to_string(set));
  }
  // Only the all-elements value forgets the set; the element records keep their values either way.
  void Unload(int element, int set) override {
    if (element == HUD_LAYOUT_ALL) loaded.erase(set);
    Log("unload " + std::to_string(element) + " " + std::to_string(set));
  }
  void Show(int set, int element, bool on) override { At(set, element).shown = on; }
  bool Shown(int set, int element) override { return At(set, element).shown; }
  void SetTracks(int set, int element, uint8_t bits) override { At(set, element).tracks = bits; }
  uint8_t Tracks(int set, int element) override { return At(set, element).tracks; }
  void SetFrame(int set, int element, int frame) override { At(set, element).frame = frame; }
  uint16_t Frame(int set, int element) override { return static_cast<uint16_t>(At(set, element).frame); }
  // The same length for every animation; the HUD test expects this 45 as the frame after
  // HudFade(1).
  int EndTime(int, int) override { return 45; }
  void SetRotation(int set, int element, float degrees) override { At(set, element).rotation = degrees; }
  void SetImageFrame(int set, int element, int frame) override { At(set, element).image = frame; }
  void GetColours(int set, int element, uint8_t colours[2][4]) override {
    for (int k = 0; k < 2; ++k)
      for (int c = 0; c < 4; ++c) colours[k][c] = At(set, element).colours[k][c];
  }
  void SetColours(int set, int element, const uint8_t colours[2][4]) override {
    for (int k = 0; k < 2; ++k)
      for (int c = 0; c < 4; ++c) At(set, element).colours[k][c] = colours[k][c];
  }
  int Pattern(int set, int element) override { return At(set, element).pattern; }
  void SetPattern(int set, int element, int pattern) override { At(set, element).pattern = pattern; }
  // Kept only as a log line; the parent and child records stay independent.
  void Attach(int childSet, int child, int parentSet, int parent) override {
    Log("attach " + std::to_string(childSet) + ":" + std::to_string(child) + " " + std::to_string(parentSet) + ":" +
        std::to_string(parent));
  }
  // Adds to x, so a repeated move shows in the total.
  void MoveX(int set, int element, float dx) override { At(set, element).x += dx; }

 private:
  // Called by Reset, Load, Unload and Attach only, so a compared log holds no property writes.
  void Log(const std::string& line) { log.push_back(line); }
};

// Binds a fake layout for the scope.
class BoundLayout {
 public:
  BoundLayout() { HudLayoutPortBind(&layout); }
  // Runs before the layout member is destroyed, so the port is unbound while the object still
  // exists.
  ~BoundLayout() { HudLayoutPortBind(nullptr); }
  FakeLayout layout;
};

}  // namespace hudtest
