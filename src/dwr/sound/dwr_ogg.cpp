/*
 * Decodes Ogg Vorbis to 16-bit PCM, either in one call into a vector or piece by piece through a
 * stream. Both ways put the compressed bytes behind a DwrMemoryStream and share OpenDecoder, which
 * leaves the decoder at the first sample with the first link's format as the reference. Each block
 * read later is checked against that format: the one-call decode fails on a change, the stream
 * just ends. The memory stream has to outlive the decoder, since vorbisfile keeps a pointer to it.
 */
#include "dwr/sound/dwr_ogg.h"

#include <algorithm>

#include "dwr/sound/dwr_ogg_callbacks.h"
#include "dwr/sound/dwr_wav.h"

namespace {

// 256 MiB of PCM; 16-bit stereo at 44,100 Hz uses 176,400 bytes a second, so about 25 minutes fit.
constexpr uint64_t kMaxDecodedBytes = 256u << 20;

// Returning false lets a caller report and give up in one statement; a null error drops the text.
bool Fail(std::string* error, const char* text) {
  if (error) *error = text;
  return false;
}

// Opens vorbisfile over the memory stream and checks what every user needs.
bool OpenDecoder(DwrMemoryStream* memory, OggVorbis_File* vf, vorbis_info** info, std::string* error) {
  // The data source travels as a void pointer, so it is cast to the base type first. A failed open
  // needs no ov_clear; every failure after it does.
  if (ov_open_callbacks(static_cast<DwrStream*>(memory), vf, nullptr, 0, DwrOggCallbacks) < 0)
    return Fail(error, "not an Ogg Vorbis file");
  if (!ov_seekable(vf)) {
    ov_clear(vf);
    return Fail(error, "the Ogg stream is not seekable");
  }
  // Opening a chained file can leave the decoder in a later link: start at the first sample, so that
  // the reads begin there and the stream information is the first link's.
  if (ov_pcm_seek(vf, 0) != 0) {
    ov_clear(vf);
    return Fail(error, "the Ogg stream cannot be decoded");
  }
  *info = ov_info(vf, -1);
  if (!*info) {
    ov_clear(vf);
    return Fail(error, "the Ogg stream has no stream information");
  }
  if ((*info)->channels < 1 || (*info)->channels > 2 || !DwrWavFormatPlayable(DwrOggPcmFormat(
                                                            static_cast<uint32_t>((*info)->channels),
                                                            static_cast<uint32_t>((*info)->rate)))) {
    ov_clear(vf);
    return Fail(error, "the Ogg stream has an unsupported channel count or rate");
  }
  return true;
}

// Channels and rate are all that matter, since the sample width is fixed by the ov_read arguments.
bool SameFormat(OggVorbis_File* vf, int link, const vorbis_info* first) {
  const vorbis_info* now = ov_info(vf, link);
  return now && now->channels == first->channels && now->rate == first->rate;
}

}  // namespace

host::WaveFormat DwrOggPcmFormat(uint32_t channels, uint32_t rate) {
  host::WaveFormat f;
  f.formatTag = 1;
  f.channels = static_cast<uint16_t>(channels);
  f.samplesPerSec = rate;
  f.bitsPerSample = 16;
  f.blockAlign = static_cast<uint16_t>(channels * 2);
  f.avgBytesPerSec = rate * channels * 2;
  f.extraSize = 0;
  return f;
}

bool DwrOggDecode(const uint8_t* file, uint32_t size, std::vector<uint8_t>* pcm, host::WaveFormat* format,
                  std::string* error) {
  DwrMemoryStream memory;
  memory.Attach(const_cast<uint8_t*>(file), file ? size : 0);
  OggVorbis_File vf;
  vorbis_info* info = nullptr;
  if (!OpenDecoder(&memory, &vf, &info, error)) return false;
  // Link -1 asks for the sum over all links, counted in frames and not in bytes.
  const ogg_int64_t total = ov_pcm_total(&vf, -1);
  const uint32_t align = static_cast<uint32_t>(info->channels) * 2;
  bool ok = true;
  if (total <= 0) {
    ok = Fail(error, "the Ogg stream has no length");
  } else if (static_cast<uint64_t>(total) * align > kMaxDecodedBytes) {
    ok = Fail(error, "the Ogg stream is too long to hold in memory");
  }
  std::vector<uint8_t> out;
  if (ok) out.resize(static_cast<size_t>(total) * align);
  size_t done = 0;
  while (ok && done < out.size()) {
    // The trailing arguments of ov_read choose little-endian, 2-byte, signed samples. It may
    // return far less than asked, hence the loop.
    int link = 0;
    const long got = ov_read(&vf, reinterpret_cast<char*>(out.data() + done),
                             static_cast<int>(std::min<size_t>(out.size() - done, 1u << 20)), 0, 2, 1, &link);
    if (got == 0) break;
    // Any negative result fails the whole decode, even OV_HOLE, which reports a gap in the data.
    if (got < 0) {
      ok = Fail(error, "the Ogg stream cannot be decoded");
    } else if (!SameFormat(&vf, link, info)) {
      ok = Fail(error, "a chained Ogg stream changes its format");
    } else {
      done += static_cast<size_t>(got);
    }
  }
  // info points into storage that ov_clear frees, so the format is taken before it.
  const host::WaveFormat f = DwrOggPcmFormat(static_cast<uint32_t>(info->channels), static_cast<uint32_t>(info->rate));
  ov_clear(&vf);
  if (!ok) return false;
  // Decoding can end before the announced length; the unused zeros are cut off, down to a whole
  // frame.
  out.resize(done - done % align);
  if (out.empty()) return Fail(error, "the Ogg stream holds no samples");
  if (pcm) *pcm = std::move(out);
  if (format) *format = f;
  return true;
}

// ---- DwrOggFileStream ------------------------------------------------------------------------------

struct DwrOggFileStream::Decoder {
  OggVorbis_File vf;
  vorbis_info* info = nullptr;
};

DwrOggFileStream::DwrOggFileStream() = default;
DwrOggFileStream::~DwrOggFileStream() { CloseOgg(); }

void DwrOggFileStream::CloseOgg() {
  // The decoder goes before the memory it reads from.
  if (decoder_) ov_clear(&decoder_->vf);
  decoder_.reset();
  memory_.reset();
  position_ = dataSize_ = 0;
}

bool DwrOggFileStream::OpenRead(std::string path) {
  // Closing first means a failed open leaves the stream closed, with Read returning 0 and Seek
  // false.
  CloseOgg();
  error_.clear();
  memory_ = std::make_unique<DwrMemoryStream>();
  DwrFileStream file;
  if (!file.LoadWhole(path)) {
    memory_.reset();
    return Fail(&error_, "cannot be read");
  }
  const uint64_t size = file.GetFileSize();
  // Sizes stop at the largest position the memory stream can seek to. Writing can leave the cursor
  // at the end with the end state set, so Seek(0) rewinds before vorbisfile starts.
  if (size > 0x7FFFFFFFu || !memory_->Allocate(static_cast<uint32_t>(size)) ||
      memory_->Write(file.GetBuffer(), static_cast<uint32_t>(size)) != size || !memory_->Seek(0)) {
    memory_.reset();
    return Fail(&error_, "does not fit in memory");
  }
  // The decoder is held locally until it has opened, so decoder_ is never set to one that CloseOgg
  // must not clear.
  auto decoder = std::make_unique<Decoder>();
  if (!OpenDecoder(memory_.get(), &decoder->vf, &decoder->info, &error_)) {
    memory_.reset();
    return false;
  }
  decoder_ = std::move(decoder);
  state_ = 0;
  return true;
}

uint32_t DwrOggFileStream::Read(void* destination, uint32_t count) {
  if (!decoder_ || !destination) return 0;
  auto* out = static_cast<char*>(destination);
  uint32_t done = 0;
  while (done < count) {
    int link = 0;
    const long got = ov_read(&decoder_->vf, out + done, static_cast<int>(std::min<uint32_t>(count - done, 1u << 20)), 0, 2,
                             1, &link);
    if (got < 0) {
      // A decode error answers nothing: the stream's refill then loops or ends there.
      position_ += done;
      state_ = 1;
      return 0;
    }
    // A block from a link of another format is already in the destination but is not counted, so
    // the caller must use only the returned length.
    if (got == 0 || !SameFormat(&decoder_->vf, link, decoder_->info)) break;
    done += static_cast<uint32_t>(got);
  }
  position_ += done;
  // The end state needs a short read: one that stops exactly at the last sample leaves it clear,
  // and the next one sets it.
  if (done < count) state_ = 1;
  return done;
}

bool DwrOggFileStream::Seek(uint64_t position) {
  if (!decoder_) return false;
  // Rounds down to a whole frame: in stereo, byte 1,001 becomes frame 250, and Tell then answers
  // 1,000.
  const uint64_t frame = position / (static_cast<uint64_t>(decoder_->info->channels) * 2);
  if (ov_pcm_seek(&decoder_->vf, static_cast<ogg_int64_t>(frame)) != 0) return false;
  position_ = frame * static_cast<uint64_t>(decoder_->info->channels) * 2;
  state_ = 0;
  return true;
}

bool DwrOggFileStream::GetFormat(host::WaveFormat* format, uint64_t* dataStart, uint64_t* dataSize) {
  if (!decoder_) return false;
  // The data are the leading links in the first link's format: a chained file that changes its
  // format ends where its first format ends.
  uint64_t frames = 0;
  const long links = ov_streams(&decoder_->vf);
  // Stops at the first differing link, as Read does. Stereo links of 1,000 and 500 frames before a
  // mono one give 1,500 frames, or 6,000 bytes.
  for (int link = 0; link < links && SameFormat(&decoder_->vf, link, decoder_->info); ++link) {
    const ogg_int64_t n = ov_pcm_total(&decoder_->vf, link);
    if (n > 0) frames += static_cast<uint64_t>(n);
  }
  dataSize_ = frames * static_cast<uint64_t>(decoder_->info->channels) * 2;
  if (format) *format = DwrOggPcmFormat(static_cast<uint32_t>(decoder_->info->channels),
                                        static_cast<uint32_t>(decoder_->info->rate));
  if (dataStart) *dataStart = 0;
  if (dataSize) *dataSize = dataSize_;
  return true;
}
