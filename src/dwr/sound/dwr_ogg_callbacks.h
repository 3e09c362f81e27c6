// The callback table through which vorbisfile reads an Ogg Vorbis file out of a DwrStream (the data
// source handed to ov_open_callbacks). The callbacks keep no state and never own, close or free the
// stream: its owner does.
#pragma once

#include <cstddef>
#include <cstdint>

#ifndef OV_EXCLUDE_STATIC_CALLBACKS
#define OV_EXCLUDE_STATIC_CALLBACKS
#endif
#include <vorbis/vorbisfile.h>

// Reads item size x item count bytes (at most 4 GB less one) and answers the bytes read, not items;
// 0 at the end of the data or on a failed read.
size_t DwrOggRead(void* buffer, size_t itemSize, size_t itemCount, void* source);
// Whence 0 from the start, 1 from the position, 2 from the end, any other the position itself; 0 on
// success, -1 when the target lies before the start or the stream refuses it.
int DwrOggSeek(void* source, int64_t offset, int whence);
// Leaves the stream to its owner: 0.
int DwrOggClose(void* source);
// The position, or -1 when the stream cannot tell it.
long DwrOggTell(void* source);

extern const ov_callbacks DwrOggCallbacks;
