// Plays a decoded movie against a clock. A decode thread per movie fills a small queue of pictures
// and, when the movie has sound and a device is given, a queue of sound that is written into a
// looping voice of the device at 0 dB. The clock is the sound the mixer has played, else a monotonic
// clock; the picture due is the last one whose time the clock has reached.
//
// A clock that runs on its own (an output's mixer, the monotonic time) has its readers wait briefly
// for the decoder; one that moves only when its caller steps it (the game's frames, a device the
// caller mixes: paced, or the recording output) has them wait until the decoder has told, so that
// every step shows what is due at it however slow the machine is.
//
// Only the decode thread touches the decoder; the pictures stay in memory until their owner uploads
// one (the player never touches a display device).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "host/audio/audio_device.h"
#include "host/movie/movie_decoder.h"

namespace host {

// Seconds of a monotonic clock.
using MovieClockSource = double (*)();
double MovieSteadySeconds();

// How the clock moves: on its own, or only when the caller steps it.
enum class MoviePace { kRunning, kStepped };

class MoviePlayer {
 public:
  static constexpr size_t kQueuedPictures = 6;
  static constexpr uint32_t kRingFrames = kMovieSoundRate;          // the voice: one second
  static constexpr uint32_t kAheadFrames = kMovieSoundRate / 4;     // written ahead of the mixer
  static constexpr uint32_t kNeededFrames = kMovieSoundRate / 15;   // waited for: two game frames
  static constexpr uint32_t kQueuedSoundFrames = kMovieSoundRate / 2;
  static constexpr int kWaitMs = 250;       // the longest the clock's reader waits for the decoder
  static constexpr int kSeekWaitMs = 2000;  // and for the first picture after a seek
  // A stepped clock's reader waits for the decoder until it tells; this bound only keeps a decoder
  // that never answers from holding the game for ever.
  static constexpr int kSteppedWaitMs = 60000;
  // A picture within this of the clock is due (containers keep their times to the millisecond).
  static constexpr double kDueSlack = 0.001;

  // Stopped at 0. `audio` null (or a movie without sound): no voice, the monotonic clock `clock`,
  // which moves as `clockPace` says.
  MoviePlayer(std::unique_ptr<MovieDecoder> decoder, AudioDevice* audio,
              MovieClockSource clock = MovieSteadySeconds, MoviePace clockPace = MoviePace::kRunning);
  ~MoviePlayer();
  MoviePlayer(const MoviePlayer&) = delete;
  MoviePlayer& operator=(const MoviePlayer&) = delete;

  const MovieInfo& Info() const { return info_; }
  bool HasVoice() const { return voice_ != nullptr; }
  AudioBuffer* Voice() const { return voice_.get(); }

  void Play();
  // Stands the clock where it is.
  void Stop();
  bool Playing() const;
  // The clock to `seconds`; the pictures and sound from there.
  void Seek(double seconds);
  // Seconds; with a voice, sound is written ahead of the mixer first (waiting for the decoder when
  // it has not enough: briefly on a running clock).
  double Clock();
  // The picture due at the clock (the first picture until then); waits for the decoder when it has
  // not yet told which one that is (on a running clock briefly: a decoder that falls behind shows
  // late pictures rather than hold the game). `serial` changes whenever the picture does. Null only
  // when no picture came at all. The picture stays valid until the next call.
  const MovieFrame* DueFrame(uint64_t* serial);

 private:
  void Run();
  double ClockLocked();
  void AppendSound(const std::vector<int16_t>& piece, double time);
  // Writes queued sound (then silence) into the voice up to kAheadFrames past the mixer; with
  // `wait`, first waits until kNeededFrames of sound lie there or the decoder has none left.
  void TopUp(std::unique_lock<std::mutex>& lock, bool wait);
  void WriteRing(uint64_t at, const int16_t* samples, uint32_t frames);
  uint64_t PlayedLocked() const;
  // How the clock moves: the voice's device, or the monotonic clock's pace.
  MoviePace PaceLocked() const;
  // The longest a reader waits for the decoder: `running` on a running clock.
  std::chrono::milliseconds WaitFor(int running) const;

  std::unique_ptr<MovieDecoder> decoder_;
  MovieInfo info_;
  MovieClockSource clock_;
  MoviePace clockPace_;
  AudioDevice* audio_ = nullptr;  // the voice's device (the voice keeps it)
  std::shared_ptr<AudioBuffer> voice_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::thread thread_;
  bool quit_ = false;
  bool playing_ = false;
  uint32_t generation_ = 1;  // counts the seeks; what was decoded before one is dropped
  bool seekPending_ = false;
  double seekTarget_ = 0.0;
  bool picturesEnded_ = false, soundEnded_ = false;

  std::deque<MovieFrame> pictures_;
  std::vector<MovieFrame> spares_;
  MovieFrame current_;
  uint32_t currentGeneration_ = 0;
  uint64_t serial_ = 0;

  // The clock: base_ at the origin, plus the voice's frames since originPlayed_, or the monotonic
  // time played.
  double base_ = 0.0;
  uint64_t originPlayed_ = 0;
  double elapsed_ = 0.0, since_ = 0.0;

  // Sound: queued_ holds the frames that follow the `written_` frames written since the origin;
  // the voice holds silence up to `silent_`.
  std::vector<int16_t> queued_;
  uint64_t written_ = 0, silent_ = 0;
};

}  // namespace host
