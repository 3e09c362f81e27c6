/*
 * Locates the PCM format and the sample bytes inside a RIFF WAVE image and checks that the mixer
 * can play them. One chunk walk serves both entry points through a read callback, one over memory
 * and one over a seekable stream. The walk notes offsets and sizes; the format is read and checked
 * after it, and the data range is clipped last. The caller's struct is written after every check
 * has passed, so a failure leaves it as it was.
 */
#include "dwr/sound/dwr_wav.h"

#include <algorithm>
#include <cstring>

namespace {

// Returns false so that a check can report and leave in one statement; a null error pointer drops
// the text.
bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// Four printable characters, as every chunk id is.
bool IsChunkId(const uint8_t* id) {
  for (int i = 0; i < 4; ++i)
    if (id[i] < 0x20 || id[i] > 0x7E) return false;
  return true;
}

}  // namespace

bool DwrWavFormatPlayable(const host::WaveFormat& f) {
  // The frame size must agree with the other fields: 2 channels of 16 bits need a blockAlign of 4.
  return (f.channels == 1 || f.channels == 2) && (f.bitsPerSample == 8 || f.bitsPerSample == 16) &&
         f.blockAlign == f.channels * f.bitsPerSample / 8 && f.samplesPerSec >= host::kFrequencyMin &&
         f.samplesPerSec <= host::kFrequencyMax;
}

bool DwrWavWalk(const DwrWavReadAt& read, uint64_t fileSize, bool firstFound, DwrWavInfo* info, std::string* error) {
  uint8_t head[12];
  if (fileSize < 12 || !read(0, head, 12)) return Fail(error, "shorter than a RIFF header");
  if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
    return Fail(error, "not a RIFF WAVE file");
  // The size field leaves out the 8 bytes of the id and itself. The sum is taken in 64 bits, so
  // 0xFFFFFFFF does not wrap to 7.
  const uint64_t riffEnd = uint64_t{DwrLoadLE32(head + 4)} + 8;
  if (riffEnd <= 12) return Fail(error, "the RIFF size leaves no room for chunks");
  const uint64_t limit = std::min(riffEnd, fileSize);
  bool haveFormat = false, haveData = false;
  uint64_t formatOffset = 0, formatSize = 0, dataOffset = 0, dataSize = 0;
  // Each chunk moves the walk on by at least its 8-byte header, so the walk ends. The next chunk
  // follows a chunk's data directly; after an odd size, where no chunk id stands there, it is taken
  // one byte further (the pad byte that writers put after odd-sized chunks).
  bool odd = false;
  for (uint64_t offset = 12; offset + 8 <= limit;) {
    uint8_t chunk[8];
    // A failed read ends the walk, but chunks noted before it still count.
    if (!read(offset, chunk, 8)) break;
    // The shifted header ends at offset + 9, so that much must lie within the limit.
    if (odd && !IsChunkId(chunk) && offset + 9 <= limit) {
      uint8_t padded[8];
      if (read(offset + 1, padded, 8) && IsChunkId(padded)) {
        ++offset;
        std::memcpy(chunk, padded, sizeof chunk);
      }
    }
    const uint64_t size = DwrLoadLE32(chunk + 4);
    odd = size & 1;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      haveFormat = true;
      formatOffset = offset + 8;
      formatSize = size;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      haveData = true;
      dataOffset = offset + 8;
      dataSize = size;
    }
    if (firstFound && haveFormat && haveData) break;
    // A 16-byte "fmt " chunk at 12 puts the next header at 36. A size past the limit ends the
    // loop.
    offset += 8 + size;
  }
  if (!haveFormat) return Fail(error, "no \"fmt \" chunk");
  if (!haveData) return Fail(error, "no \"data\" chunk");
  if (formatSize < 16) return Fail(error, "the \"fmt \" chunk is shorter than 16 bytes");
  uint8_t f[16];
  if (formatOffset + 16 > fileSize || !read(formatOffset, f, 16)) return Fail(error, "the \"fmt \" chunk is cut short");
  host::WaveFormat format;
  format.formatTag = DwrLoadLE16(f);
  format.channels = DwrLoadLE16(f + 2);
  format.samplesPerSec = DwrLoadLE32(f + 4);
  format.avgBytesPerSec = DwrLoadLE32(f + 8);
  format.blockAlign = DwrLoadLE16(f + 12);
  format.bitsPerSample = DwrLoadLE16(f + 14);
  // Bytes of the chunk after the first 16 are not read, so no extra size is passed on.
  format.extraSize = 0;
  if (format.formatTag != 1) return Fail(error, "not PCM (format tag " + std::to_string(format.formatTag) + ")");
  if (!DwrWavFormatPlayable(format))
    return Fail(error, "unsupported PCM layout (" + std::to_string(format.channels) + " channels, " +
                           std::to_string(format.bitsPerSample) + " bits, " + std::to_string(format.samplesPerSec) +
                           " Hz, block " + std::to_string(format.blockAlign) + ")");
  const uint64_t available = dataOffset < fileSize ? fileSize - dataOffset : 0;
  dataSize = std::min(dataSize, available);
  // The layout check above ensures blockAlign is at least 1. With 4-byte frames, 1003 bytes become
  // 1000.
  dataSize -= dataSize % format.blockAlign;
  if (dataSize == 0) return Fail(error, "no sample data");
  if (info) {
    info->format = format;
    info->dataOffset = dataOffset;
    info->dataSize = dataSize;
  }
  return true;
}

bool DwrWavParse(const uint8_t* data, uint64_t size, DwrWavInfo* info, std::string* error) {
  if (!data) size = 0;
  const DwrWavReadAt read = [&](uint64_t offset, void* out, uint32_t count) {
    // Testing offset first keeps size - offset from wrapping.
    if (offset > size || count > size - offset) return false;
    std::memcpy(out, data + offset, count);
    return true;
  };
  return DwrWavWalk(read, size, false, info, error);
}

bool DwrWavParseStream(DwrStream& stream, DwrWavInfo* info, std::string* error) {
  const uint64_t size = stream.GetSize();
  const DwrWavReadAt read = [&](uint64_t offset, void* out, uint32_t count) {
    return stream.Seek(offset) && stream.Read(out, count) == count;
  };
  const bool ok = DwrWavWalk(read, size, true, info, error);
  // The rewind also follows a failed walk.
  stream.Seek(0);
  return ok;
}
