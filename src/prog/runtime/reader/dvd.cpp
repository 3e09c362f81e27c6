/*
 * Serves file reads through a fixed table of request records, each a small state machine that
 * opens a file, moves it chunk by chunk into main or auxiliary memory, and closes. An entry point
 * fills a shared template, the submission turns it into a record, and the record either runs at
 * once or waits in a priority queue. DvdService must be called regularly: it hands the head of the
 * queue to a reader task, which steps that request to its end. A record that is not freed
 * automatically stays taken until a poll collects its answer, so each id needs polling.
 */
#include "prog/runtime/reader/dvd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/lib_eekernel.h"
#include "console/sys_assert.h"
#include "dwr/text/dwr_string.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/aram.h"
#include "prog/runtime/reader/aram_queue.h"
#include "prog/runtime/reader/dvdreq.h"
#include "prog/runtime/reader/link_file.h"
#include "prog/runtime/reader/ps2dvd.h"
#include "prog/runtime/reader/read.h"
#include "prog/runtime/states/ps2scheduler.h"

#define DVD_SOURCE SYS_SOURCE_PROG("dvd")

namespace {

// Request flags.
enum : uint32_t {
  RQ_IN_USE = 0x00000001,
  RQ_ALLOC_AREA = 0x00000002,
  RQ_ALLOC_SECONDARY = 0x00000004,
  RQ_ALLOC_HEAP = 0x00000008,
  RQ_TEMP = 0x00000010,
  RQ_TRANSFER = 0x00000020,
  RQ_NO_YIELD = 0x00000100,
  RQ_FINISHED = 0x00000800,
  // The request state sits in bits 16 to 18 of the flags, so ST_DONE (2) is stored as 0x00020000.
  // SetState replaces these three bits and leaves the other flags as they are.
  RQ_STATE_SHIFT = 16,
  RQ_STATE_MASK = 0x00070000,
  RQ_CANCEL = 0x00100000,
  RQ_FAILURE = 0x00200000,
  RQ_CLOSED = 0x00400000,
  RQ_AUX_WAIT = 0x01000000,
  RQ_HOLD = 0x02000000,
  RQ_LAST_ENTRY = 0x04000000,
  RQ_AUTO_FREE = 0x20000000,
  RQ_NOW = 0x40000000,
  RQ_LINK = 0x80000000,
  RQ_ALLOC_ANY = RQ_ALLOC_AREA | RQ_ALLOC_SECONDARY | RQ_ALLOC_HEAP,
};

// A request is queued until its file has opened and the range has been checked, then reading until
// DvdKindClose picks one of the three end states. DvdCancel chooses its method by this state.
enum : uint32_t { ST_QUEUED = 0, ST_READING = 1, ST_DONE = 2, ST_CANCELLED = 3, ST_FAILED = 4 };
enum : uint8_t { KIND_OPEN = 0, KIND_TRANSFER = 1, KIND_WAIT = 2, KIND_CLOSE = 3 };
enum : uint32_t { ALLOC_ROUND = 2048, BOUNCE_CHUNK = DISC_BOUNCE_SIZE, STRAIGHT_ALIGN = 64 };

// How the allocated block was obtained, which decides how ReleaseAllocated gives it back.
enum class BlockKind : uint8_t { None, Area, Temp, Heap };

struct DvdRequest;
// The handle passed to DiscReadControl. DvdCancelMark receives it as an untyped pointer and finds
// its way back to the request through it.
struct DvdReadControl {
  DvdRequest* request;
};

// One read request. The kind selects the handler that runs next, and the step is counted within
// that kind, so a change of kind has to set the step as well. Assigning a fresh value to the
// record drops the file and block pointers without releasing what they point to.
struct DvdRequest {
  uint32_t flags;
  uint8_t kind;
  uint8_t step;
  DvdReadControl control;
  ReadFile* stream;
  uint32_t fileNumber;
  uint16_t fileNumber16;
  uint8_t priority;
  uint8_t id;
  DvdRequest* next;
  // Starts as the caller's address, is replaced by an allocated block when there is one, and is
  // moved down to the real start of the data with end placement. The untouched caller address is
  // kept in callerBlock, which the link expansion still needs.
  uint8_t* destination;
  AuxAddress second;
  uint8_t* runMain;
  AuxAddress runSecond;
  uint8_t* entryDestination;
  AuxAddress entryAux;
  uint32_t size;
  int32_t remaining;
  int32_t chunk;
  uint32_t sourceOffset;
  uint32_t levelBase[DVD_LEVELS];
  AramTransfer aux;
  uint8_t rootType;
  uint8_t level;
  uint8_t area;
  // 0 means no specific error; a failed request then polls as DVD_OPEN_FAILED.
  int8_t error;
  char name[DVD_NAME_SIZE + 1];  // at most 32 characters and the terminator
  DvdResult result;
  // The host-path system flag as it stood at submission. DvdRequestStep puts it back for the
  // length of each step, because a queued request can run frames later, when the global flag has
  // changed.
  uint8_t hostFlag;
  uint16_t entryCounts[DVD_LEVELS];
  // Bounds and ownership.
  uint8_t* callerBlock;      // the caller's destination block (its end with end placement)
  uint32_t callerCapacity;
  void* allocated;           // a block the reader allocated (destination or link work block)
  uint32_t allocatedSize;
  BlockKind allocatedKind;
  uint8_t entryIndex;        // position in the streamed one-entry directory; 1 = its end entry
  // Chosen in transfer step 1 and read in step 2: true when the chunk already lies at its
  // destination, false when it still waits in the bounce buffer.
  bool chunkStraight;
};

struct Dvd {
  DvdRequest* current;
  DvdRequest* queue;
  DvdRequest requests[DVD_REQUESTS];
  void* sizeTable;
  int32_t driveStatus;
  uint8_t nextId;
  uint8_t driveErrorLatch;
};

Dvd g_dvd;

// The module-level request template that the entry points fill and the submission copies.
struct DvdTemplate {
  void* destination;
  uint32_t capacity;
  AuxAddress second;
  uint16_t fileNumber;
  uint16_t priority;
  uint16_t flags;
  uint32_t sourceOffset;
  uint32_t size;
  char name[DVD_NAME_SIZE + 1];
};
// One template serves all entry points. It is filled and copied into a record within the same
// call, before the request takes its first step.
DvdTemplate g_template;

alignas(64) uint8_t g_workBuffers[2][DVD_WORK_BUFFER_SIZE];
void* g_workBuffer = nullptr;


uint32_t State(const DvdRequest& r) { return (r.flags & RQ_STATE_MASK) >> RQ_STATE_SHIFT; }
void SetState(DvdRequest& r, uint32_t state) {
  r.flags = (r.flags & ~RQ_STATE_MASK) | (state << RQ_STATE_SHIFT);
}

// Rounds up to a multiple of the unit, which must be a power of two for the overflow case to work.
// The sum is made in 64 bits, so a value near the top of the range gives the highest multiple that
// fits instead of wrapping to a small number. With unit 2048, 2049 becomes 4096, 2048 stays, and 0
// stays 0.
uint32_t RoundUp(uint32_t value, uint32_t unit) {
  const uint64_t v = (uint64_t{value} + unit - 1) / unit * unit;
  return v > 0xFFFFFFFFull ? 0xFFFFFFFFu & ~(unit - 1) : static_cast<uint32_t>(v);
}

// Sends the request to its close step with an error for the poll to report. The file is closed
// there, while an allocated block stays on the record until the poll, the automatic free or
// DvdStop releases it.
void Fault(DvdRequest& r, int8_t error, const char* why) {
  r.kind = KIND_CLOSE;
  r.step = 0;
  r.flags |= RQ_FAILURE;
  r.error = error;
  ReadErrorPrint("DVD", r.name, why);
}

void ReleaseAllocated(DvdRequest& r) {
  if (!r.allocated) return;
  switch (r.allocatedKind) {
    case BlockKind::Temp: MemTempFree(r.allocated); break;
    case BlockKind::Area:
    case BlockKind::Heap: {
      const int heap = HeapRecordFind(r.allocated);
      // The heap is looked up from the address itself, and a block that no heap record covers is
      // left alone.
      if (heap != MEM_HEAP_NOT_FOUND) HeapFree(heap, r.allocated);
      break;
    }
    case BlockKind::None: break;
  }
  r.allocated = nullptr;
  r.allocatedSize = 0;
  r.allocatedKind = BlockKind::None;
}

void CloseStream(DvdRequest& r) {
  delete r.stream;
  r.stream = nullptr;
}

// Closes the file and clears the record for reuse. An allocated block is not released here: after
// a finished read it belongs to the caller, so a path that hands nothing over has to call
// ReleaseAllocated first, while the record still knows the block.
void FreeRecord(DvdRequest& r) {
  CloseStream(r);
  r = DvdRequest{};
}

// Ids outside 1 to 255 are refused before the search. This also keeps 0, the id of a cleared
// record, from matching.
DvdRequest* FindId(int id) {
  if (id <= 0 || id > 255) return nullptr;
  for (DvdRequest& r : g_dvd.requests)
    if ((r.flags & RQ_IN_USE) && r.id == id) return &r;
  return nullptr;
}

uint8_t NextId() {
  // Ids 1 to 255; one still held by a record is passed over.
  for (int tries = 0; tries < 255; ++tries) {
    const uint8_t id = g_dvd.nextId;
    g_dvd.nextId = g_dvd.nextId == 255 ? 1 : static_cast<uint8_t>(g_dvd.nextId + 1);
    if (!FindId(id)) return id;
  }
  return g_dvd.nextId;
}

// Keeps the queue sorted by ascending priority value, so lower values run first. The scan passes
// over equal values, which keeps requests of one priority in order of arrival: a new 1 put into a
// queue of 1, 1, 3 lands before the 3.
void QueueInsert(DvdRequest& r) {
  DvdRequest** link = &g_dvd.queue;
  while (*link && (*link)->priority <= r.priority) link = &(*link)->next;
  r.next = *link;
  *link = &r;
}

bool QueueUnlink(DvdRequest& r) {
  for (DvdRequest** link = &g_dvd.queue; *link; link = &(*link)->next) {
    if (*link != &r) continue;
    *link = r.next;
    r.next = nullptr;
    return true;
  }
  return false;
}

// Compares the last four characters regardless of case; a shorter name cannot match.
bool IsModuleName(const char* name) {
  const size_t length = std::strlen(name);
  if (length < 4) return false;
  return DwrAsciiEqualsIgnoreCase(std::string_view(name + length - 4, 4), ".rel");
}

// --- Opening ------------------------------------------------------------------------------------------

bool DvdPcOpen(DvdRequest& r) {
  if (r.fileNumber == 0xFFFFFFFFu) return false;
  if (!r.name[0]) {
    ReadErrorPrint("DVD", "(no name)", "the request names no file");
    return false;
  }
  const std::string path = ReadGamePath(r.name);
  auto* stream = new ReadFile;
  const bool loaded = stream->Load(path);
  ReadDebugPrint(path.c_str(), loaded ? stream->Size() : 0);
  if (!loaded) {
    ReadErrorPrint("DVD", path.c_str(), stream->Error().c_str());
    delete stream;
    return false;
  }
  // The whole file is now in memory and the record owns it. The transfer steps copy out of it, so
  // it must live until CloseStream.
  r.stream = stream;
  return true;
}

void DvdKindOpen(DvdRequest& r) {
  if (r.flags & RQ_CANCEL) {  // marked by DvdStop before the transfer began
    r.kind = KIND_CLOSE;
    r.step = 0;
    return;
  }
  switch (r.step) {
    case 0: {
      // DvdPcOpen has already printed the reason, so the failure is recorded by hand here instead
      // of through Fault, which would print a second message.
      if (!DvdPcOpen(r)) {
        r.kind = KIND_CLOSE;
        r.step = 0;
        r.flags |= RQ_FAILURE;
        r.error = DVD_OPEN_FAILED;
        return;
      }
      const uint32_t fileSize = r.stream->Size();
      if (r.sourceOffset > fileSize) return Fault(r, DVD_NO_MEMORY, "the read starts past the end of the file");
      // Size 0 asks for everything from the offset to the end: offset 2048 in a file of 5000 bytes
      // gives 2952. The offset was checked just before, so the subtraction cannot wrap.
      if (r.size == 0) r.size = fileSize - r.sourceOffset;
      if (uint64_t{r.sourceOffset} + r.size > fileSize)
        return Fault(r, DVD_NO_MEMORY, "the read reaches past the end of the file");
      // From here on DvdCancel goes through the disc control and the wait kind instead of sending
      // the request straight to its close.
      SetState(r, ST_READING);
      r.step = 1;
      return;
    }
    case 1:
      r.levelBase[0] = 0;
      r.entryIndex = 0;
      // A link file needs a work block even when the caller gave a destination, since it is read
      // whole first and expanded afterwards. Other requests allocate when an allocation flag is
      // set; the rest go straight to placement.
      r.step = ((r.flags & RQ_LINK) || (r.level == 0 && (r.flags & RQ_ALLOC_ANY))) ? 3 : 10;
      return;
    case 3: {
      // Whole 2048-byte units, and at least one, so that an empty file still gets a block: 5000
      // bytes ask for 6144, 0 bytes for 2048.
      const uint32_t want = std::max(RoundUp(r.size, ALLOC_ROUND), uint32_t{ALLOC_ROUND});
      void* block = nullptr;
      BlockKind kind = BlockKind::Area;
      if (r.flags & RQ_ALLOC_HEAP) {
        const int heap = MemAreaHeap(r.area);
        block = heap >= 0 ? HeapAlloc(heap, want, 128, DVD_SOURCE, __LINE__) : nullptr;
        kind = BlockKind::Heap;
      } else if (r.flags & RQ_TEMP) {
        block = MemTempAlloc(want, 0, 0);
        kind = BlockKind::Temp;
        // Temporary memory may become free later, so the request stays in this step and tries
        // again after the task has slept. A request that does not sleep between steps would spin
        // here, and one larger than the temporary window could not fit later either; both fail
        // instead.
        if (!block && want <= MEM_TEMP_WINDOW_SIZE && !(r.flags & (RQ_NOW | RQ_NO_YIELD))) return;  // next frame
      } else {
        const int area = (r.flags & RQ_ALLOC_ANY) ? int{r.area} : int{MEM_AREA_CURRENT};
        block = MemAlloc(want, DVD_SOURCE, 0, 0, area, 64);
      }
      if (!block) return Fault(r, DVD_NO_MEMORY, "no memory for the destination");
      r.allocated = block;
      r.allocatedSize = want;
      r.allocatedKind = kind;
      r.destination = static_cast<uint8_t*>(block);
      r.step = 10;
      return;
    }
    case 10:
    default: {
      // Where the streamed entry goes and whether it fits.
      uint8_t* start = r.destination;
      uint32_t room = r.allocated ? r.allocatedSize : r.callerCapacity;
      if (r.rootType == LINK_MAIN) {
        if (!start) return Fault(r, DVD_NO_MEMORY, "the request has no destination");
        if (!r.allocated && (r.flags & RQ_TEMP)) {
          // End placement: the data end at the given address.
          const uint32_t placed = RoundUp(r.size, 32);
          if (placed > room) return Fault(r, DVD_NO_MEMORY, "the file does not fit below the destination");
          start -= placed;
        } else if (r.size > room) {
          return Fault(r, DVD_NO_MEMORY, "the file does not fit the destination");
        }
      }
      r.destination = start;
      r.runMain = start;
      r.runSecond = r.second;
      r.kind = KIND_TRANSFER;
      r.step = 0;
      return;
    }
  }
}

// --- Transfer -----------------------------------------------------------------------------------------

void DvdAramDone(AramTransfer* transfer) {
  auto* r = static_cast<DvdRequest*>(transfer->owner);
  r->flags &= ~RQ_AUX_WAIT;
  if (!transfer->failed) r->result.auxBytes += transfer->size;
}

// Expands a link file that has been read whole into the work block. With an allocation flag the
// pieces may stay inside that block, which then passes to the caller; otherwise they go to the
// caller's own block, or the placement names no main block when there is none.
void DvdLinkExpand(DvdRequest& r) {
  const bool inPlace = (r.flags & RQ_ALLOC_ANY) != 0;
  const uint8_t* file = r.destination;  // the whole file, read into the work block
  LinkPlacement placement{};
  if (inPlace) {
    placement.block = static_cast<uint8_t*>(r.allocated);
    placement.blockSize = r.allocatedSize;
  } else if (r.callerBlock) {
    const bool endPlace = (r.flags & RQ_TEMP) != 0;
    // With end placement the caller's address is the end of the room, so the block starts one
    // capacity below it.
    placement.block = endPlace ? r.callerBlock - r.callerCapacity : r.callerBlock;
    placement.blockSize = r.callerCapacity;
    placement.endPlace = endPlace;
  }
  placement.second = r.second;
  LinkResult linked{};
  std::string why;
  const int code = LinkFileExpand(file, r.size, placement, LinkSoundDefault(), linked, &why);
  static_assert(sizeof r.result.entryAuxAddresses == sizeof linked.entryAuxAddresses);
  std::memcpy(r.result.entryDestinations, linked.entryDestinations, sizeof linked.entryDestinations);
  std::memcpy(r.result.entryAuxAddresses, linked.entryAuxAddresses, sizeof linked.entryAuxAddresses);
  std::memcpy(r.result.entrySizes, linked.entrySizes, sizeof linked.entrySizes);
  r.result.mainBytes = linked.mainBytes;
  r.result.auxBytes = linked.auxBytes;
  std::memcpy(r.entryCounts, linked.entryCounts, sizeof linked.entryCounts);
  // The block is kept only when it was allocated for the caller, the expansion succeeded and a
  // piece really lies in it. In the other cases nothing the caller receives depends on it, and it
  // goes back now.
  if (!inPlace || !linked.placedInBlock || code != 0) {
    if (inPlace && code == 0) r.destination = nullptr;
    ReleaseAllocated(r);  // the work block (or an in-place block that holds no piece)
  }
  if (code != 0) {
    const std::string text = std::string("link file: ") + why;
    Fault(r, static_cast<int8_t>(code), text.c_str());
    return;
  }
  r.flags |= RQ_LAST_ENTRY;
  r.kind = KIND_CLOSE;
  r.step = 0;
}

// Moves the data in a cycle: step 0 sets up the entry, step 1 fetches a chunk, step 2 delivers it,
// and step 3 advances and returns to step 1 while bytes remain. Step 0 is then reached a second
// time, with entryIndex at 1, and ends the transfer.
void DvdKindTransfer(DvdRequest& r) {
  switch (r.step) {
    case 0:
      if (r.entryIndex >= 1) {
        if (r.flags & RQ_LINK) return DvdLinkExpand(r);
        r.flags |= RQ_LAST_ENTRY;
        r.kind = KIND_CLOSE;
        r.step = 0;
        return;
      }
      r.remaining = static_cast<int32_t>(r.size);
      if (r.rootType == LINK_SECOND) {
        r.entryAux = r.runSecond;
        r.entryDestination = nullptr;
        r.result.entryAuxAddresses[r.level][r.entryCounts[r.level]] = r.entryAux;
      } else {
        r.entryDestination = r.runMain;
        r.result.entryDestinations[r.level][r.entryCounts[r.level]] = r.entryDestination;
      }
      r.sourceOffset = r.levelBase[r.level] + r.sourceOffset;
      r.step = 1;
      return;
    case 1: {
      // Marks a chunk as being under way until step 2 has copied or posted it. DvdRunNow and
      // DvdSwapBlocks step the current request until this flag clears, so that they do not cut in
      // while its data wait in the shared bounce buffer.
      r.flags |= RQ_TRANSFER;
      const uint32_t remaining = static_cast<uint32_t>(r.remaining);
      const uint8_t* source = r.stream->Data() + r.sourceOffset;
      // The straight path copies all remaining bytes at once and needs a destination aligned to 64
      // bytes and both the remaining size and the file offset to be multiples of 2048. So 4096
      // bytes from offset 0 to an aligned block go straight, while 5000 bytes go through the
      // bounce buffer in chunks.
      r.chunkStraight = r.rootType == LINK_MAIN &&
                        reinterpret_cast<uintptr_t>(r.entryDestination) % STRAIGHT_ALIGN == 0 &&
                        remaining % ALLOC_ROUND == 0 && r.sourceOffset % ALLOC_ROUND == 0;
      if (r.chunkStraight) {
        r.chunk = r.remaining;
        if (remaining) std::memmove(r.entryDestination, source, remaining);
      } else {
        r.chunk = static_cast<int32_t>(std::min(remaining, uint32_t{BOUNCE_CHUNK}));
        if (r.chunk) std::memcpy(DiscBounceBuffer(), source, static_cast<uint32_t>(r.chunk));
      }
      r.step = 2;
      return;
    }
    case 2: {
      if (r.flags & RQ_HOLD) return;
      if (r.flags & RQ_CANCEL) {
        r.kind = KIND_CLOSE;
        r.step = 0;
        return;
      }
      // The same chunk is fetched again: position and remaining count do not move before step 3,
      // so going back to step 1 repeats the read exactly.
      if (r.flags & RQ_FAILURE) {
        r.flags &= ~(RQ_FAILURE | RQ_TRANSFER);
        r.step = 1;
        return;
      }
      const uint32_t chunk = static_cast<uint32_t>(r.chunk);
      if (r.chunkStraight) {
        r.result.mainBytes += chunk;
      } else if (r.rootType == LINK_SECOND) {
        // Set before the post, so that a completion arriving during the call finds the flag to
        // clear and step 3 does not wait for an event already past.
        r.flags |= RQ_AUX_WAIT;
        AramPost(&r.aux, &r, ARAM_TO_AUX, 1, DiscBounceBuffer(), r.entryAux, chunk, DvdAramDone);
        if (r.aux.failed) {
          r.flags &= ~(RQ_AUX_WAIT | RQ_TRANSFER);
          return Fault(r, DVD_NO_MEMORY, "the file does not fit auxiliary memory");
        }
      } else {
        if (chunk) std::memcpy(r.entryDestination, DiscBounceBuffer(), chunk);
        r.result.mainBytes += chunk;
        ReadCopyLog(DiscBounceBuffer(), r.entryDestination, chunk);
      }
      r.flags &= ~RQ_TRANSFER;
      r.step = 3;
      return;
    }
    case 3:
    default: {
      // Step 1 would refill the bounce buffer, so the request does not move on before the posted
      // transfer has reported back.
      if (r.flags & RQ_AUX_WAIT) return;
      const uint32_t chunk = static_cast<uint32_t>(r.chunk);
      r.remaining -= r.chunk;
      if (r.entryDestination) r.entryDestination += chunk;
      r.entryAux += chunk;
      r.sourceOffset += chunk;
      if (r.remaining > 0) {
        r.step = 1;
        return;
      }
      if (r.rootType == LINK_SECOND)
        r.runSecond += RoundUp(r.size, 32);
      else
        r.runMain += RoundUp(r.size, 32);
      r.result.entrySizes[r.level][r.entryCounts[r.level]] = r.size;
      ++r.entryCounts[r.level];
      ++r.entryIndex;
      r.step = 0;
      return;
    }
  }
}

// Holds a request that DvdCancel stopped in mid-read. It touches no memory until DvdCancelMark has
// set the cancel flag, and then closes.
void DvdKindWait(DvdRequest& r) {
  if (r.flags & RQ_CANCEL) {
    r.kind = KIND_CLOSE;
    r.step = 0;
  }
}

// Closes the file and settles the end state. The last-entry flag is tested first, so a read that
// had finished before a cancel mark arrived still counts as done, and a cancel outranks a failure.
void DvdKindClose(DvdRequest& r) {
  CloseStream(r);
  if (r.flags & RQ_LINK) {
    // A work block that was not handed to the caller goes now.
    if (!(r.flags & RQ_ALLOC_ANY)) ReleaseAllocated(r);
  }
  if (r.flags & RQ_LAST_ENTRY)
    SetState(r, ST_DONE);
  else if (r.flags & RQ_CANCEL)
    SetState(r, ST_CANCELLED);
  else
    SetState(r, ST_FAILED);
  r.flags |= RQ_CLOSED;
}

// One step; true while the request goes on.
bool DvdRequestStep(DvdRequest& r) {
  if (!(r.flags & RQ_IN_USE) || (r.flags & RQ_CLOSED)) return false;
  uint32_t* sysFlags = g_SystemWork ? &g_SystemWork->sysFlags : nullptr;
  const uint32_t saved = sysFlags ? *sysFlags : 0;
  if (sysFlags) *sysFlags = (saved & ~SYS_FLAG_HOST_PATHS) | (r.hostFlag ? uint32_t{SYS_FLAG_HOST_PATHS} : 0u);
  switch (r.kind) {
    case KIND_OPEN: DvdKindOpen(r); break;
    case KIND_TRANSFER: DvdKindTransfer(r); break;
    case KIND_WAIT: DvdKindWait(r); break;
    default: DvdKindClose(r); break;
  }
  // Only the host-path bit is put back; other system flags that changed during the step keep their
  // new values.
  if (sysFlags) *sysFlags = (*sysFlags & ~SYS_FLAG_HOST_PATHS) | (saved & SYS_FLAG_HOST_PATHS);
  return (r.flags & RQ_IN_USE) && !(r.flags & RQ_CLOSED);
}

void DvdDriveCheck() {
  g_dvd.driveStatus = DiscDriveStatus();
  if (g_dvd.driveStatus == 0) {
    if (g_dvd.driveErrorLatch == 1) g_dvd.driveErrorLatch = 0;
    return;
  }
  // The drive never reports an error on this platform.
}

// Runs the request to its end, as the reader task does.
void RunRequest(DvdRequest& r, bool now) {
  while (DvdRequestStep(r)) {
    if (now)
      DvdDriveCheck();
    else if (!(r.flags & RQ_NO_YIELD))
      TaskSleep(1);
  }
  g_dvd.current = nullptr;
  if (r.flags & RQ_AUTO_FREE) {
    if (State(r) != ST_DONE) ReleaseAllocated(r);  // nobody will poll for it
    FreeRecord(r);
  } else {
    // Set last, after the final step. The poll waits for this flag and not for the closed flag, so
    // it cannot free a record that this function still has to write to.
    r.flags |= RQ_FINISHED;
  }
}

void DvdReaderTask(uint32_t) {
  if (DvdRequest* r = g_dvd.current) RunRequest(*r, false);
  TaskExit();
}

// Runs a request to its end inside the call, even while the reader task is partway through
// another. The interrupted request first gets its chunk out of the way, then is set aside and put
// back as current, so its task carries on where it was.
void DvdRunNow(DvdRequest& r) {
  while (g_dvd.current && (g_dvd.current->flags & RQ_TRANSFER)) DvdRequestStep(*g_dvd.current);
  DvdRequest* const saved = g_dvd.current;
  g_dvd.current = &r;
  RunRequest(r, true);
  g_dvd.current = saved;
}

int DvdRequestSubmit() {
  DvdRequest* r = nullptr;
  for (DvdRequest& candidate : g_dvd.requests) {
    if (!(candidate.flags & RQ_IN_USE)) {
      r = &candidate;
      break;
    }
  }
  if (!r) return DVD_NO_RECORD;
  *r = DvdRequest{};
  r->flags = RQ_IN_USE;
  r->id = NextId();
  // Points the control back at this record, so the record must keep its place in the table while
  // the request lives.
  r->control.request = r;

  // The template, turned into request flags.
  const DvdTemplate& t = g_template;
  std::memcpy(r->name, t.name, sizeof r->name);
  r->name[DVD_NAME_SIZE] = '\0';
  r->hostFlag = g_SystemWork && (g_SystemWork->sysFlags & SYS_FLAG_HOST_PATHS) ? 1 : 0;
  r->fileNumber = t.fileNumber;
  r->fileNumber16 = t.fileNumber;
  r->priority = static_cast<uint8_t>(t.priority);
  r->destination = static_cast<uint8_t*>(t.destination);
  r->callerBlock = r->destination;
  r->callerCapacity = t.capacity;
  r->second = t.second;
  r->sourceOffset = t.sourceOffset;
  r->size = t.size;
  const uint32_t f = t.flags;
  // Running now takes precedence: with both flags given, the no-yield flag is not stored.
  if (f & DVD_READ_NOW) r->flags |= RQ_NOW;
  else if (f & DVD_READ_NO_YIELD) r->flags |= RQ_NO_YIELD;
  if (f & DVD_READ_LINK) r->flags |= RQ_LINK;
  if (f & DVD_READ_ALLOC) {
    r->flags |= RQ_ALLOC_AREA;
    // The area is read at submission, since the current area may be another one by the time a
    // queued request allocates.
    r->area = static_cast<uint8_t>(MemGetArea());
  } else if (f & DVD_READ_ALLOC_HEAP) {
    r->flags |= RQ_ALLOC_HEAP;
    r->area = static_cast<uint8_t>((f & DVD_READ_ALLOC_SECONDARY) ? MemGetSecondaryArea() : MemGetArea());
  } else if (f & DVD_READ_ALLOC_SECONDARY) {
    r->flags |= RQ_ALLOC_SECONDARY;
    r->area = static_cast<uint8_t>(MemGetSecondaryArea());
  } else {
    r->area = static_cast<uint8_t>(MemGetArea());
  }
  if (f & (DVD_READ_TEMP | DVD_READ_TEMP2)) r->flags |= RQ_TEMP;
  if (f & DVD_READ_AUTO_FREE) r->flags |= RQ_AUTO_FREE;
  // Flag 8 sends the data to the second destination whatever else is given; a link file is read
  // whole into main memory all the same, since it is expanded from there.
  r->rootType = (f & DVD_READ_ALLOC_HEAP) && !(f & DVD_READ_LINK) ? LINK_SECOND : LINK_MAIN;
  const int id = r->id;

  if (!(r->flags & RQ_NOW)) {
    SetState(*r, ST_QUEUED);
    QueueInsert(*r);
    return id;
  }
  SetState(*r, ST_QUEUED);
  DvdRunNow(*r);
  return id;
}

}  // namespace

// --- Interface ----------------------------------------------------------------------------------------

void DvdInit() {
  // The task goes first, so that it cannot step a request whose file is being closed and whose
  // record is being cleared.
  TaskKill(DVD_READER_LEVEL);
  for (DvdRequest& r : g_dvd.requests) CloseStream(r);
  g_dvd = Dvd{};
  // Id 0 is never found by FindId, so numbering has to start at 1.
  g_dvd.nextId = 1;
  g_template = DvdTemplate{};
  AramQueueClear(&g_AramQueue);
}

// Submits a read by file name and returns its id, or DVD_NO_RECORD when the table is full. A file
// that cannot be opened is not reported here, even with DVD_READ_NOW: the id is valid and the poll
// gives the error. Size 0 reads to the end of the file.
int DvdReadName(const char* name, void* destination, uint32_t destinationCapacity, uint32_t secondDestination,
                uint32_t sourceOffset, uint32_t size, uint32_t flags, uint8_t priority) {
  if (!name) name = "";  // the open fails: no file is named
  // A data-request name of 32 characters or more is a fatal data error: cut short it would open
  // another file than the one asked for.
  if (std::strlen(name) >= DVD_NAME_SIZE) {
    ReadErrorPrint("DVD", name, "a data-request name has 32 characters or more");
    SysHalt(DVD_SOURCE, __LINE__);
  }
  g_template = DvdTemplate{};
  std::snprintf(g_template.name, sizeof g_template.name, "%s", name);
  g_template.fileNumber = 0xFFFF;
  g_template.priority = priority;
  g_template.destination = destination;
  g_template.capacity = destinationCapacity;
  g_template.second = secondDestination;
  g_template.sourceOffset = sourceOffset;
  g_template.size = size;
  g_template.flags = static_cast<uint16_t>(flags);
  return DvdRequestSubmit();
}

int DvdReadNumber(uint32_t fileNumber, void* destination, uint32_t destinationCapacity, uint32_t secondDestination,
                  uint32_t sourceOffset, uint32_t size, uint32_t flags, const char* sourceFile, int line,
                  uint8_t priority) {
  const char* name = FileNumberName(fileNumber);
  if (!name) {
    const std::string number = std::to_string(fileNumber);
    ReadErrorPrint("DVD", number.c_str(), "the file number lies outside the file-number table");
    return DVD_OPEN_FAILED;
  }
  if (IsModuleName(name))
    return DvdModuleRequest(fileNumber, destination, destinationCapacity, secondDestination, sourceOffset, size,
                            flags, sourceFile, line);
  return DvdReadName(name, destination, destinationCapacity, secondDestination, sourceOffset, size, flags,
                     priority);
}

// Ids from DVD_MODULE_BASE upward belong to module requests and are looked up elsewhere. For
// ordinary requests the outputs are written only on DVD_DONE, so a caller should set them
// beforehand; the data pointer is that of the first entry.
int DvdPoll(int id, uint32_t* mainBytes, uint32_t* auxBytes, void** data) {
  if (id >= int{DVD_MODULE_BASE}) {
    if (mainBytes) *mainBytes = 0;
    if (auxBytes) *auxBytes = 0;
    return DvdModuleLookup(id, mainBytes, auxBytes, data);
  }
  DvdResult result{};
  const int answer = DvdRequestPoll(id, &result);
  if (answer == DVD_DONE) {
    if (mainBytes) *mainBytes = result.mainBytes;
    if (auxBytes) *auxBytes = result.auxBytes;
    if (data) *data = result.entryDestinations[0][0];
  }
  return answer;
}

// A final answer is given once: it frees the record, and a second poll of the same id finds
// nothing. Cancelled and failed requests release their block here, while a finished one leaves it
// allocated for the caller. A negative id comes back unchanged, so a negative result of a
// submission can be polled without a check.
int DvdRequestPoll(int id, DvdResult* result) {
  if (id < 0) return id;
  DvdRequest* r = FindId(id);
  if (!r) return DVD_UNKNOWN_ID;
  if (!(r->flags & RQ_FINISHED)) return DVD_PENDING;
  switch (State(*r)) {
    case ST_DONE:
      if (result) *result = r->result;
      FreeRecord(*r);
      return DVD_DONE;
    case ST_CANCELLED:
      ReleaseAllocated(*r);
      FreeRecord(*r);
      return DVD_CANCELLED;
    case ST_FAILED: {
      const int error = r->error ? int{r->error} : int{DVD_OPEN_FAILED};
      ReleaseAllocated(*r);
      FreeRecord(*r);
      return error;
    }
    default:
      return DVD_PENDING;
  }
}

namespace {

// Until the reader has seen the cancel mark of its current request (the request is closed or has left
// it). The reader task takes its next step in a frame of its own: from outside the task pass its
// level is stepped here, from a task the caller sleeps a frame. A request no task carries (no reader
// task, a suspended one, or a call from the reader's own level) is stepped directly. The cancel is
// seen within a few steps; the bound only keeps a request that holds forever from hanging the stop.
void DvdStopWait(DvdRequest& r) {
  constexpr int kMaxSteps = 64;
  for (int n = 0; n < kMaxSteps && g_dvd.current == &r && !(r.flags & RQ_CLOSED); ++n) {
    const uint8_t reader = TaskGetState(DVD_READER_LEVEL);
    const TaskSlot* running = g_TaskScheduler.current;
    const bool fromReader = running && running->level == DVD_READER_LEVEL;
    if ((r.flags & RQ_NOW) || reader == TASK_STATE_FREE || (reader & TASK_STATE_SUSPENDED) || fromReader)
      DvdRequestStep(r);
    else if (TaskSchedulerIdle())
      TaskRunLevel(DVD_READER_LEVEL);
    else
      TaskSleep(1);
  }
}

// Clears the transfer flag along with setting the cancel mark, since the chunk under way will not
// be delivered.
void DvdCancelMark(void* control) {
  DvdRequest* r = static_cast<DvdReadControl*>(control)->request;
  r->flags = (r->flags | RQ_CANCEL) & ~RQ_TRANSFER;
}
}  // namespace

// Stops a request according to how far it has got. Without DVD_CANCEL_AUTO_FREE the record stays
// taken until it is polled, also after a successful cancel. The answer is 0, or -1 for a request
// that has already failed or been cancelled.
int DvdCancel(int id, int mode) {
  DvdRequest* r = FindId(id);
  if (!r) return DVD_NO_RECORD;
  const bool autoFree = mode == DVD_CANCEL_AUTO_FREE;
  switch (State(*r)) {
    case ST_QUEUED:
      if (r == g_dvd.current) {
        r->flags |= RQ_CANCEL | (autoFree ? uint32_t{RQ_AUTO_FREE} : 0u);
        r->kind = KIND_CLOSE;
        r->step = 0;
      } else {
        // A waiting request has neither file nor block yet, so it can leave the queue at once. No
        // task will ever step it, so the closed and finished flags are set here by hand; without
        // them the poll would answer pending forever.
        QueueUnlink(*r);
        if (autoFree) {
          FreeRecord(*r);
        } else {
          r->flags |= RQ_CANCEL | RQ_CLOSED | RQ_FINISHED;
          SetState(*r, ST_CANCELLED);
        }
      }
      return 0;
    case ST_READING:
      if (autoFree) r->flags |= RQ_AUTO_FREE;
      DiscReadControl(DvdCancelMark, &r->control);
      r->kind = KIND_WAIT;
      r->step = 0;
      return 0;
    case ST_DONE:
      if (autoFree) {
        ReleaseAllocated(*r);  // no poll will hand the block over now
        FreeRecord(*r);
      }
      return 0;
    default:
      return -1;
  }
}

// Starts at most one queued request per call, and only when no request is current and the reader
// level is free. The task serves a single request and exits, so the next one has to wait for a
// later call.
void DvdService() {
  const bool readerGone = TaskGetState(DVD_READER_LEVEL) == TASK_STATE_FREE;
  if (!g_dvd.current && g_dvd.queue && readerGone) {
    // The task reads the current request when it starts to run, so the queue head must be in place
    // before the scheduler gets to it.
    TaskCreate(DVD_READER_LEVEL, DvdReaderTask, 0);
    DvdRequest* head = g_dvd.queue;
    g_dvd.queue = head->next;
    head->next = nullptr;
    g_dvd.current = head;
  } else if (g_dvd.current && readerGone && !(g_dvd.current->flags & RQ_NOW)) {
    // The reader task was ended from outside: a new one carries the current request on.
    TaskCreate(DVD_READER_LEVEL, DvdReaderTask, 0);
  }
  AramQueueStep(&g_AramQueue);
  DvdDriveCheck();
}

// Ends everything. The current request is cancelled and given time to notice while its task still
// exists; only then is the task killed and the table cleared. Finished reads that nobody has
// polled lose their blocks too, and ids handed out before are no longer known.
void DvdStop() {
  if (DvdRequest* r = g_dvd.current) {
    DiscReadControl(DvdCancelMark, &r->control);
    DvdStopWait(*r);
    CloseStream(*r);
  }
  TaskKill(DVD_READER_LEVEL);
  for (DvdRequest& r : g_dvd.requests) {
    if (r.flags & RQ_IN_USE) ReleaseAllocated(r);
    FreeRecord(r);
  }
  g_dvd.current = nullptr;
  g_dvd.queue = nullptr;
}

// A finished request that has not been polled still holds its record, so it counts as activity
// here.
bool DvdIdle() {
  for (const DvdRequest& r : g_dvd.requests)
    if (r.flags & RQ_IN_USE) return false;
  return true;
}

// Exchanges the contents of two blocks of equal size, which must not overlap. The chunk under way
// is finished first, even when the arguments then turn out to leave nothing to swap.
void DvdSwapBlocks(void* a, void* b, uint32_t size) {
  while (g_dvd.current && (g_dvd.current->flags & RQ_TRANSFER)) DvdRequestStep(*g_dvd.current);
  if (!a || !b || a == b || size == 0) return;
  SysFlushCache(a, size);
  SysFlushCache(b, size);
  std::swap_ranges(static_cast<uint8_t*>(a), static_cast<uint8_t*>(a) + size, static_cast<uint8_t*>(b));
  SysFlushCache(a, size);
  SysFlushCache(b, size);
}

void DvdWorkBufferSelect() { g_workBuffer = g_workBuffers[0]; }

void DvdLoadSizeTable() {
  g_dvd.sizeTable = nullptr;
  // The request runs to its end inside this call, so the poll right after it already has the final
  // answer. The table stays in the allocated block, and the pointer remains null when the read
  // fails.
  const int id = DvdReadName("etc\\sizetbl.dat", nullptr, 0, 0, 0, 0, DVD_READ_NOW | DVD_READ_ALLOC);
  void* data = nullptr;
  if (DvdPoll(id, nullptr, nullptr, &data) == DVD_DONE) g_dvd.sizeTable = data;
}

// --- Hooks for tests and tools -----------------------------------------------------------------------

int DvdRequestsInUse() {
  int n = 0;
  for (const DvdRequest& r : g_dvd.requests) n += (r.flags & RQ_IN_USE) != 0;
  return n;
}

bool DvdHasCurrent() { return g_dvd.current != nullptr; }
