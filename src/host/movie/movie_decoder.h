// A movie decoder: the pictures and the sound of one movie read through a MovieInput, in order, with
// a seek. Pictures come as X8R8G8B8 words (alpha 255), top row first, at the video's own size; sound
// as 44,100 Hz signed 16-bit stereo. Times are seconds from the movie's start.
//
// The decoder itself lives in a library of its own (host/movie/ffmpeg), so that only what plays
// movies links it: it is installed as the process's opener, and MovieDecoderOpen fails with a line
// while none is installed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/movie/movie_input.h"

namespace host {

inline constexpr uint32_t kMovieMaxSide = 4096, kMovieSoundRate = 44100, kMovieSoundChannels = 2;

struct MovieFrame {
  double time = 0.0;
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;  // width x height words, top row first
};

struct MovieInfo {
  uint32_t width = 0, height = 0;
  double duration = 0.0;  // seconds; 0 when the container does not tell
  bool hasSound = false;
};

class MovieDecoder {
 public:
  virtual ~MovieDecoder() = default;
  virtual const MovieInfo& Info() const = 0;
  // The next picture into `frame` (its buffer reused); false at the end (or a fault that ends it).
  virtual bool NextFrame(MovieFrame& frame) = 0;
  // The next piece of sound appended to `samples` (interleaved left, right), with the time of its
  // first sample; false at the end, or for a movie without sound.
  virtual bool NextSound(std::vector<int16_t>& samples, double* time) = 0;
  // Both streams from the time on: the next picture is the one shown at it, the next sound the
  // piece that holds it. False when the input cannot seek there (the decoder then stays as it was).
  virtual bool Seek(double seconds) = 0;
};

// Opens a movie; null with the fault in `error` (without the file's name: the caller names it).
using MovieDecoderOpener = std::unique_ptr<MovieDecoder> (*)(std::unique_ptr<MovieInput> input, std::string* error);
void MovieDecoderInstall(MovieDecoderOpener opener);
std::unique_ptr<MovieDecoder> MovieDecoderOpen(std::unique_ptr<MovieInput> input, std::string* error);

}  // namespace host
