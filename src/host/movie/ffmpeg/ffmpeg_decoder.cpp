/*
 * Turns the bytes of one movie into pictures and sound, on demand, from a single demuxer that both
 * streams share. A call for either runs Receive, which feeds that stream's codec with packets from
 * TakePacket; packets met for the other stream wait in its queue. Both streams decode into the
 * same frame_, so a decoded frame is converted and released before the next is asked for. Open
 * must succeed before pictures, sound or a seek are requested, and it already decodes the first
 * picture. Seek resets the queues, codecs and resampler together and leaves targets that the next
 * NextFrame and NextSound decode forward to.
 */
#include "host/movie/ffmpeg/ffmpeg_decoder.h"

#include <deque>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace host {

// A namespace-scope const has internal linkage by default; the extern declaration in the header is
// what makes this one visible to other sources.
const int kFfmpegMovieScaleFlags = SWS_BILINEAR;

namespace {

constexpr int kIoBufferBytes = 32 * 1024;
// Packets of one stream held while the other is being read; past this the oldest go (a stream
// nobody reads, such as the sound of a movie played without a device).
constexpr size_t kMaxQueuedPackets = 256;
// A picture within this of the seek target counts as at it (timestamps are rounded to their base).
constexpr double kTimeSlack = 1e-6;
// A seek starts this long before its target.
constexpr double kSeekPreroll = 1.0;

void IgnoreLog(void*, int, const char*, va_list) {}

// libavformat takes a return of 0 as no valid end marker, so an input with nothing left is
// reported as AVERROR_EOF.
int ReadPacket(void* opaque, uint8_t* buffer, int size) {
  auto* input = static_cast<MovieInput*>(opaque);
  const size_t n = input->Read(buffer, size > 0 ? static_cast<size_t>(size) : 0);
  return n ? static_cast<int>(n) : AVERROR_EOF;
}

// Besides the three stdio origins, libavformat asks for the total size through this callback with
// AVSEEK_SIZE, which must move nothing. A successful seek returns the new absolute position.
int64_t SeekInput(void* opaque, int64_t offset, int whence) {
  auto* input = static_cast<MovieInput*>(opaque);
  // AVSEEK_FORCE may be combined with the origin, so it is masked off before the comparisons
  // below.
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE) return input->Size();
  int64_t target = offset;
  if (whence == SEEK_CUR) target = input->Tell() + offset;
  else if (whence == SEEK_END) target = input->Size() + offset;
  else if (whence != SEEK_SET) return AVERROR(EINVAL);
  return input->SeekTo(target) ? target : AVERROR(EIO);
}

// Nothing here is locked: the calls share frame_, packet_, the queues and the demuxer position, so
// they must not overlap.
class FfmpegDecoder final : public MovieDecoder {
 public:
  explicit FfmpegDecoder(std::unique_ptr<MovieInput> input) : input_(std::move(input)) {}
  ~FfmpegDecoder() override;

  bool Open(std::string* error);
  const MovieInfo& Info() const override { return info_; }
  bool NextFrame(MovieFrame& frame) override;
  bool NextSound(std::vector<int16_t>& samples, double* time) override;
  bool Seek(double seconds) override;

 private:
  // An index of -1 means the movie has no such stream in use. The queue owns its packets, so they
  // must be freed before they are removed, unless they are handed on.
  struct Stream {
    int index = -1;
    AVCodecContext* codec = nullptr;
    std::deque<AVPacket*> queue;
    bool flushed = false;  // the end sent to the decoder
  };

  bool OpenCodec(Stream& s, std::string* error);
  // A resampler from that layout to 44,100 Hz 16-bit stereo; false (none) when it cannot be had.
  bool SetUpResampler(const AVChannelLayout& layout, int format, int rate);
  // The next packet of a stream, from its queue or the container; null at the end.
  AVPacket* TakePacket(Stream& s);
  // The next decoded frame of a stream into frame_; false at its end or on a fault.
  bool Receive(Stream& s);
  double FrameTime(const Stream& s);
  bool DecodePicture(MovieFrame& frame);
  bool Convert(MovieFrame& frame);
  static void ClearQueue(Stream& s);

  // io_ holds a raw pointer to this input. The destructor body closes the libraries first, and
  // only then are the members destroyed.
  std::unique_ptr<MovieInput> input_;
  AVIOContext* io_ = nullptr;
  AVFormatContext* format_ = nullptr;
  Stream video_, audio_;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* scaler_ = nullptr;
  SwrContext* resampler_ = nullptr;
  // What the resampler takes.
  AVChannelLayout soundLayout_{};
  int soundFormat_ = -1, soundRate_ = 0;
  // Set by the first failed read and kept until a Seek; meanwhile TakePacket serves only what is
  // already queued.
  bool demuxEnded_ = false;
  double start_ = 0.0;
  double lastPicture_ = 0.0;
  double soundEnd_ = 0.0;  // the time after the last sound given
  // The step used for pictures without a usable timestamp; Open replaces it when a frame rate can
  // be guessed.
  double frameDuration_ = 1.0 / 30.0;
  MovieInfo info_;
  MovieFrame pending_;       // a picture decoded ahead (the first, or the one after a seek's)
  bool hasPending_ = false;
  double pictureTarget_ = -1.0;  // after a seek: pictures before it are passed over
  double soundTarget_ = -1.0;    // and sound
};

FfmpegDecoder::~FfmpegDecoder() {
  ClearQueue(video_);
  ClearQueue(audio_);
  avcodec_free_context(&video_.codec);
  avcodec_free_context(&audio_.codec);
  // The container goes before io_, which it still refers to. With AVFMT_FLAG_CUSTOM_IO it leaves
  // io_ to us.
  avformat_close_input(&format_);
  if (io_) {
    // Freed through io_ and not through the pointer from Open, since libavformat may have replaced
    // the buffer with another.
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  sws_freeContext(scaler_);
  swr_free(&resampler_);
  av_channel_layout_uninit(&soundLayout_);
}

void FfmpegDecoder::ClearQueue(Stream& s) {
  // av_packet_free clears only the loop's copy of the pointer, so the queue holds dangling
  // pointers until clear() runs.
  for (AVPacket* p : s.queue) av_packet_free(&p);
  s.queue.clear();
}

// On failure a codec context may remain in s.codec; the destructor frees it, or Open does when the
// sound is given up.
bool FfmpegDecoder::OpenCodec(Stream& s, std::string* error) {
  const AVCodecParameters* par = format_->streams[s.index]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  if (!codec) {
    if (error) *error = std::string("no decoder for its ") + (par->codec_type == AVMEDIA_TYPE_VIDEO ? "video" : "sound");
    return false;
  }
  s.codec = avcodec_alloc_context3(codec);
  if (!s.codec || avcodec_parameters_to_context(s.codec, par) < 0) {
    if (error) *error = "its decoder cannot be set up";
    return false;
  }
  s.codec->thread_count = 1;
  // Copied before the codec is opened, so that the decoder knows the unit of the packet
  // timestamps.
  s.codec->pkt_timebase = format_->streams[s.index]->time_base;
  if (avcodec_open2(s.codec, codec, nullptr) < 0) {
    if (error) *error = std::string("its ") + (par->codec_type == AVMEDIA_TYPE_VIDEO ? "video" : "sound") +
                        " decoder does not open";
    return false;
  }
  return true;
}

bool FfmpegDecoder::SetUpResampler(const AVChannelLayout& layout, int format, int rate) {
  swr_free(&resampler_);
  av_channel_layout_uninit(&soundLayout_);
  // Recorded even when the setup fails. resampler_ is null then, so NextSound tries again with the
  // next piece.
  soundFormat_ = format;
  soundRate_ = rate;
  // The layout is kept as the stream gave it, not as the default chosen below. NextSound compares
  // frames with this copy, and a substituted layout would differ from each unspecified one and
  // rebuild the resampler every time.
  if (av_channel_layout_copy(&soundLayout_, &layout) < 0) return false;
  if (rate <= 0 || format < 0) return false;
  AVChannelLayout in{};
  // The resampler needs a definite layout: two unspecified channels become stereo, and a count of
  // zero or less becomes mono.
  if (layout.order == AV_CHANNEL_ORDER_UNSPEC || layout.nb_channels <= 0)
    av_channel_layout_default(&in, layout.nb_channels > 0 ? layout.nb_channels : 1);
  else
    av_channel_layout_copy(&in, &layout);
  AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
  const bool ok = swr_alloc_set_opts2(&resampler_, &out, AV_SAMPLE_FMT_S16, kMovieSoundRate, &in,
                                      static_cast<AVSampleFormat>(format), rate, 0, nullptr) >= 0 &&
                  swr_init(resampler_) >= 0;
  av_channel_layout_uninit(&in);
  // A context that did not initialise is freed, so a non-null resampler_ can be used as the sign
  // of a working one.
  if (!ok) swr_free(&resampler_);
  return ok;
}

// On failure this returns at once and leaves what it has acquired in the members, where the
// destructor releases it. The buffer is the exception until io_ owns it.
bool FfmpegDecoder::Open(std::string* error) {
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
  if (!frame_ || !packet_ || !buffer) {
    av_free(buffer);
    if (error) *error = "out of memory";
    return false;
  }
  // The 0 makes the context read-only, which is why the write callback is null.
  io_ = avio_alloc_context(buffer, kIoBufferBytes, 0, input_.get(), ReadPacket, nullptr, SeekInput);
  format_ = io_ ? avformat_alloc_context() : nullptr;
  if (!format_) {
    if (!io_) av_free(buffer);
    if (error) *error = "out of memory";
    return false;
  }
  format_->pb = io_;
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  // On failure libavformat frees the context and sets format_ to null, which the destructor
  // accepts.
  if (avformat_open_input(&format_, nullptr, nullptr, nullptr) < 0) {
    if (error) *error = "not a movie container";
    return false;
  }
  // Some containers do not give the stream parameters in their header; this reads ahead to find
  // them, before the codecs are chosen and the size is checked.
  if (avformat_find_stream_info(format_, nullptr) < 0) {
    if (error) *error = "its streams cannot be read";
    return false;
  }
  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    const AVMediaType type = format_->streams[i]->codecpar->codec_type;
    if (type == AVMEDIA_TYPE_VIDEO && video_.index < 0) video_.index = static_cast<int>(i);
    if (type == AVMEDIA_TYPE_AUDIO && audio_.index < 0) audio_.index = static_cast<int>(i);
  }
  if (video_.index < 0) {
    if (error) *error = "no video stream";
    return false;
  }
  if (!OpenCodec(video_, error)) return false;
  const int w = video_.codec->width, h = video_.codec->height;
  // The limit also bounds the arithmetic in Convert: at 4096 by 4096 a row is 16,384 bytes and a
  // picture 64 MiB, both well within an int.
  if (w <= 0 || h <= 0 || w > static_cast<int>(kMovieMaxSide) || h > static_cast<int>(kMovieMaxSide)) {
    if (error) *error = "a picture of " + std::to_string(w) + " by " + std::to_string(h);
    return false;
  }
  info_.width = static_cast<uint32_t>(w);
  info_.height = static_cast<uint32_t>(h);
  AVStream* vs = format_->streams[video_.index];
  const AVRational rate = av_guess_frame_rate(format_, vs, nullptr);
  // The duration is the inverse of the rate: 25/1 becomes 1/25, or 0.04 seconds.
  if (rate.num > 0 && rate.den > 0) frameDuration_ = av_q2d(av_inv_q(rate));

  // The sound is optional: without a decoder the movie plays silent.
  if (audio_.index >= 0) {
    std::string ignored;
    if (OpenCodec(audio_, &ignored) &&
        SetUpResampler(audio_.codec->ch_layout, audio_.codec->sample_fmt, audio_.codec->sample_rate))
      info_.hasSound = true;
    // With the index back at -1, TakePacket matches the sound packets to no stream and drops them
    // instead of queueing them.
    if (!info_.hasSound) {
      avcodec_free_context(&audio_.codec);
      swr_free(&resampler_);
      audio_.index = -1;
    }
  }

  // Must be known before the first picture is decoded below, since FrameTime subtracts it. The
  // field counts microseconds: 1,400,000 gives 1.4.
  if (format_->start_time != AV_NOPTS_VALUE) start_ = static_cast<double>(format_->start_time) / AV_TIME_BASE;
  if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
    info_.duration = static_cast<double>(format_->duration) / AV_TIME_BASE;
  else if (vs->duration != AV_NOPTS_VALUE && vs->duration > 0)
    info_.duration = static_cast<double>(vs->duration) * av_q2d(vs->time_base);

  // A movie must show at least one picture.
  if (!DecodePicture(pending_)) {
    if (error) *error = "no picture could be decoded";
    return false;
  }
  hasPending_ = true;
  return true;
}

// The caller owns the packet returned. The queue is served first because its packets were read
// before anything the container still has to give, and the codec needs them in order.
AVPacket* FfmpegDecoder::TakePacket(Stream& s) {
  if (!s.queue.empty()) {
    AVPacket* p = s.queue.front();
    s.queue.pop_front();
    return p;
  }
  while (!demuxEnded_) {
    // A read error and the end of the container are treated alike.
    if (av_read_frame(format_, packet_) < 0) {
      demuxEnded_ = true;
      break;
    }
    if (packet_->stream_index == s.index) {
      AVPacket* p = av_packet_alloc();
      if (p) av_packet_move_ref(p, packet_);
      // After a move packet_ is already blank and this does nothing; if the allocation failed it
      // releases the data.
      av_packet_unref(packet_);
      return p;
    }
    Stream* other = packet_->stream_index == video_.index ? &video_
                    : packet_->stream_index == audio_.index ? &audio_
                                                              : nullptr;
    if (other) {
      if (other->queue.size() >= kMaxQueuedPackets) {
        av_packet_free(&other->queue.front());
        other->queue.pop_front();
      }
      if (AVPacket* p = av_packet_alloc()) {
        av_packet_move_ref(p, packet_);
        other->queue.push_back(p);
      }
    }
    av_packet_unref(packet_);
  }
  return nullptr;
}

// Asks for a frame first and feeds a packet only on EAGAIN, when the codec has none ready. One
// packet may give no frame or several, so the loop goes on until a frame or the end appears.
bool FfmpegDecoder::Receive(Stream& s) {
  for (;;) {
    const int r = avcodec_receive_frame(s.codec, frame_);
    if (r == 0) return true;
    if (r != AVERROR(EAGAIN)) return false;
    AVPacket* p = TakePacket(s);
    if (!p) {
      if (s.flushed) return false;
      // The null packet puts the codec into draining, so that pictures held back for reordering
      // still come out. It is sent once; Seek clears the flag together with the codec state.
      s.flushed = true;
      avcodec_send_packet(s.codec, nullptr);
      continue;
    }
    // A packet the decoder refuses (damaged data) is passed over.
    avcodec_send_packet(s.codec, p);
    // Sending does not hand over the packet, so it is freed here whether or not the codec accepted
    // it.
    av_packet_free(&p);
  }
}

// Seconds from the movie's start, or -1 when the frame carries no timestamp. A pts of 135,000 in
// units of 1/90,000 is 1.5; with start_ at 0.5 the result is 1.0.
double FfmpegDecoder::FrameTime(const Stream& s) {
  const int64_t pts = frame_->best_effort_timestamp != AV_NOPTS_VALUE ? frame_->best_effort_timestamp : frame_->pts;
  if (pts == AV_NOPTS_VALUE) return -1.0;
  return static_cast<double>(pts) * av_q2d(format_->streams[s.index]->time_base) - start_;
}

// The output keeps the size found by Open, so a picture whose size changes within the stream is
// scaled to it.
bool FfmpegDecoder::Convert(MovieFrame& frame) {
  const int w = static_cast<int>(info_.width), h = static_cast<int>(info_.height);
  if (frame_->width <= 0 || frame_->height <= 0) return false;
  // Returns the same context while the source size and format stay the same, and otherwise frees
  // it and makes a new one; the result must therefore replace scaler_.
  scaler_ = sws_getCachedContext(scaler_, frame_->width, frame_->height, static_cast<AVPixelFormat>(frame_->format), w,
                                 h, AV_PIX_FMT_BGRA, kFfmpegMovieScaleFlags, nullptr, nullptr, nullptr);
  if (!scaler_) return false;
  frame.width = info_.width;
  frame.height = info_.height;
  frame.pixels.resize(size_t(w) * size_t(h));
  // BGRA is a packed format, so only the first plane is used. Its bytes, read as a little-endian
  // word, are 0xAARRGGBB.
  uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(frame.pixels.data()), nullptr, nullptr, nullptr};
  const int dstStride[4] = {w * 4, 0, 0, 0};
  if (sws_scale(scaler_, frame_->data, frame_->linesize, 0, frame_->height, dst, dstStride) != h) return false;
  // The scaler fills alpha with 255 from a picture without alpha; one with alpha is made opaque.
  const AVPixFmtDescriptor* source = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame_->format));
  if (source && (source->flags & AV_PIX_FMT_FLAG_ALPHA))
    for (uint32_t& p : frame.pixels) p |= 0xFF000000u;
  return true;
}

bool FfmpegDecoder::DecodePicture(MovieFrame& frame) {
  if (!Receive(video_)) return false;
  double t = FrameTime(video_);
  // A time below zero, including the -1 for no timestamp, is replaced by one step after the last
  // picture: 2.00 at 25 pictures a second gives 2.04.
  if (t < 0.0) t = lastPicture_ + frameDuration_;
  lastPicture_ = t;
  const bool converted = Convert(frame);
  // Comes after FrameTime and Convert, which both read frame_.
  av_frame_unref(frame_);
  frame.time = t;
  return converted;
}

// Buffers are swapped, not copied, so the caller's old pixel memory is used again for a later
// picture.
bool FfmpegDecoder::NextFrame(MovieFrame& frame) {
  if (hasPending_) {
    std::swap(frame, pending_);
    hasPending_ = false;
    return true;
  }
  if (pictureTarget_ < 0.0) return DecodePicture(frame);
  // After a seek: the last picture at or before the target, the one after it held back.
  const double target = pictureTarget_;
  pictureTarget_ = -1.0;
  MovieFrame best, next;
  bool have = false;
  while (DecodePicture(next)) {
    // With pictures at 0.96, 1.00 and 1.04 and a target of 1.02, best moves to 0.96 and then 1.00;
    // 1.04 ends the search and becomes pending_ for the next call.
    if (next.time <= target + kTimeSlack) {
      std::swap(best, next);
      have = true;
      continue;
    }
    if (!have) {  // the first picture after the seek lies past the target
      std::swap(frame, next);
      return true;
    }
    std::swap(frame, best);
    std::swap(pending_, next);
    hasPending_ = true;
    return true;
  }
  // The pictures ended before one past the target came, so the last one decoded is the answer; a
  // seek beyond the end shows the final picture.
  if (have) std::swap(frame, best);
  return have;
}

// Loops until a piece yields samples, since the resampler may take input and give nothing yet.
// Whatever the caller already has in front of `at` is left alone.
bool FfmpegDecoder::NextSound(std::vector<int16_t>& samples, double* time) {
  if (!info_.hasSound) return false;
  for (;;) {
    bool ended = false;
    double t = 0.0;
    int got = 0;
    const size_t at = samples.size();
    if (Receive(audio_)) {
      // A piece in another layout than the one before (streams may change it) gets its own
      // resampler; one that cannot have one is passed over.
      if ((!resampler_ || frame_->format != soundFormat_ || frame_->sample_rate != soundRate_ ||
           av_channel_layout_compare(&frame_->ch_layout, &soundLayout_) != 0) &&
          !SetUpResampler(frame_->ch_layout, frame_->format, frame_->sample_rate)) {
        av_frame_unref(frame_);
        continue;
      }
      // Read before converting: the output starts with sound still held from earlier input, so its
      // time lies that much before the frame's. A delay of 441 moves it back by 10 ms.
      const int64_t delay = swr_get_delay(resampler_, kMovieSoundRate);
      t = FrameTime(audio_) - static_cast<double>(delay) / kMovieSoundRate;
      // An upper bound, not the exact count; the vector is cut back to what was written further
      // down.
      const int room = frame_->nb_samples > 0 ? swr_get_out_samples(resampler_, frame_->nb_samples) : 0;
      if (room > 0) {
        samples.resize(at + size_t(room) * kMovieSoundChannels);
        uint8_t* out = reinterpret_cast<uint8_t*>(samples.data() + at);
        got = swr_convert(resampler_, &out, room, const_cast<const uint8_t**>(frame_->extended_data), frame_->nb_samples);
      }
      av_frame_unref(frame_);
    } else {
      // The end: what the resampler still holds.
      ended = true;
      // The drained tail has no frame and so no timestamp; it continues where the last piece
      // ended.
      t = soundEnd_;
      if (!resampler_) return false;
      const int room = static_cast<int>(swr_get_delay(resampler_, kMovieSoundRate)) + 32;
      samples.resize(at + size_t(room) * kMovieSoundChannels);
      uint8_t* out = reinterpret_cast<uint8_t*>(samples.data() + at);
      // Null input asks the resampler to flush. Further calls at the end come back here until it
      // gives nothing, and then return false.
      got = swr_convert(resampler_, &out, room, nullptr, 0);
    }
    samples.resize(at + size_t(got > 0 ? got : 0) * kMovieSoundChannels);
    if (got <= 0) {
      if (ended) return false;
      continue;
    }
    if (soundTarget_ >= 0.0) {
      // After a seek: sound before the target is passed over.
      const double end = t + static_cast<double>(got) / kMovieSoundRate;
      if (end <= soundTarget_) {
        samples.resize(at);
        if (ended) return false;
        continue;
      }
      if (t < soundTarget_) {
        // Whole frames are counted before multiplying by the channels, so left and right stay
        // paired. With t at 1.75 and a target of 2.0, 11,025 frames or 22,050 samples go, and t
        // becomes 2.0.
        const size_t skip = static_cast<size_t>((soundTarget_ - t) * kMovieSoundRate) * kMovieSoundChannels;
        samples.erase(samples.begin() + static_cast<std::ptrdiff_t>(at),
                      samples.begin() + static_cast<std::ptrdiff_t>(at + skip));
        t += static_cast<double>(skip / kMovieSoundChannels) / kMovieSoundRate;
      }
      soundTarget_ = -1.0;
    }
    soundEnd_ = t + static_cast<double>(samples.size() - at) / kMovieSoundChannels / kMovieSoundRate;
    if (time) *time = t;
    return true;
  }
}

// The container seek comes first and returns before any state is touched, so a refusal leaves
// queues, targets and pending_ as they were.
bool FfmpegDecoder::Seek(double seconds) {
  if (seconds < 0.0) seconds = 0.0;
  // From a point a while before the target (containers without an index find their place only
  // roughly), decoded forward to it.
  const int64_t ts = static_cast<int64_t>((seconds + start_) * AV_TIME_BASE);
  // The place aimed for, with ts as the latest one allowed. For 10 seconds and a start_ of 0.5,
  // from is 9,500,000 and ts 10,500,000; stream -1 makes the unit microseconds.
  const int64_t from = static_cast<int64_t>((seconds + start_ - kSeekPreroll) * AV_TIME_BASE);
  if (avformat_seek_file(format_, -1, INT64_MIN, from, ts, 0) < 0) return false;
  for (Stream* s : {&video_, &audio_}) {
    ClearQueue(*s);
    s->flushed = false;
    // Drops reference pictures of the old place and also ends draining, without which a codec that
    // had reached its end would take no more packets.
    if (s->codec) avcodec_flush_buffers(s->codec);
  }
  if (resampler_) {
    // Closing and initialising again discards the sound buffered from the old place. If that
    // fails, the null resampler_ makes NextSound build a new one.
    swr_close(resampler_);
    if (swr_init(resampler_) < 0) swr_free(&resampler_);
  }
  demuxEnded_ = false;
  hasPending_ = false;
  pictureTarget_ = seconds;
  soundTarget_ = seconds;
  lastPicture_ = soundEnd_ = seconds;
  return true;
}

}  // namespace

// Takes the input in every case; when opening fails it is destroyed along with the decoder.
std::unique_ptr<MovieDecoder> FfmpegMovieOpen(std::unique_ptr<MovieInput> input, std::string* error) {
  if (!input) {
    if (error) *error = "cannot be read";
    return nullptr;
  }
  // The libraries' own messages are not shown: a fault reaches the caller as the decoder's text.
  static std::once_flag quiet;
  // The callback belongs to the whole process, not to one decoder, so it also silences other users
  // of the libraries.
  std::call_once(quiet, [] { av_log_set_callback(IgnoreLog); });
  auto decoder = std::make_unique<FfmpegDecoder>(std::move(input));
  if (!decoder->Open(error)) return nullptr;
  return decoder;
}

void MovieUseFfmpeg() { MovieDecoderInstall(FfmpegMovieOpen); }

}  // namespace host
