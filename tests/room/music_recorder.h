// A form of the scenario's sound port for the rooms' tests that records the music: the streams started
// (by index, each given the case's channel) and the commands on a channel (channel * 100 + command).
#pragma once

#include <cstdint>
#include <vector>

namespace room_test {

template <class Port, int Channel>
struct MusicRecorder : Port {
  int BgmPlay(int, int index, uint32_t, int, int) override {
    played.push_back(index);
    return Channel;
  }
  int BgmControl(int channel, int command, int, int) override {
    controls.push_back(channel * 100 + command);
    return 1;
  }
  std::vector<int> played, controls;
};

}  // namespace room_test
