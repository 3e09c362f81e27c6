/*
 * Lets vorbisfile read from a DwrStream as if it were a C file. Read, seek and tell cast the
 * opaque source straight back to DwrStream, so the pointer given to ov_open_callbacks must be a
 * DwrStream pointer, not one to a derived class. A null source is answered with 0 or -1 instead of
 * being used.
 */
#include "dwr/sound/dwr_ogg_callbacks.h"

#include <algorithm>
#include <cstdio>

#include "dwr/files/dwr_stream.h"

size_t DwrOggRead(void* buffer, size_t itemSize, size_t itemCount, void* source) {
  if (!source || !buffer) return 0;
  // A product past 32 bits asks for less than the buffer holds, never more.
  uint64_t bytes = 0;
  if (__builtin_mul_overflow(uint64_t{itemSize}, uint64_t{itemCount}, &bytes)) bytes = UINT32_MAX;
  const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(bytes, UINT32_MAX));
  return static_cast<DwrStream*>(source)->Read(buffer, count);
}

int DwrOggSeek(void* source, int64_t offset, int whence) {
  if (!source) return -1;
  auto* stream = static_cast<DwrStream*>(source);
  const uint64_t position = stream->Tell();
  // Only a seek from the start can do without a known position.
  if (whence != SEEK_SET && position > static_cast<uint64_t>(INT64_MAX)) return -1;  // no position
  int64_t target = static_cast<int64_t>(position);
  bool overflow = false;
  if (whence == SEEK_SET)
    target = offset;
  else if (whence == SEEK_CUR)
    overflow = __builtin_add_overflow(target, offset, &target);
  else if (whence == SEEK_END)
    overflow = __builtin_add_overflow(static_cast<int64_t>(stream->GetSize()), offset, &target);
  // With a size of 1000, an offset of -100 from the end gives 900, while -1001 gives -1 and is
  // refused here.
  if (overflow || target < 0) return -1;
  return stream->Seek(static_cast<uint64_t>(target)) ? 0 : -1;
}

int DwrOggClose(void*) { return 0; }

long DwrOggTell(void* source) {
  if (!source) return -1;
  const uint64_t position = static_cast<DwrStream*>(source)->Tell();
  return position > static_cast<uint64_t>(INT64_MAX) ? -1 : static_cast<long>(position);
}

const ov_callbacks DwrOggCallbacks = {DwrOggRead, DwrOggSeek, DwrOggClose, DwrOggTell};
