// What the HUD does to the screen layouts, elements addressed by (set, element id). The game's form
// forwards to the layout services (prog/world/world_services.h); tests give one that records.
#pragma once

#include <cstdint>

enum : int { HUD_LAYOUT_ALL = 255, HUD_TRACKS_ALL = 0xF };

class HudLayout {
 public:
  virtual ~HudLayout() = default;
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

// The layout the HUD drives (the services' unless a test binds its own; null restores it).
HudLayout& HudLayoutGet();
void HudLayoutBind(HudLayout* layout);
