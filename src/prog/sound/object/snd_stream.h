// The game's stream channel: a sound stream with the game's 0..127 volume law and the music fields
// the music functions fade with. The game holds three for music, two for ambience and one in every
// sound object.
#pragma once

#include <cstdint>
#include <string>

#include "dwr/sound/dwr_sound_stream.h"

// Music state of a channel.
enum : uint8_t { SND_START_IDLE = 0, SND_START_OPENING = 1, SND_START_WAITING = 2 };
enum : uint32_t {
  SND_MUSIC_STOPPING = 0x1,     // fading out to stop
  SND_MUSIC_REOPEN = 0x2,       // a start waits for the fade-out to end
  SND_MUSIC_CHANNEL_SHIFT = 8,  // the channel of the pending reopen
};

struct SndMusicFade {
  int currentVolume = 127;  // last volume set on the buffer
  uint8_t startState = SND_START_IDLE;
  int fadeIn = 30;          // frames of the next fade up
  int fadeOut = 30;         // frames of the next fade down
  int target = 0;
  int remaining = 0;
  int start = 0;
  int end = 127;
  int total = 0;
  uint32_t flags = 0;
  std::string pendingName;
};

class SndStream : public DwrSoundStream {
 public:
  SndStream() = default;
  ~SndStream() override;

  // Volume 0..127 on the buffer: 0 with no buffer or an unreadable status; the current volume
  // follows on success.
  bool SndStreamSetVolume(int volume);

  SndMusicFade music;

 protected:
  bool CreateBuffer() override;
};
