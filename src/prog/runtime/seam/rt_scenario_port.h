// What the runtime asks of the scenario engine: the room states the snapshot and the save slots keep, the
// placement list of a room, the chapter numbers and the number fields the card screens show, and the weapon
// module forgotten at a load. The scenario engine installs its form at start-up (SceRuntimePortInstall);
// tests bind their own. The least form is a game without rooms.
#pragma once

#include <cstdint>

// The persistent room states: a 16-byte header and one 216-byte RoomState per row.
enum : uint32_t { ROOM_STATE_SIZE = 216, ROOM_STATE_HEADER = 16 };

class RtScenarioPort {
 public:
  virtual ~RtScenarioPort() = default;
  // The room states: their rows, saved, loaded, cleared for a replay, the range of a story's rows, the last
  // room forgotten.
  virtual uint32_t RoomStateRowCount() = 0;
  virtual void RoomStateSaveAll(uint8_t* out, uint32_t rows) = 0;
  virtual void RoomStateLoadAll(const uint8_t* in, uint32_t rows) = 0;
  virtual void RoomStateReplayClear(const uint8_t* in, uint32_t rows) = 0;
  virtual void RoomStateRange(int sideStory, uint32_t* first, uint32_t* count) = 0;
  virtual void RoomLastRoomReset() = 0;
  // A room's placement list, a chapter's number and part, a number shown in layout elements, and the weapon
  // module forgotten.
  virtual int EnemySetListIndex(uint16_t room) = 0;
  virtual void SceChapterNumber(int index, int* chapter, int* subChapter) = 0;
  virtual void LayoutNumberShow(int digits, uint32_t value, int hideLeadingZeros, int firstElement, int set,
                                int reverse) = 0;
  virtual void ReadWeaponModuleForget() = 0;
};

// Without the scenario engine there are no room rows, every room takes placement list 0 and chapter 0, and
// nothing is shown.
class RtScenarioLeast : public RtScenarioPort {
 public:
  // Without the room states (prog/scenario/room).
  uint32_t RoomStateRowCount() override { return 0; }
  void RoomStateSaveAll(uint8_t*, uint32_t) override {}
  void RoomStateLoadAll(const uint8_t*, uint32_t) override {}
  void RoomStateReplayClear(const uint8_t*, uint32_t) override {}
  void RoomStateRange(int, uint32_t* first, uint32_t* count) override {
    *first = 0;
    *count = 0;
  }
  void RoomLastRoomReset() override {}
  // Without the stages, the scenario commands and the module reader (prog/scenario).
  int EnemySetListIndex(uint16_t) override { return 0; }
  void SceChapterNumber(int, int* chapter, int* subChapter) override {
    *chapter = 0;
    *subChapter = 0;
  }
  void LayoutNumberShow(int, uint32_t, int, int, int, int) override {}
  void ReadWeaponModuleForget() override {}
};

// The form in use: a test's bound one, else the installed owner's, else the least.
RtScenarioPort& RtScenarioPortGet();
// The owner's form beneath any bound one (the least until one is installed).
RtScenarioPort& RtScenarioPortInstalled();
void RtScenarioPortInstall(RtScenarioPort* owner);
// A test's form; null: the installed one again.
void RtScenarioPortBind(RtScenarioPort* port);
