// Movie clips made by code with the FFmpeg libraries: pictures whose content carries their index
// (the index's bits as blocks along the top, and patterns that move with it) and a new background
// every ten pictures, each change with a tone burst on the sound. Lossless FFV1 (RGB) with PCM sound
// in Matroska, and mpeg1video with mp2 sound in an MPEG-1 system stream; and the same decoded bare
// (libavformat, libavcodec and libswscale alone) to compare a player's pictures with.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace movie_test {

// The same values drive both the encoder and the expected results: ClipPixel, BurstTime and
// BurstCount must be given the ClipDef the clip was made from. With the defaults a clip has 60
// pictures, 6 backgrounds and 6 bursts.
struct ClipDef {
  int width = 318, height = 240;
  int fps = 30;
  int frames = 60;           // 2 s
  int changeEvery = 10;      // a new background and a burst
  bool video = true;
  bool sound = true;
  int burstMs = 50;
  int soundChannels = 0;     // 0: mono for the lossless clip, stereo for the MPEG one
  enum Kind { kFfv1Matroska, kMpeg1System } kind = kFfv1Matroska;
};

// Words of the form 0xRRGGBB. ClipPixel wraps over them with a literal 7, so adding or removing an
// entry means changing that too.
constexpr uint32_t kBackgrounds[] = {0x203040, 0x804020, 0x208040, 0x602080, 0x808000, 0x008080, 0x404040};

// The picture of index k, as X8R8G8B8 (alpha 255).
inline uint32_t ClipPixel(const ClipDef& c, int k, int x, int y) {
  // Eight blocks of 32 x 24 pixels hold the low eight bits of k, bit 0 leftmost and white for 1.
  // Picture 5 has blocks 0 and 2 white; from k = 256 the pattern would repeat.
  if (y < 24 && x < 8 * 32) return ((k >> (x / 32)) & 1) ? 0xFFFFFFFFu : 0xFF000000u;
  // With the default of ten pictures per background, k = 25 gives 25 / 10 = 2, the third colour.
  const uint32_t bg = kBackgrounds[(k / c.changeEvery) % 7];
  const uint32_t r = ((bg >> 16) & 0xFF) ^ (static_cast<uint32_t>(x) & 0x1F);
  // Green grows by 3 with each picture, so its ramp moves up three lines; blue below grows by 1,
  // which moves its ramp left four pixels. Neighbouring pictures thus differ over the whole area,
  // even on one background.
  const uint32_t g = (static_cast<uint32_t>(y) + 3u * static_cast<uint32_t>(k)) & 0xFF;
  const uint32_t b = ((bg & 0xFF) + static_cast<uint32_t>(x) / 4 + static_cast<uint32_t>(k)) & 0xFF;
  return 0xFF000000u | r << 16 | g << 8 | b;
}

// The time (seconds) of burst n: at picture n x changeEvery.
inline double BurstTime(const ClipDef& c, int n) { return double(n * c.changeEvery) / c.fps; }
// Rounds up, because a last stretch shorter than changeEvery still starts with a burst: 60
// pictures give 69 / 10 = 6, and 25 would give 34 / 10 = 3.
inline int BurstCount(const ClipDef& c) { return (c.frames + c.changeEvery - 1) / c.changeEvery; }

// A sample of the sound at time t (mono, -1 to 1): a 1 kHz burst after every change.
inline double ClipSound(const ClipDef& c, double t) {
  const double period = double(c.changeEvery) / c.fps;
  // Time since the last change. At the defaults the period is 1/3 s, so t = 0.35 is about 0.017 s
  // into the second burst and still inside its 50 ms.
  const double into = std::fmod(t, period);
  if (t >= double(c.frames) / c.fps || into >= c.burstMs / 1000.0) return 0.0;
  // The phase counts from the change, so each burst starts at a zero crossing, and 50 ms holds 50
  // full cycles. The peak of 0.5 becomes about 16,384 in 16 bits.
  return 0.5 * std::sin(2.0 * M_PI * 1000.0 * into);
}

namespace detail {

// A seekable output over memory, for the muxers that go back to write their index.
struct MemoryOut {
  std::vector<uint8_t> bytes;
  int64_t at = 0;
  static int Write(void* opaque, uint8_t* data, int size) {
    auto* m = static_cast<MemoryOut*>(opaque);
    // Grows only when the write passes the end. After a seek back, the muxer's write replaces
    // bytes in place and the rest of the clip stays.
    if (m->bytes.size() < size_t(m->at + size)) m->bytes.resize(size_t(m->at + size));
    std::memcpy(m->bytes.data() + m->at, data, size_t(size));
    m->at += size;
    return size;
  }
  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* m = static_cast<MemoryOut*>(opaque);
    // AVSEEK_FORCE is a flag that may be or-ed into whence; left in, it would make the comparisons
    // below miss.
    whence &= ~AVSEEK_FORCE;
    // A question about the size, not a move: the position must stay where it is.
    if (whence == AVSEEK_SIZE) return int64_t(m->bytes.size());
    if (whence == SEEK_CUR) offset += m->at;
    if (whence == SEEK_END) offset += int64_t(m->bytes.size());
    m->at = offset;
    return offset;
  }
};

// Sends one frame, then writes the packets the encoder has ready, which may be none yet. A null
// frame tells the encoder that its input is over and brings out what it held back.
inline bool Encode(AVFormatContext* out, AVStream* stream, AVCodecContext* codec, AVFrame* frame) {
  if (avcodec_send_frame(codec, frame) < 0) return false;
  AVPacket* p = av_packet_alloc();
  while (avcodec_receive_packet(codec, p) == 0) {
    // The encoder counts in its own units, but writing the header may have changed the stream's
    // time base. In Matroska's milliseconds picture 1 goes from 1 (of 1/30 s) to 33.
    av_packet_rescale_ts(p, codec->time_base, stream->time_base);
    p->stream_index = stream->index;
    // The muxer takes over the packet's data and leaves p blank, so p can be filled again by the
    // next receive.
    if (av_interleaved_write_frame(out, p) < 0) {
      av_packet_free(&p);
      return false;
    }
  }
  av_packet_free(&p);
  return true;
}

}  // namespace detail

// The clip's bytes; empty when a library refuses (the test then fails on it).
inline std::vector<uint8_t> MakeClip(const ClipDef& c) {
  av_log_set_level(AV_LOG_ERROR);
  const bool ffv1 = c.kind == ClipDef::kFfv1Matroska;
  AVFormatContext* out = nullptr;
  if (avformat_alloc_output_context2(&out, nullptr, ffv1 ? "matroska" : "mpeg", nullptr) < 0) return {};
  detail::MemoryOut memory;
  const int ioSize = 4096;
  // Must come from av_malloc, since libavformat may free or replace this buffer while it works.
  auto* ioBuffer = static_cast<uint8_t*>(av_malloc(ioSize));
  out->pb = avio_alloc_context(ioBuffer, ioSize, 1, &memory, nullptr, detail::MemoryOut::Write, detail::MemoryOut::Seek);
  out->flags |= AVFMT_FLAG_CUSTOM_IO;

  AVCodecContext* vc = nullptr;
  AVCodecContext* ac = nullptr;
  AVStream* vs = nullptr;
  AVStream* as = nullptr;
  // Carries the first failure forward: later steps guarded by it are skipped, yet control still
  // reaches the release code at the end.
  bool ok = true;
  if (c.video) {
    const AVCodec* codec = avcodec_find_encoder(ffv1 ? AV_CODEC_ID_FFV1 : AV_CODEC_ID_MPEG1VIDEO);
    vc = avcodec_alloc_context3(codec);
    vc->width = c.width;
    vc->height = c.height;
    // One tick per picture, so a picture's pts is simply its index.
    vc->time_base = AVRational{1, c.fps};
    vc->framerate = AVRational{c.fps, 1};
    // On a little-endian machine BGR0 has the byte order of ClipPixel's words, so FFV1 keeps them
    // exactly. YUV420P cannot, so the MPEG clip has to be compared with a bare decode instead of
    // with ClipPixel.
    vc->pix_fmt = ffv1 ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_YUV420P;
    // Allows at most changeEvery pictures between key pictures, which gives seeks several places
    // to start from within the clip.
    vc->gop_size = c.changeEvery;
    vc->thread_count = 1;
    if (!ffv1) vc->bit_rate = 2000000;
    // Some containers want the codec's setup data in their own header instead of in the packets.
    // The flag works only if set before the encoder is opened.
    if (out->oformat->flags & AVFMT_GLOBALHEADER) vc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ok = ok && avcodec_open2(vc, codec, nullptr) >= 0;
    vs = avformat_new_stream(out, nullptr);
    ok = ok && vs && avcodec_parameters_from_context(vs->codecpar, vc) >= 0;
    if (vs) vs->time_base = vc->time_base;
  }
  const int rate = ffv1 ? 48000 : 44100;
  if (c.sound) {
    const AVCodec* codec = avcodec_find_encoder(ffv1 ? AV_CODEC_ID_PCM_S16LE : AV_CODEC_ID_MP2);
    ac = avcodec_alloc_context3(codec);
    ac->sample_rate = rate;
    ac->sample_fmt = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&ac->ch_layout, c.soundChannels ? c.soundChannels : ffv1 ? 1 : 2);
    ac->time_base = AVRational{1, rate};
    if (!ffv1) ac->bit_rate = 192000;
    if (out->oformat->flags & AVFMT_GLOBALHEADER) ac->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ok = ok && avcodec_open2(ac, codec, nullptr) >= 0;
    as = avformat_new_stream(out, nullptr);
    ok = ok && as && avcodec_parameters_from_context(as->codecpar, ac) >= 0;
    if (as) as->time_base = ac->time_base;
  }
  // Both streams must exist with their parameters by now, because the header describes them.
  ok = ok && avformat_write_header(out, nullptr) >= 0;

  // Pictures and sound in time order, so the muxer interleaves them as a player reads them.
  AVFrame* picture = av_frame_alloc();
  AVFrame* sound = av_frame_alloc();
  SwsContext* sws = nullptr;
  if (vc) {
    picture->format = vc->pix_fmt;
    picture->width = c.width;
    picture->height = c.height;
    ok = ok && av_frame_get_buffer(picture, 0) >= 0;
    if (!ffv1)
      sws = sws_getContext(c.width, c.height, AV_PIX_FMT_BGRA, c.width, c.height, AV_PIX_FMT_YUV420P, SWS_BILINEAR,
                           nullptr, nullptr, nullptr);
  }
  // An encoder with a fixed frame size, such as mp2 with 1152 samples, sets the chunk; PCM reports
  // 0 and gets 1024.
  const int soundChunk = ac ? (ac->frame_size > 0 ? ac->frame_size : 1024) : 0;
  int64_t soundDone = 0;
  const int64_t soundTotal = int64_t(c.frames) * rate / c.fps;
  std::vector<uint32_t> rgb(size_t(c.width) * size_t(c.height));
  int k = 0;
  while (ok && ((vc && k < c.frames) || (ac && soundDone < soundTotal))) {
    // The picture goes first when it starts no later than the sound written so far. With mp2,
    // picture 0 goes at 0 s, then two chunks bring the sound to 2304 / 44100 = 0.052 s, past
    // picture 1 at 0.033 s, which is next.
    const bool pictureNext = vc && k < c.frames && (!ac || soundDone >= soundTotal || double(k) / c.fps <= double(soundDone) / rate);
    if (pictureNext) {
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) rgb[size_t(y) * c.width + x] = ClipPixel(c, k, x, y);
      // The encoder may still hold a reference to the last picture's buffer; this gives the frame
      // a buffer of its own before it is overwritten.
      ok = ok && av_frame_make_writable(picture) >= 0;
      if (ffv1) {
        // Copied row by row, as linesize may be padded beyond the 318 x 4 = 1272 bytes of a row.
        for (int y = 0; y < c.height; ++y)
          std::memcpy(picture->data[0] + y * picture->linesize[0], rgb.data() + size_t(y) * c.width, size_t(c.width) * 4);
      } else {
        const uint8_t* src[1] = {reinterpret_cast<const uint8_t*>(rgb.data())};
        const int srcStride[1] = {c.width * 4};
        sws_scale(sws, src, srcStride, 0, c.height, picture->data, picture->linesize);
      }
      picture->pts = k++;
      ok = ok && detail::Encode(out, vs, vc, picture);
    } else {
      const int n = int(std::min<int64_t>(soundChunk, soundTotal - soundDone));
      // Drops the previous chunk's buffer and resets the fields, so format, size, rate and layout
      // are set afresh each time round.
      av_frame_unref(sound);
      sound->format = AV_SAMPLE_FMT_S16;
      // A fixed-size encoder gets a full frame even at the end. The default MPEG clip has 88,200
      // samples, so its 77th chunk has 648 real ones and 504 zeros.
      sound->nb_samples = ac->frame_size > 0 ? ac->frame_size : n;
      sound->sample_rate = rate;
      av_channel_layout_copy(&sound->ch_layout, &ac->ch_layout);
      ok = ok && av_frame_get_buffer(sound, 0) >= 0;
      auto* s = reinterpret_cast<int16_t*>(sound->data[0]);
      const int channels = ac->ch_layout.nb_channels;
      for (int i = 0; i < sound->nb_samples; ++i) {
        const double v = i < n ? ClipSound(c, double(soundDone + i) / rate) : 0.0;
        for (int ch = 0; ch < channels; ++ch) s[i * channels + ch] = int16_t(std::lrint(v * 32767.0));
      }
      sound->pts = soundDone;
      // Advances by the real samples, not the padded count, so soundDone lands exactly on
      // soundTotal and the loop ends.
      soundDone += n;
      ok = ok && detail::Encode(out, as, ac, sound);
    }
  }
  // Both encoders are flushed before the trailer, since no packet may follow it.
  if (vc) ok = ok && detail::Encode(out, vs, vc, nullptr);
  if (ac) ok = ok && detail::Encode(out, as, ac, nullptr);
  ok = ok && av_write_trailer(out) >= 0;
  // Pushes what is still in the 4096-byte I/O buffer into memory.bytes, which is read at the
  // return.
  avio_flush(out->pb);

  sws_freeContext(sws);
  av_frame_free(&picture);
  av_frame_free(&sound);
  avcodec_free_context(&vc);
  avcodec_free_context(&ac);
  // Freed through pb, not ioBuffer, because libavformat may have swapped the buffer. The custom
  // I/O is the caller's to release, and out goes last as pb is reached through it.
  av_freep(&out->pb->buffer);
  avio_context_free(&out->pb);
  avformat_free_context(out);
  return ok ? memory.bytes : std::vector<uint8_t>{};
}

// A picture of a bare decode: its time from the movie's start and its X8R8G8B8 words.
struct BareFrame {
  double time;
  std::vector<uint32_t> pixels;
};

namespace detail {
// Reads straight from the caller's vector without copying, so that vector must outlive the
// demuxer.
struct MemoryIn {
  const std::vector<uint8_t>* bytes;
  int64_t at = 0;
  static int Read(void* opaque, uint8_t* buffer, int size) {
    auto* m = static_cast<MemoryIn*>(opaque);
    const int64_t left = int64_t(m->bytes->size()) - m->at;
    const int n = int(std::min<int64_t>(size, left));
    // The end must be reported as AVERROR_EOF, not 0. A position past the end makes left negative
    // and takes this way out too.
    if (n <= 0) return AVERROR_EOF;
    std::memcpy(buffer, m->bytes->data() + m->at, size_t(n));
    m->at += n;
    return n;
  }
  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* m = static_cast<MemoryIn*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return int64_t(m->bytes->size());
    if (whence == SEEK_CUR) offset += m->at;
    if (whence == SEEK_END) offset += int64_t(m->bytes->size());
    m->at = offset;
    return offset;
  }
};
}  // namespace detail

// Every picture of the clip decoded with libavcodec and converted by libswscale with `scaleFlags`
// to BGRA (alpha forced to 255), times from the container's start time.
inline std::vector<BareFrame> BareDecode(const std::vector<uint8_t>& bytes, int scaleFlags) {
  std::vector<BareFrame> frames;
  detail::MemoryIn in{&bytes};
  auto* ioBuffer = static_cast<uint8_t*>(av_malloc(4096));
  AVIOContext* io = avio_alloc_context(ioBuffer, 4096, 0, &in, detail::MemoryIn::Read, nullptr, detail::MemoryIn::Seek);
  AVFormatContext* f = avformat_alloc_context();
  f->pb = io;
  f->flags |= AVFMT_FLAG_CUSTOM_IO;
  // A failed open frees f and sets it to null, which the close at the end accepts; the function
  // then returns no pictures.
  if (avformat_open_input(&f, nullptr, nullptr, nullptr) == 0 && avformat_find_stream_info(f, nullptr) >= 0) {
    const int vi = av_find_best_stream(f, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (vi >= 0) {
      const AVCodec* codec = avcodec_find_decoder(f->streams[vi]->codecpar->codec_id);
      AVCodecContext* cc = avcodec_alloc_context3(codec);
      avcodec_parameters_to_context(cc, f->streams[vi]->codecpar);
      cc->thread_count = 1;
      avcodec_open2(cc, codec, nullptr);
      // A stream's clock need not start at zero, so the container's start, kept in microseconds,
      // is subtracted from each picture's time.
      const double start = f->start_time != AV_NOPTS_VALUE ? double(f->start_time) / AV_TIME_BASE : 0.0;
      const double tb = av_q2d(f->streams[vi]->time_base);
      AVPacket* p = av_packet_alloc();
      AVFrame* fr = av_frame_alloc();
      SwsContext* sws = nullptr;
      // Takes the pictures that are ready; one packet may yield none or several, so it runs after
      // each video packet and again after the flush.
      auto drain = [&] {
        while (avcodec_receive_frame(cc, fr) == 0) {
          sws = sws_getCachedContext(sws, fr->width, fr->height, AVPixelFormat(fr->format), cc->width, cc->height,
                                     AV_PIX_FMT_BGRA, scaleFlags, nullptr, nullptr, nullptr);
          BareFrame b;
          b.time = double(fr->best_effort_timestamp) * tb - start;
          b.pixels.resize(size_t(cc->width) * size_t(cc->height));
          uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(b.pixels.data())};
          const int dstStride[4] = {cc->width * 4};
          sws_scale(sws, fr->data, fr->linesize, 0, fr->height, dst, dstStride);
          // The source's fourth byte may carry no alpha, so it is set here to make whole words
          // comparable with ClipPixel and a player's pictures.
          for (uint32_t& px : b.pixels) px |= 0xFF000000u;
          frames.push_back(std::move(b));
          av_frame_unref(fr);
        }
      };
      while (av_read_frame(f, p) >= 0) {
        if (p->stream_index == vi) {
          avcodec_send_packet(cc, p);
          drain();
        }
        av_packet_unref(p);
      }
      // A null packet ends the input, and the drain after it collects pictures the decoder was
      // holding back; without it the last ones could be missing.
      avcodec_send_packet(cc, nullptr);
      drain();
      sws_freeContext(sws);
      av_frame_free(&fr);
      av_packet_free(&p);
      avcodec_free_context(&cc);
    }
  }
  // The demuxer is closed before its I/O is freed. With custom I/O it leaves io alone, so the
  // buffer and context are released here.
  avformat_close_input(&f);
  av_freep(&io->buffer);
  avio_context_free(&io);
  return frames;
}

}  // namespace movie_test
