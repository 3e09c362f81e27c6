/*
 * Joins a decoded movie to a display texture. Build opens a decoder and hands it to a player
 * together with a clock and a sound output; Texture, called while drawing, asks that player for
 * the picture due and copies it into a texture made on the shared device. The serial of the last
 * picture copied and the device the texture came from are kept between calls, and decide whether a
 * call creates, uploads or just returns the texture.
 */
#include "dwr/movie/dwr_movie_graph.h"

#include <cstring>

#include "dwr/entry/dwr_frame.h"
#include "dwr/input/dwr_pad_script.h"
#include "dwr/render/dwr_device.h"
#include "dwr/sound/dwr_sound_device.h"

using namespace host::d3d;

DwrMovieGraph::~DwrMovieGraph() {
  player_.reset();
  if (texture_) texture_->Release();
}

bool DwrMovieGraph::Build(std::unique_ptr<host::MovieInput> input, bool sound, std::string* error) {
  std::unique_ptr<host::MovieDecoder> decoder = host::MovieDecoderOpen(std::move(input), error);
  if (!decoder) return false;
  // A scripted run plays on the game's clock, silent: the movie's time is the frames played.
  const bool scripted = DwrPadScripted();
  player_ = std::make_unique<host::MoviePlayer>(std::move(decoder), sound && !scripted ? DwrSoundHost() : nullptr,
                                                scripted ? DwrGameSeconds : host::MovieSteadySeconds,
                                                scripted ? host::MoviePace::kStepped : host::MoviePace::kRunning);
  width_ = player_->Info().width;
  height_ = player_->Info().height;
  pitch_ = width_ * 4;
  return true;
}

Texture* DwrMovieGraph::Texture() {
  if (!player_) return nullptr;
  uint64_t serial = 0;
  const host::MovieFrame* frame = player_->DueFrame(&serial);
  if (!frame) return texture_;
  // A texture belongs to the device that made it, so a change of the shared device forces a new
  // one.
  if (texture_ && device_ != DwrSharedDevice) {
    texture_->Release();
    texture_ = nullptr;
  }
  if (!texture_) {
    if (!DwrSharedDevice ||
        FAILED(DwrSharedDevice->CreateTexture(width_, height_, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture_, nullptr))) {
      texture_ = nullptr;
      return nullptr;
    }
    device_ = DwrSharedDevice;
    uploaded_ = 0;
  }
  // The serial is stored only after a successful copy, so a failed upload is tried again on the
  // next call.
  if (serial != uploaded_ && Upload(texture_, *frame)) uploaded_ = serial;
  return texture_;
}

bool DwrMovieGraph::Upload(host::d3d::Texture* texture, const host::MovieFrame& frame) {
  D3DSURFACE_DESC desc{};
  if (FAILED(texture->GetLevelDesc(0, &desc)) || desc.Width != frame.width || desc.Height != frame.height) return false;
  D3DLOCKED_RECT locked{};
  if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) return false;
  const size_t row = size_t(frame.width) * 4;
  const auto* src = reinterpret_cast<const uint8_t*>(frame.pixels.data());
  auto* dst = static_cast<uint8_t*>(locked.pBits);
  // Copied row by row because the locked pitch may be wider than the picture's row.
  for (uint32_t y = 0; y < frame.height; ++y) std::memcpy(dst + size_t(y) * size_t(locked.Pitch), src + y * row, row);
  texture->UnlockRect(0);
  return true;
}
