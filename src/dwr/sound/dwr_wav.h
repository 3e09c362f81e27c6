// The RIFF WAVE reader of the sound layer: the "fmt " and "data" chunks of a PCM file. The chunk
// walk is bounded by the RIFF size and by the file and takes the pad byte after an odd-sized chunk
// where the next chunk id stands one byte further; "fmt " must hold at least 16 bytes; the data are
// cut to what the file holds, in whole frames. Errors say what is wrong (the caller names the file).
// Refused: no RIFF WAVE header, no "fmt " or "data" chunk, any format tag but 1 (so also IEEE float
// and the extensible format 0xFFFE), any layout but 1 or 2 channels of 8 or 16 bits at 100 to
// 200,000 Hz (so also 24- and 32-bit PCM), and data of no whole frame (0 frames).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "dwr/files/dwr_stream.h"
#include "host/audio/audio_device.h"

struct DwrWavInfo {
  host::WaveFormat format;
  uint64_t dataOffset = 0;
  uint64_t dataSize = 0;
};

// Reads count bytes at offset; false when they are not all there.
using DwrWavReadAt = std::function<bool(uint64_t offset, void* out, uint32_t count)>;
// firstFound stops the walk once both chunks were seen; otherwise the last of each counts.
bool DwrWavWalk(const DwrWavReadAt& read, uint64_t fileSize, bool firstFound, DwrWavInfo* info, std::string* error);
// A whole file in memory: the last "fmt " and "data" chunks count.
bool DwrWavParse(const uint8_t* data, uint64_t size, DwrWavInfo* info, std::string* error);
// A file read through a stream: the first of each; the stream is left at 0.
bool DwrWavParseStream(DwrStream& stream, DwrWavInfo* info, std::string* error);
// The PCM layouts the mixer plays: 1 or 2 channels of 8 or 16 bits, 100 to 200,000 Hz.
bool DwrWavFormatPlayable(const host::WaveFormat& format);
