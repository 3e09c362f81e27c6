// The disc-style reader: every data file reaches the game through it. A caller submits a request by
// name or by file number, gets a small id back and polls the id once per frame until the data are in
// place. Requests wait in a queue ordered by priority (smaller first, first come first served among
// equals; both entry points submit with priority 4); the reader task on level 5 works on one request
// at a time, one step per frame.
//
// Destinations carry a capacity: a request fails with DVD_NO_MEMORY (-3) rather than write past it.
// With end placement (DVD_READ_END_PLACE) the destination is the end of the caller's block and the
// capacity counts the bytes below it. The second destination is an address in auxiliary memory
// (datactrl.h), 0 for none.
#pragma once

#include <cstdint>

// Poll results.
enum : int {
  DVD_DONE = 1,
  DVD_PENDING = 0,
  DVD_OPEN_FAILED = -1,  // the file could not be opened (missing, unreadable, no name)
  DVD_NO_RECORD = -2,    // the submission found no free request record
  DVD_NO_MEMORY = -3,    // no memory for the destination, or the data do not fit it
  DVD_CANCELLED = -4,
  DVD_UNKNOWN_ID = -5,   // unknown or already reported id
};
// Whether the reader has already named the file of a failed poll on standard error (it could not be
// opened, or it does not fit), so that the caller adds no second line.
inline bool DvdFailureReported(int result) { return result == DVD_OPEN_FAILED || result == DVD_NO_MEMORY; }

enum : uint32_t {
  DVD_REQUESTS = 16,
  DVD_NAME_SIZE = 32,        // a request's name has fewer characters: 32 or more halt
  DVD_LEVELS = 2,
  DVD_LEVEL_ENTRIES = 32,
  DVD_PRIORITY_DEFAULT = 4,
  DVD_READER_LEVEL = 5,      // task level of the reader task
  DVD_MODULE_BASE = 10000,   // ids from here on are module numbers (dvdreq.h)
};

// Caller flags of DvdReadName and DvdReadNumber.
enum : uint32_t {
  DVD_READ_NOW = 0x0001,          // worked off inside the submitting call; the id is then polled
  DVD_READ_ALLOC_SECONDARY = 0x0002,  // alone: allocate in the secondary area; with 0x0008 too
  DVD_READ_ALLOC = 0x0004,        // allocate the destination in the current memory area
  DVD_READ_ALLOC_HEAP = 0x0008,   // allocate from the area's heap registry (alignment 128)
  DVD_READ_TEMP = 0x0010,         // with an allocation: the temporary allocator; else end placement
  DVD_READ_TEMP2 = 0x0020,        // same as 0x0010
  DVD_READ_END_PLACE = 0x0010,
  DVD_READ_AUTO_FREE = 0x0040,    // the record frees itself when finished (nobody polls)
  DVD_READ_NO_YIELD = 0x0100,     // queued, but stepped without sleeping between steps
  DVD_READ_LINK = 0x8000,         // a link file: read whole, then expanded (link_file.h)
};

// DvdCancel mode: free the record by itself when it ends.
enum : int { DVD_CANCEL_AUTO_FREE = 0x40 };

// What a finished request leaves: for each nesting level, where each placed entry went and its size
// (indexed by position among the entries handled at that level), and the byte totals. An entry placed
// in main memory has its address in entryDestinations (entryAuxAddresses 0); one placed in auxiliary
// memory has its auxiliary address in entryAuxAddresses (entryDestinations null). For a plain read,
// entry [0][0] is the data.
struct DvdResult {
  void* entryDestinations[DVD_LEVELS][DVD_LEVEL_ENTRIES];
  uint32_t entryAuxAddresses[DVD_LEVELS][DVD_LEVEL_ENTRIES];  // AuxAddress (aram.h)
  uint32_t entrySizes[DVD_LEVELS][DVD_LEVEL_ENTRIES];
  uint32_t mainBytes;
  uint32_t auxBytes;
};

// Clears the reader, its 16 records and the auxiliary transfer queue; the next id is 1. At boot.
void DvdInit();

// Submits a read of `name` (relative to the data folder, "/" or "\" separators). A name of 32
// characters or more is a fatal data error and halts: cut short it would open another file than the
// one asked for. A null name fails the request. size 0 reads from sourceOffset to the end of the
// file. With DVD_READ_ALLOC_HEAP the data go to the second destination in auxiliary memory,
// whatever else the flags ask (a link file excepted: it is expanded from main memory). The game
// submits with priority 4; a smaller priority is served first. Returns the id (1 to 255) or
// DVD_NO_RECORD.
int DvdReadName(const char* name, void* destination, uint32_t destinationCapacity,
                uint32_t secondDestination, uint32_t sourceOffset, uint32_t size, uint32_t flags,
                uint8_t priority = DVD_PRIORITY_DEFAULT);

// The same by file number (FileNumberTable, dvdreq.h). A ".rel" number is a code module: the answer is
// its module number (DVD_MODULE_BASE and above), which polls 1 at once. A number outside the table
// answers DVD_OPEN_FAILED. sourceFile and line name the caller.
int DvdReadNumber(uint32_t fileNumber, void* destination, uint32_t destinationCapacity,
                  uint32_t secondDestination, uint32_t sourceOffset, uint32_t size, uint32_t flags,
                  const char* sourceFile, int line, uint8_t priority = DVD_PRIORITY_DEFAULT);

// Polls an id: 1 done (reported once; the record is then free), 0 pending, or a negative result.
// On 1 writes the main bytes, the auxiliary bytes and the data address (entry [0][0]) to the outputs
// that are not null. For module numbers the data output receives the ModuleRecord* (dvdreq.h), which
// the caller then owns (MemFree); with a null data output the record goes to the request's
// destination.
int DvdPoll(int id, uint32_t* mainBytes, uint32_t* auxBytes, void** data);

// The full poll (ids below DVD_MODULE_BASE): a negative id comes back unchanged; the result record,
// when given, is filled on 1.
int DvdRequestPoll(int id, DvdResult* result);

// Cancels a request; mode DVD_CANCEL_AUTO_FREE frees the record by itself when it ends. 0 when the
// cancel took; -1 for a request already cancelled or failed; -2 for an unknown id.
int DvdCancel(int id, int mode);

// Once per frame in the frame loop: hands the queue head to a new reader task and starts the first
// waiting auxiliary transfer.
void DvdService();

// Leaving a room and soft reset: marks the current request cancelled and waits until the reader has
// seen the mark (stepping the reader task's frames when called from outside the task pass, sleeping a
// frame when called from a task), then ends the reader task and forgets every record; ids handed out
// before poll DVD_UNKNOWN_ID afterwards.
void DvdStop();

// True when no request record is in use.
bool DvdIdle();

// Exchanges exactly `size` bytes of two blocks once the current request is not inside a transfer
// step (the size is not rounded up, so nothing past either block is touched).
void DvdSwapBlocks(void* a, void* b, uint32_t size);

// Selects the first of the two static work buffers.
void DvdWorkBufferSelect();
enum : uint32_t { DVD_WORK_BUFFER_SIZE = 0x20000 };

// Reads "etc\sizetbl.dat" at once into an allocated block, kept by the reader (null on failure).
void DvdLoadSizeTable();

// ---- Hooks for tests and tools ------------------------------------------------------------------

// Request records in use, and whether a request is current.
int DvdRequestsInUse();
bool DvdHasCurrent();
