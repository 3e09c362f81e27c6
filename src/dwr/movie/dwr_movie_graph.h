// The graph of one open movie: the player of its decoded pictures and sound (host/movie) and the
// texture the pictures are shown in. The texture has the video's own size (u and v scale 1); it is
// made on the first upload, and the picture due is uploaded at most once, on the device's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/d3d/device.h"
#include "host/movie/movie_player.h"

class DwrMovieGraph {
 public:
  DwrMovieGraph() = default;
  DwrMovieGraph(const DwrMovieGraph&) = delete;
  DwrMovieGraph& operator=(const DwrMovieGraph&) = delete;
  ~DwrMovieGraph();

  // Opens the movie on the installed decoder, with its sound on the process's sound device when
  // `sound` is on; false with the fault. While a pad script is installed the movie plays silent on
  // the game clock (DwrGameSeconds).
  bool Build(std::unique_ptr<host::MovieInput> input, bool sound, std::string* error);
  // The texture holding the picture due now (uploaded when it changed); null before the first
  // picture or without a device.
  host::d3d::Texture* Texture();

  // A picture of the texture's size into it (one copy; the device uploads it when unlocked).
  static bool Upload(host::d3d::Texture* texture, const host::MovieFrame& frame);

  host::MoviePlayer* Player() const { return player_.get(); }
  uint32_t VideoWidth() const { return width_; }
  uint32_t VideoHeight() const { return height_; }
  uint32_t SourcePitch() const { return pitch_; }
  float UScale() const { return uScale_; }
  float VScale() const { return vScale_; }

 private:
  host::d3d::Texture* texture_ = nullptr;
  host::d3d::Device* device_ = nullptr;  // the device the texture was made on
  std::unique_ptr<host::MoviePlayer> player_;
  uint32_t width_ = 0, height_ = 0;
  uint32_t pitch_ = 0;  // bytes of a picture's row
  float uScale_ = 1.0f, vScale_ = 1.0f;
  uint64_t uploaded_ = 0;  // the serial of the picture in the texture
};
