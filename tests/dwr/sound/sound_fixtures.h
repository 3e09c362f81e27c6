// Sound files built by the tests: RIFF WAVE files chunk by chunk, and Ogg Vorbis files encoded with
// libvorbisenc from given samples; and a recording sound device for the sound layer to play on.
#pragma once

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dwr/sound/dwr_sound_device.h"
#include "host/audio/audio_event.h"

namespace sound_test {

inline void Put16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xff));
  s.push_back(static_cast<char>(v >> 8));
}
inline void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

inline std::string Chunk(const std::string& id, const std::string& data, int64_t declared = -1) {
  std::string s = id;
  Put32(s, declared < 0 ? static_cast<uint32_t>(data.size()) : static_cast<uint32_t>(declared));
  return s + data;
}

inline std::string FmtData(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, size_t size = 16) {
  std::string s;
  const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  Put16(s, tag);
  Put16(s, channels);
  Put32(s, rate);
  Put32(s, rate * align);
  Put16(s, align);
  Put16(s, bits);
  s.resize(size, '\0');
  return s;
}

inline std::string Samples(const std::vector<int16_t>& samples) {
  std::string s;
  for (int16_t v : samples) Put16(s, static_cast<uint16_t>(v));
  return s;
}

// "RIFF", the size (the chunks' length + 4 unless given), "WAVE", then the chunks as given.
inline std::string Riff(const std::string& chunks, int64_t declared = -1) {
  std::string s = "RIFF";
  Put32(s, declared < 0 ? static_cast<uint32_t>(chunks.size() + 4) : static_cast<uint32_t>(declared));
  return s + "WAVE" + chunks;
}

inline std::string Wav(const std::vector<int16_t>& samples, uint16_t channels = 2, uint32_t rate = 44100) {
  return Riff(Chunk("fmt ", FmtData(1, channels, rate, 16)) + Chunk("data", Samples(samples)));
}

// Interleaved samples, frame i of channel c = base + step * i + c (wrapping at 16 bits).
inline std::vector<int16_t> Ramp(size_t frames, int channels = 2, int base = 0, int step = 1) {
  std::vector<int16_t> s;
  s.reserve(frames * channels);
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) s.push_back(static_cast<int16_t>(base + step * static_cast<int>(i) + c));
  return s;
}

// An Ogg Vorbis file of the samples (interleaved, 16-bit); its logical stream has the given serial
// number. A chained file is two such files one after the other, with different serials.
inline std::string Ogg(const std::vector<int16_t>& samples, int channels, long rate, int serial = 1) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, 0.4f) != 0) return "";
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serial);
  std::string out;
  ogg_page page;
  auto flushPages = [&](bool force) {
    while (force ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page)) {
      out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
      out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
    }
  };
  ogg_packet header, comments, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &code);
  flushPages(true);
  const size_t frames = samples.size() / static_cast<size_t>(channels);
  size_t done = 0;
  auto drain = [&] {
    ogg_packet packet;
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        flushPages(false);
      }
    }
  };
  while (done < frames) {
    const size_t n = std::min<size_t>(1024, frames - done);
    float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
    for (size_t i = 0; i < n; ++i)
      for (int c = 0; c < channels; ++c) buffer[c][i] = samples[(done + i) * channels + c] / 32768.0f;
    vorbis_analysis_wrote(&vd, static_cast<int>(n));
    done += n;
    drain();
  }
  vorbis_analysis_wrote(&vd, 0);
  drain();
  flushPages(true);
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

// A sine wave, interleaved over the channels.
inline std::vector<int16_t> Tone(size_t frames, int channels, double hz, long rate, double amplitude = 8000) {
  std::vector<int16_t> s;
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      s.push_back(static_cast<int16_t>(amplitude * std::sin(2 * 3.14159265358979 * hz * static_cast<double>(i) / rate)));
  return s;
}

// The process's sound device on the recording output for the length of a test.
class RecordingDevice {
 public:
  RecordingDevice() {
    host::AudioDevice::SelectOutput(host::AudioDevice::Output::kRecording);
    DwrSoundDeviceParams params;
    DwrTheSoundDevice().Create(params);
  }
  ~RecordingDevice() {
    DwrTheSoundDevice().ReleaseDevice();
    host::AudioDevice::SelectOutput(host::AudioDevice::Output::kSdl);
  }
  RecordingDevice(const RecordingDevice&) = delete;
  RecordingDevice& operator=(const RecordingDevice&) = delete;

  host::AudioRecording& Output() const { return *DwrSoundHost()->Recording(); }
  // Mixes frames in steps of `step`, letting every stream worker refill after each step.
  std::vector<int16_t> Render(uint32_t frames, int workers = 0, uint32_t step = 1024) const {
    const size_t before = Output().Frames().size();
    for (uint32_t done = 0; done < frames; done += step) {
      Output().Render(std::min(step, frames - done));
      if (workers) host::AudioEvent::WaitQuiet(workers, 2000);
    }
    const std::vector<int16_t> all = Output().Frames();
    return std::vector<int16_t>(all.begin() + static_cast<long>(before), all.end());
  }
};

}  // namespace sound_test
