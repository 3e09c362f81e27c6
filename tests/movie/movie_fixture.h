// The whole game on the null platform with movies to play: a data folder holding the test's clips
// below "movie", the process's sound device on the recording output, and the FFmpeg decoder
// installed. A step is one game frame and then the mixer's share of it (1,470 frames), so the movie
// clock advances exactly one game frame per step.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dwr/dwr_temp_tree.h"
#include "dwr/movie/dwr_movie_texture.h"
#include "dwr/sound/sound_fixtures.h"
#include "host/movie/ffmpeg/ffmpeg_decoder.h"
#include "movie/movie_clips.h"
#include "null_game.h"
#include "dwr/render/sprite/dwr_sprite.h"
#include "prog/sound/movie/movie.h"

namespace movie_test {

constexpr uint32_t kMixPerFrame = 44100 / 30;

// The clips below "movie" in the test's data folder, made once per process.
inline ClipDef Mpeg() {
  ClipDef c;
  c.kind = ClipDef::kMpeg1System;
  return c;
}
inline ClipDef Short() {
  ClipDef c;
  c.frames = 15;
  return c;
}
inline ClipDef Silent() {
  ClipDef c;
  c.video = false;
  c.kind = ClipDef::kMpeg1System;
  return c;
}

inline const std::vector<uint8_t>& ClipBytes(const ClipDef& c) {
  static std::map<std::string, std::vector<uint8_t>> made;
  const std::string key = std::to_string(c.kind) + "/" + std::to_string(c.frames) + "/" + std::to_string(c.video) +
                          std::to_string(c.sound);
  auto it = made.find(key);
  if (it == made.end()) it = made.emplace(key, MakeClip(c)).first;
  return it->second;
}

inline std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The files: r100c00 the lossless clip, r101c00 the MPEG one, r102c00 half a second, r503s10 (a
// letterbox event) the lossless clip again; a truncated and a video-less one.
inline void WriteClips(const DwrTempTree& tree) {
  tree.File("movie/r100c00.mpg", Text(ClipBytes(ClipDef{})));
  tree.File("movie/r101c00.mpg", Text(ClipBytes(Mpeg())));
  tree.File("movie/r102c00.mpg", Text(ClipBytes(Short())));
  tree.File("movie/r503s10.mpg", Text(ClipBytes(ClipDef{})));
  const std::vector<uint8_t>& whole = ClipBytes(ClipDef{});
  tree.File("movie/r104c00.mpg", Text(std::vector<uint8_t>(whole.begin(), whole.begin() + 2000)));
  tree.File("movie/r105c00.mpg", Text(ClipBytes(Silent())));
}

class MovieGame : public NullGameOnTree {
 public:
  using NullGame::Frame;
  static void SetUpTestSuite() {
    host::MovieUseFfmpeg();
    TreeUp();
    WriteClips(*tree_);
    sound_ = new sound_test::RecordingDevice;
    NullGame::SetUpTestSuite();
  }
  static void TearDownTestSuite() {
    NullGameOnTree::TearDownTestSuite();
    delete sound_;
  }

  static host::AudioRecording& Recording() { return sound_->Output(); }
  static size_t Recorded() { return Recording().Frames().size() / 2; }
  static void Mix() { Recording().Render(kMixPerFrame); }
  static void Step() {
    Frame();
    Mix();
  }
  // Steps until the movie's request has ended (at most `limit`); the steps taken.
  static int StepWhilePlaying(int limit = 400) {
    int n = 0;
    while (MoviePlaying() && n < limit) {
      Step();
      ++n;
    }
    return n;
  }
  // Steps until the movie task is gone and the request clear.
  static void StepUntilIdle() {
    for (int i = 0; i < 400 && (g_MovieRequest.flags || TaskGetState(MOVIE_TASK_LEVEL) ||
                                TaskGetState(MOVIE_TASK_LEVEL_IN_GAME));
         ++i)
      Step();
  }

  // The movie's texture read back: its words, top row first (empty without one).
  static std::vector<uint32_t> TextureWords() {
    host::d3d::Texture* t = MovieTexture().GetD3DTexture();
    if (!t) return {};
    host::d3d::D3DSURFACE_DESC desc{};
    t->GetLevelDesc(0, &desc);
    host::d3d::D3DLOCKED_RECT locked{};
    if (host::d3d::FAILED(t->LockRect(0, &locked, nullptr, host::d3d::D3DLOCK_READONLY))) return {};
    std::vector<uint32_t> words(size_t(desc.Width) * desc.Height);
    for (uint32_t y = 0; y < desc.Height; ++y)
      std::memcpy(words.data() + size_t(y) * desc.Width, static_cast<const uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch,
                  size_t(desc.Width) * 4);
    t->UnlockRect(0);
    return words;
  }

  static sound_test::RecordingDevice* sound_;
};
inline sound_test::RecordingDevice* MovieGame::sound_ = nullptr;

}  // namespace movie_test
