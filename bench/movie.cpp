// Movies at 640 by 480 (an MPEG-1 clip made by code): the cost of a picture through the movie
// decoder (demuxing over our I/O callbacks, decoding and the conversion to X8R8G8B8) beside a bare
// libavcodec decode of the same packets, and the upload of a picture into the movie's texture on the
// recording device. Times are per picture.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/frame_loop.h"
#include "dwr/movie/dwr_movie_graph.h"
#include "dwr/render/dwr_device.h"
#include "host/movie/ffmpeg/ffmpeg_decoder.h"
#include "movie/movie_clips.h"

namespace {

const std::vector<uint8_t>& Clip() {
  static const std::vector<uint8_t> clip = [] {
    movie_test::ClipDef c;
    c.kind = movie_test::ClipDef::kMpeg1System;
    c.width = 640;
    c.height = 480;
    c.frames = 60;
    return movie_test::MakeClip(c);
  }();
  return clip;
}

void BM_MovieDecoderPicture(benchmark::State& state) {
  std::string error;
  auto decoder = host::FfmpegMovieOpen(host::MovieMemoryInput(Clip()), &error);
  if (!decoder) {
    state.SkipWithError(error.c_str());
    return;
  }
  host::MovieFrame frame;
  for (auto _ : state) {
    if (!decoder->NextFrame(frame)) {
      state.PauseTiming();
      decoder->Seek(0.0);
      state.ResumeTiming();
      decoder->NextFrame(frame);
    }
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MovieDecoderPicture)->Unit(benchmark::kMicrosecond);

// The same clip's video packets decoded by libavcodec alone (no conversion).
void BM_BareLibavcodecPicture(benchmark::State& state) {
  std::vector<AVPacket*> packets;
  AVCodecContext* codec = nullptr;
  {
    movie_test::detail::MemoryIn in{&Clip()};
    auto* buffer = static_cast<uint8_t*>(av_malloc(4096));
    AVIOContext* io = avio_alloc_context(buffer, 4096, 0, &in, movie_test::detail::MemoryIn::Read, nullptr,
                                         movie_test::detail::MemoryIn::Seek);
    AVFormatContext* f = avformat_alloc_context();
    f->pb = io;
    f->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_open_input(&f, nullptr, nullptr, nullptr) == 0 && avformat_find_stream_info(f, nullptr) >= 0) {
      const int vi = av_find_best_stream(f, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
      const AVCodec* c = avcodec_find_decoder(f->streams[vi]->codecpar->codec_id);
      codec = avcodec_alloc_context3(c);
      avcodec_parameters_to_context(codec, f->streams[vi]->codecpar);
      codec->thread_count = 1;
      avcodec_open2(codec, c, nullptr);
      AVPacket* p = av_packet_alloc();
      while (av_read_frame(f, p) >= 0) {
        if (p->stream_index == vi) packets.push_back(av_packet_clone(p));
        av_packet_unref(p);
      }
      av_packet_free(&p);
    }
    avformat_close_input(&f);
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
  if (!codec || packets.empty()) {
    state.SkipWithError("the clip did not open");
    return;
  }
  AVFrame* frame = av_frame_alloc();
  size_t next = 0;
  for (auto _ : state) {
    while (avcodec_receive_frame(codec, frame) != 0) {
      if (next == packets.size()) {
        avcodec_send_packet(codec, nullptr);
        if (avcodec_receive_frame(codec, frame) == 0) break;
        avcodec_flush_buffers(codec);
        next = 0;
      }
      avcodec_send_packet(codec, packets[next++]);
    }
    benchmark::DoNotOptimize(frame->data[0]);
    av_frame_unref(frame);
  }
  state.SetItemsProcessed(state.iterations());
  av_frame_free(&frame);
  for (AVPacket* p : packets) av_packet_free(&p);
  avcodec_free_context(&codec);
}
BENCHMARK(BM_BareLibavcodecPicture)->Unit(benchmark::kMicrosecond);

// A picture into the movie's texture: one copy, then the device's upload of it, on the OpenGL backend
// (the software rasteriser when headless; waited for) and on the recording backend.
void Uploads(benchmark::State& state, bool gl) {
  host::d3d::Texture* texture = nullptr;
  if (host::d3d::FAILED(DwrSharedDevice->CreateTexture(640, 480, 1, 0, host::d3d::D3DFMT_X8R8G8B8,
                                                       host::d3d::D3DPOOL_MANAGED, &texture, nullptr))) {
    state.SkipWithError("no texture");
    return;
  }
  host::MovieFrame frame;
  frame.width = 640;
  frame.height = 480;
  frame.pixels.assign(640 * 480, 0xFF336699u);
  for (auto _ : state) {
    frame.pixels[0] ^= 1;
    benchmark::DoNotOptimize(DwrMovieGraph::Upload(texture, frame));
    if (gl) glFinish();
  }
  state.SetItemsProcessed(state.iterations());
  texture->Release();
}

void BM_MovieTextureUploadGl(benchmark::State& state) {
  benchframes::OnGlDevice(state, 160, 120, [&] { Uploads(state, true); });
}
BENCHMARK(BM_MovieTextureUploadGl)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_MovieTextureUploadRecorded(benchmark::State& state) {
  benchframes::RecordingScope scope;
  if (!benchframes::CreateDevice(160, 120)) {
    state.SkipWithError("no device");
    return;
  }
  Uploads(state, false);
}
BENCHMARK(BM_MovieTextureUploadRecorded)->Unit(benchmark::kMicrosecond);

}  // namespace
