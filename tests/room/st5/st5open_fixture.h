// Stage 5's opening rooms on the stage-3 rooms' fixture: the menu's questions answered in turn as the
// room asks them (the recorder's answer set before each new window), and the room's handles' units.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "room/st3/st3_fixture.h"

namespace room_test {

class St5OpenTest : public St3Test {
 protected:
  void TearDown() override {
    scene_test::Recorded().answer = 1;
    St3Test::TearDown();
  }
  // Room frames with the answers given in turn, each standing from one opened window to the next,
  // until a line is traced after the last window was opened (at most `frames`); whether it was.
  static bool AnswerInTurn(RoomFunction frame, std::initializer_list<uint8_t> answers, const std::string& line,
                           int frames = 2000) {
    const std::vector<uint8_t> list(answers);
    const size_t before = scene_test::Recorded().messages.size();
    for (int i = 0; i < frames; ++i) {
      const size_t asked = scene_test::Recorded().messages.size() - before;
      if (asked >= list.size() && Traced(line)) return true;
      scene_test::Recorded().answer = list[asked == 0 ? 0 : std::min(asked, list.size()) - 1];
      RoomFrames(frame, 1);
    }
    return Traced(line);
  }
};

}  // namespace room_test
