// fuzz-link: host_ffmpeg
// The movie decoder (FFmpeg over our own I/O callbacks) on arbitrary bytes from memory: a movie that
// opens gives up to eight pictures (every word touched) and sixteen pieces of sound, seeks once and
// gives two pictures more, so an input costs a bounded number of frames. The seeds are small clips
// of both kinds made by code, with and without sound, and one with no picture.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_seeds.h"
#include "host/movie/ffmpeg/ffmpeg_decoder.h"
#include "movie/movie_clips.h"

namespace {

volatile uint32_t g_sink = 0;

constexpr int kPictures = 8, kSoundPieces = 16, kPicturesAfterSeek = 2;

void Touch(const host::MovieFrame& f) {
  uint32_t sum = 0;
  for (uint32_t p : f.pixels) sum += p;
  g_sink = sum + f.width + f.height;
}

void WriteSeeds(const char* folder) {
  using movie_test::ClipDef;
  ClipDef c;
  c.width = 48;
  c.height = 32;
  c.frames = 6;
  c.changeEvery = 3;
  int n = 0;
  for (ClipDef::Kind kind : {ClipDef::kFfv1Matroska, ClipDef::kMpeg1System}) {
    c.kind = kind;
    for (bool sound : {true, false}) {
      c.sound = sound;
      c.video = true;
      const std::vector<uint8_t> clip = movie_test::MakeClip(c);
      FuzzWriteSeed(folder, n++, clip.data(), clip.size());
    }
  }
  c.video = false;
  c.sound = true;
  const std::vector<uint8_t> silent = movie_test::MakeClip(c);
  FuzzWriteSeed(folder, n++, silent.data(), silent.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSeedsIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto decoder = host::FfmpegMovieOpen(host::MovieMemoryInput(data, size), &error);
  if (!decoder) return 0;
  host::MovieFrame frame;
  for (int i = 0; i < kPictures && decoder->NextFrame(frame); ++i) Touch(frame);
  std::vector<int16_t> sound;
  double time = 0;
  for (int i = 0; i < kSoundPieces && decoder->NextSound(sound, &time); ++i) {
  }
  g_sink = static_cast<uint32_t>(sound.size());
  if (decoder->Seek(decoder->Info().duration / 2))
    for (int i = 0; i < kPicturesAfterSeek && decoder->NextFrame(frame); ++i) Touch(frame);
  return 0;
}
