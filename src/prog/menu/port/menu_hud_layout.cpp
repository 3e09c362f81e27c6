/*
 * Connects the HUD's layout port to the layout manager. HudForm keeps no state: its methods pass
 * the set and element on to the layout functions, so what the HUD reads back is the layout
 * manager's own current value. MenuHudLayoutInstall must run before the HUD can reach these
 * answers through the port.
 */
#include "prog/menu/port/menu_hud_layout.h"

#include "prog/menu/layout/layout.h"
#include "prog/menu/layout/layout_service.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/data_pack.h"
#include "prog/scenario/data/read.h"
#include "prog/world/hud/hud_layout.h"
#include "prog/world/seam/world_menu_port.h"

namespace {

enum : int { HUD_LAYOUT_AREA = 13, HUD_LAYOUT_MODE = 5 };

class HudForm final : public HudLayoutLeast {
 public:
  void Reset() override { LayoutReset(); }
  bool IsLoaded(int set) override { return LayoutIsLoaded(set); }
  void Load(int slot, int element, int set) override {
    // The HUD names only a slot; the package is the core data in the system work, which must be
    // loaded by then. Area and mode are the same for every HUD set.
    LayoutLoadPackSlot(g_SystemWork->coreData, CoreDataSize(), static_cast<uint32_t>(slot), element, set,
                       HUD_LAYOUT_AREA, HUD_LAYOUT_MODE);
  }
  void Unload(int element, int set) override { LayoutUnload(element, set); }
  void Show(int set, int element, bool on) override { LayoutElementShow(set, element, on ? 1 : 0); }
  bool Shown(int set, int element) override { return LayoutElementShown(set, element); }
  void SetTracks(int set, int element, uint8_t bits) override { LayoutElementTracksSet(set, element, bits); }
  uint8_t Tracks(int set, int element) override { return LayoutElementTracks(set, element); }
  void SetFrame(int set, int element, int frame) override { LayoutFrameSet(set, element, frame); }
  // An element's frame is read from its track 0.
  uint16_t Frame(int set, int element) override { return LayoutElementTrackFrame(set, element, 0); }
  int EndTime(int set, int element) override { return LayoutElementEndTime(set, element); }
  void SetRotation(int set, int element, float degrees) override { LayoutElementRotationSet(set, element, 0, 0, degrees); }
  void SetImageFrame(int set, int element, int frame) override { LayoutElementImageFrameSet(set, element, frame); }
  void GetColours(int set, int element, uint8_t colours[2][4]) override { LayoutElementColoursGet(set, element, colours); }
  void SetColours(int set, int element, const uint8_t colours[2][4]) override {
    LayoutElementColoursSet(set, element, colours);
  }
  int Pattern(int set, int element) override { return LayoutElementPatternGet(set, element); }
  void SetPattern(int set, int element, int pattern) override { LayoutElementPatternSet(set, element, pattern); }
  void Attach(int childSet, int child, int parentSet, int parent) override {
    LayoutAttachChild(childSet, child, parentSet, parent);
  }
  void MoveX(int set, int element, float dx) override {
    // The place is read, changed and written back, so the other coordinates stay as they are. The
    // move is relative and adds up: two calls with 5 shift the element by 10.
    LayoutPlace place = LayoutElementPlaceGet(set, element);
    place.x += dx;
    LayoutElementPlaceSet(set, element, place);
  }
};

}  // namespace

void MenuHudLayoutInstall() {
  // Static because the port is given its address, which has to stay valid after this function
  // returns.
  static HudForm form;
  HudLayoutPortInstall(&form);
}
