// Ogg Vorbis through libvorbisfile, always decoded from memory: the file is read whole (with the
// archive fallback of DwrFileStream) and vorbisfile reads it through a DwrMemoryStream. PCM comes out
// as 16-bit signed little-endian, interleaved, as many channels as the file (1 or 2 are played).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dwr/files/dwr_file_stream.h"
#include "dwr/sound/dwr_memory_stream.h"
#include "host/audio/audio_device.h"

// The whole file decoded, every link of a chained file from its first sample. Refused: not Ogg Vorbis,
// not seekable, no stream information, no positive length, more channels than two, a chained stream
// whose links change format, a decode error.
bool DwrOggDecode(const uint8_t* file, uint32_t size, std::vector<uint8_t>* pcm, host::WaveFormat* format,
                  std::string* error);
// The format of decoded PCM for a channel count and rate.
host::WaveFormat DwrOggPcmFormat(uint32_t channels, uint32_t rate);

// A source stream for streaming buffers that decodes on demand. Positions are bytes of decoded PCM.
class DwrOggFileStream : public DwrFileStream {
 public:
  DwrOggFileStream();
  ~DwrOggFileStream() override;

  bool OpenRead(std::string path) override;
  // Decoded bytes; a link of another format ends the read early, a decode error answers 0.
  uint32_t Read(void* destination, uint32_t count) override;
  // To a decoded byte position (whole frames).
  bool Seek(uint64_t position) override;
  uint64_t Tell() override { return position_; }

  // Data start 0, data size = length x channels x 2 (of the leading links in the first link's
  // format), and the PCM format; false before OpenRead.
  bool GetFormat(host::WaveFormat* format, uint64_t* dataStart, uint64_t* dataSize);
  void CloseOgg();
  const std::string& GetOggError() const { return error_; }

 private:
  struct Decoder;
  std::unique_ptr<Decoder> decoder_;
  std::unique_ptr<DwrMemoryStream> memory_;
  uint64_t position_ = 0;
  uint64_t dataSize_ = 0;
  std::string error_;
};
