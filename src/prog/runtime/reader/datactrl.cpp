/*
 * Keeps a table of records, each tracking one file's or block's data in main memory, in auxiliary
 * memory or on the way between them. DataCtrlCommand stores a command with a preferred place,
 * DataCtrlRun carries it out as far as the record's state allows, and Completion moves the record
 * on to its resting state once a copy or queue transfer has ended. DataCtrlUpdate drives both for
 * the records in use, while the wait functions do so for one record. Queued transfers go through
 * g_AramQueue, which must be stepped for them to start; here only a waiting caller steps it.
 */
#include "prog/runtime/reader/datactrl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/sys_assert.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/reader/aram.h"
#include "prog/runtime/reader/aram_queue.h"
#include "prog/runtime/reader/read.h"

#define DATACTRL_SOURCE SYS_SOURCE_PROG("datactrl")

DataCtrl g_DataCtrl;

namespace {

bool InUse(const DataRecord& r) { return (r.flags & DC_FLAG_IN_USE) != 0; }

void CloseStream(DataRecord& r) {
  delete r.stream;
  r.stream = nullptr;
}

void ReleaseOwned(DataRecord& r) {
  if (r.ownedBlock) {
    // A block that no heap knows any more is only forgotten, not freed.
    const int heap = HeapRecordFind(r.ownedBlock);
    if (heap != MEM_HEAP_NOT_FOUND) HeapFree(heap, r.ownedBlock);
  }
  r.ownedBlock = nullptr;
  r.flags &= static_cast<uint8_t>(~DC_FLAG_OWNS_BLOCK);
}

uint8_t* NewOwnedBlock(DataRecord& r) {
  // At least one byte is asked for, so that an empty file gets a block too. The record does not
  // own it yet: the caller calls Own once the copy or the post has succeeded, and frees it
  // otherwise.
  auto* block = static_cast<uint8_t*>(
      MemAlloc(std::max(r.size, uint32_t{1}), DATACTRL_SOURCE, 0, 0, MEM_AREA_CURRENT, 16));
  return block;
}

void Own(DataRecord& r, uint8_t* block) {
  // Overwrites the old pointer without freeing it, so ReleaseOwned has to come first.
  r.ownedBlock = block;
  r.ownedArea = static_cast<uint8_t>(MemGetArea());
  r.flags |= DC_FLAG_OWNS_BLOCK;
}

// The main place for the data: the caller's destination, else the preferred place, else a new block
// the record owns. Null with error 1 when the place is too small or there is no memory.
uint8_t* MainTarget(DataRecord& r, bool* fresh) {
  *fresh = false;
  // A caller's destination that is too small is an error; the preferred place is not tried
  // instead.
  if (r.callerDestination) {
    if (r.callerCapacity < r.size) return r.error = DC_ERR_NO_MAIN, nullptr;
    return r.callerDestination;
  }
  if (r.preferredMain) {
    if (r.preferredCapacity < r.size) return r.error = DC_ERR_NO_MAIN, nullptr;
    return r.preferredMain;
  }
  uint8_t* block = NewOwnedBlock(r);
  if (!block) return r.error = DC_ERR_NO_MAIN, nullptr;
  *fresh = true;
  return block;
}

// The auxiliary place: the preferred address when it lies inside auxiliary memory, else an allocation.
AuxAddress AuxTarget(DataRecord& r) {
  if (r.preferredAux) {
    if (!AuxMemoryAt(r.preferredAux, r.size)) {
      r.error = DC_ERR_NO_AUX;
      return 0;
    }
    return r.preferredAux;
  }
  const uint32_t address = DataCtrlAuxAlloc(r.size);
  if (!address) r.error = DC_ERR_NO_AUX;
  return address;
}

// Copies the whole file into place; false with error 2 when the file is gone or short.
bool CopyFromStream(DataRecord& r, uint8_t* target) {
  if (!r.stream || !target || r.stream->Size() < r.size) {
    r.error = DC_ERR_COPY;
    r.handle = -1;
    return false;
  }
  if (r.size) std::memcpy(target, r.stream->Data(), r.size);
  // For a file copy the handle holds the byte count or -1; in the transfer states it holds the
  // queue slot.
  r.handle = static_cast<int32_t>(r.size);
  return true;
}

void Completion(DataRecord& r);

// Command 1.
void BringToMain(DataRecord& r) {
  // The command is cleared only when it has been started or needs nothing more. A return with an
  // error leaves it stored, so the next DataCtrlUpdate tries it again.
  switch (r.state) {
    case DC_EMPTY: {
      if (!r.stream) {
        r.error = DC_ERR_NOTHING;
        return;
      }
      bool fresh = false;
      uint8_t* target = MainTarget(r, &fresh);
      if (!target) return;
      if (!fresh) ReleaseOwned(r);
      if (!CopyFromStream(r, target)) {
        if (fresh) MemFree(target);
        return;
      }
      if (fresh) {
        ReleaseOwned(r);
        Own(r, target);
      }
      r.buffer = target;
      r.command = DC_CMD_NONE;
      // An immediate command goes straight to its resting state. Otherwise `data` stays unset
      // until Completion publishes the buffer.
      if (r.immediate) {
        r.data = target;
        r.state = DC_MAIN;
      } else {
        r.state = DC_MAIN_COPIED;
      }
      return;
    }
    case DC_MAIN: {
      uint8_t* place = nullptr;
      uint32_t room = 0;
      // The caller's destination comes before the preferred place. When the data already lie at
      // the chosen one, `place` stays null and the command simply ends.
      if (r.callerDestination && r.callerDestination != r.data) {
        place = r.callerDestination;
        room = r.callerCapacity;
      } else if (!r.callerDestination && r.preferredMain && r.preferredMain != r.data) {
        place = r.preferredMain;
        room = r.preferredCapacity;
      }
      if (place) {
        if (room < r.size) {
          r.error = DC_ERR_NO_MAIN;
          return;
        }
        // The old and new places may overlap, hence memmove; the owned block is freed only
        // afterwards, since it may hold the source.
        if (r.size) std::memmove(place, r.data, r.size);
        ReleaseOwned(r);
        r.data = place;
      }
      r.command = DC_CMD_NONE;
      return;
    }
    case DC_AUX: {
      bool fresh = false;
      uint8_t* target = MainTarget(r, &fresh);
      if (!target) return;
      const int slot = AramRequestPost(&g_AramQueue, ARAM_TO_MAIN, target, r.auxData, r.size, r.immediate != 0);
      if (slot < 0) {
        // No request was accepted, so nothing will write to the fresh block and the record never
        // came to own it.
        if (fresh) MemFree(target);
        r.error = DC_ERR_NO_SLOT;
        return;
      }
      if (fresh) {
        ReleaseOwned(r);
        Own(r, target);
      }
      r.handle = slot;
      r.buffer = target;
      r.state = DC_TO_MAIN;
      r.command = DC_CMD_NONE;
      // The immediate post has already freed its slot, which AramRequestDone reports as done, so
      // Completion finishes the record within this call.
      if (r.immediate) Completion(r);
      return;
    }
    default:
      return;  // the command waits for the transfer in progress
  }
}

// Command 2.
void SendToAux(DataRecord& r) {
  switch (r.state) {
    case DC_EMPTY: {
      if (!r.stream) {
        r.error = DC_ERR_NOTHING;
        return;
      }
      const uint32_t target = AuxTarget(r);
      if (!target) return;
      // A file goes straight into auxiliary memory here, without a queue transfer or a block in
      // main memory.
      if (!CopyFromStream(r, AuxMemoryAt(target, r.size))) return;
      r.auxBuffer = target;
      r.command = DC_CMD_NONE;
      if (r.immediate) {
        r.auxData = target;
        r.state = DC_AUX;
      } else {
        r.state = DC_AUX_COPIED;
      }
      return;
    }
    case DC_MAIN: {
      const uint32_t target = AuxTarget(r);
      if (!target) return;
      const int slot = AramRequestPost(&g_AramQueue, ARAM_TO_AUX, r.data, target, r.size, r.immediate != 0);
      if (slot < 0) {
        r.error = DC_ERR_NO_SLOT;  // the data stay where they are
        return;
      }
      r.handle = slot;
      r.auxBuffer = target;
      r.state = DC_TO_AUX;
      r.command = DC_CMD_NONE;
      if (r.immediate) Completion(r);
      return;
    }
    case DC_AUX: {
      // With no other address asked for, data already in auxiliary memory satisfy the command.
      if (!r.preferredAux || r.preferredAux == r.auxData) {
        r.command = DC_CMD_NONE;
        return;
      }
      if (!AuxMemoryAt(r.preferredAux, r.size)) {
        r.error = DC_ERR_NO_AUX;
        return;
      }
      // The queue copies only between the two memories, so a move within auxiliary memory takes
      // two transfers by way of a main block. This posts the first; Completion posts the second
      // from the same block.
      uint8_t* bounce = NewOwnedBlock(r);
      if (!bounce) {
        r.error = DC_ERR_NO_MAIN;  // the data stay in place; the move is tried again
        return;
      }
      const int slot = AramRequestPost(&g_AramQueue, ARAM_TO_MAIN, bounce, r.auxData, r.size, r.immediate != 0);
      if (slot < 0) {
        MemFree(bounce);
        r.error = DC_ERR_NO_SLOT;
        return;
      }
      ReleaseOwned(r);
      Own(r, bounce);
      r.handle = slot;
      r.buffer = bounce;
      r.state = DC_AUX_MOVE;
      r.command = DC_CMD_NONE;
      if (r.immediate) Completion(r);
      return;
    }
    default:
      return;
  }
}

// Commands 3 and 4.
void ReleaseData(DataRecord& r) {
  r.command = DC_CMD_NONE;
  // The cancel comes before the owned block is freed, because the transfer may still read or write
  // that block. The test takes the three transfer states as one run of values, so their order in
  // the enum matters.
  if (r.state >= DC_TO_MAIN && r.state <= DC_AUX_MOVE) AramRequestCancel(&g_AramQueue, r.handle);
  ReleaseOwned(r);
  r.data = nullptr;
  r.buffer = nullptr;
  r.auxData = 0;
  r.auxBuffer = 0;
  r.handle = 0;
  r.state = DC_EMPTY;
  // With the stream gone, the record cannot load its file again: a later move command finds
  // DC_EMPTY without a stream and answers DC_ERR_NOTHING.
  CloseStream(r);
}

bool TransferDone(DataRecord& r) {
  if (!r.waiting) return AramRequestDone(&g_AramQueue, r.handle);
  // A waiting caller spins until the transfer is done; transfers complete once started.
  for (int spin = 0; spin <= int{ARAM_QUEUE_SLOTS}; ++spin) {
    if (AramRequestDone(&g_AramQueue, r.handle)) {
      r.waiting = 0;
      return true;
    }
    // Each step starts at most one pending request. With 16 slots and nothing under way, the last
    // in line is started by the 16th step and found done by the 17th check, which is why the loop
    // bound is inclusive.
    AramQueueStep(&g_AramQueue);
  }
  return false;
}

void Completion(DataRecord& r) {
  // The two copied states have nothing to wait for and settle at once. The three transfer states
  // go on to ask the queue, and a resting or empty record is left as it is.
  switch (r.state) {
    case DC_MAIN_COPIED:
      r.data = r.buffer;
      r.state = DC_MAIN;
      return;
    case DC_AUX_COPIED:
      r.auxData = r.auxBuffer;
      r.state = DC_AUX;
      return;
    case DC_TO_MAIN:
    case DC_TO_AUX:
    case DC_AUX_MOVE:
      break;
    default:
      return;
  }
  if (!TransferDone(r)) return;
  switch (r.state) {
    case DC_TO_MAIN:
      r.data = r.buffer;
      // The old auxiliary range is free from here on, since DataCtrlAuxAlloc works out what is
      // taken from the records' states.
      r.auxData = 0;
      r.state = DC_MAIN;
      return;
    case DC_TO_AUX:
      ReleaseOwned(r);  // the main copy, now that the data are in auxiliary memory
      r.data = nullptr;
      r.auxData = r.auxBuffer;
      r.state = DC_AUX;
      return;
    default: {  // DC_AUX_MOVE: the first half is in the bounce block
      const AuxAddress target = r.preferredAux;
      const int slot = AramRequestPost(&g_AramQueue, ARAM_TO_AUX, r.buffer, target, r.size, r.immediate != 0);
      if (slot < 0) {
        // The data are still where they were: back to state 4, and the move stays asked for.
        ReleaseOwned(r);
        r.buffer = nullptr;
        r.state = DC_AUX;
        r.command = DC_CMD_TO_AUX;
        r.error = DC_ERR_NO_SLOT;
        return;
      }
      // From here the record is an ordinary main-to-auxiliary transfer whose main copy is the
      // bounce block, so the DC_TO_AUX case frees that block at the end.
      r.data = r.buffer;
      r.auxData = 0;
      r.handle = slot;
      r.auxBuffer = target;
      r.state = DC_TO_AUX;
      // This goes one level deep only: the state is now DC_TO_AUX, which posts nothing further.
      if (r.immediate) Completion(r);
      return;
    }
  }
}

// A wait gives up after this many passes without reaching its state (a transfer that never ends).
constexpr int kWaitPasses = 64;

// A stretch of auxiliary memory that is taken, as DataCtrlAuxAlloc collects and sorts them.
struct Range {
  uint32_t start;
  uint32_t size;
};

// One move at most; true when a block was moved down.
bool Compact() {
  DataCtrl& dc = g_DataCtrl;
  if (!dc.compaction) return false;
  DataRecord* placed[DATA_CTRL_RECORDS];
  int n = 0;
  for (DataRecord& r : dc.records) {
    if (!InUse(r)) continue;
    // One stored command or one transfer touching auxiliary memory stops the whole pass, because
    // the layout is about to change. DC_MAIN_COPIED does not, as it holds no auxiliary range.
    if (r.command != DC_CMD_NONE) return false;
    if (r.state == DC_AUX_COPIED || r.state == DC_TO_MAIN || r.state == DC_TO_AUX || r.state == DC_AUX_MOVE)
      return false;
    if (r.state == DC_AUX) placed[n++] = &r;
  }
  std::sort(placed, placed + n, [](const DataRecord* a, const DataRecord* b) { return a->auxData < b->auxData; });
  uint32_t end = AUX_MEMORY_BASE;
  for (int i = 0; i < n; ++i) {
    DataRecord& r = *placed[i];
    // `end` is where the blocks so far stop, so a higher start means a gap. With blocks at 0x10000
    // (size 0x100) and 0x10400, the second is sent down to 0x10100.
    if (r.auxData > end) {
      r.command = DC_CMD_TO_AUX;
      r.preferredAux = end;
      r.immediate = 0;
      DataCtrlRun(&r);
      return true;
    }
    end = r.auxData + r.size;
  }
  // Reached only when the blocks lie without gaps, so this is the true end of the used part.
  dc.highWater = end;
  return false;
}

}  // namespace

void DataCtrlInit() {
  for (DataRecord& r : g_DataCtrl.records) {
    // A transfer still waiting in the queue would later move bytes to or from a block that is gone.
    if (InUse(r) && r.state >= DC_TO_MAIN && r.state <= DC_AUX_MOVE) AramRequestCancel(&g_AramQueue, r.handle);
    CloseStream(r);
  }
  // The assignment drops every stream pointer and slot handle, so the loop above has to delete the
  // streams and cancel the transfers first.
  g_DataCtrl = DataCtrl{};
  g_DataCtrl.highWater = AUX_MEMORY_BASE;
  g_DataCtrl.compaction = 1;
  g_DataCtrl.updateEnabled = 1;
}

void DataCtrlReset() { DataCtrlInit(); }

DataRecord* DataCtrlAlloc() {
  for (DataRecord& r : g_DataCtrl.records) {
    if (InUse(r)) continue;
    CloseStream(r);
    r = DataRecord{};
    r.flags = DC_FLAG_IN_USE;
    return &r;
  }
  return nullptr;
}

DataRecord* DataCtrlOpenHostFile(const char* name) {
  if (!name) return nullptr;
  // The first 32 characters name the file; a name of 32 or more halts only once it is stored.
  const std::string path = ReadGamePath(std::string(name, strnlen(name, DATA_CTRL_NAME_SIZE)).c_str());
  auto* stream = new ReadFile;
  // The file is read before a record is taken, so a missing file uses up no record.
  if (!stream->Load(path)) {
    ReadErrorPrint("DataCtrl", path.c_str(), stream->Error().c_str());
    delete stream;
    return nullptr;
  }
  DataRecord* r = DataCtrlAlloc();
  if (!r) {
    delete stream;
    return nullptr;
  }
  // The record owns the stream from here on, and CloseStream deletes it.
  r->stream = stream;
  r->size = stream->Size();
  // The resolved path is stored, not the name passed in, so it is the path that must stay under
  // DATA_CTRL_NAME_SIZE characters.
  DataCtrlSetName(r, path.c_str());
  return r;
}

uint32_t DataCtrlRecordStart(DataRecord* record, uint32_t type, uintptr_t value, uint8_t start) {
  return DataCtrlCommand(record, type, value, start);
}

DataRecord* DataCtrlRegister(void* data, uint32_t size) {
  DataRecord* r = DataCtrlAlloc();
  if (!r) return nullptr;
  // The record starts with its data in place but does not own them: without DC_FLAG_OWNS_BLOCK a
  // release leaves the memory to the caller, unless DataCtrlTakeBlock hands it over.
  r->state = DC_MAIN;
  r->size = size;
  r->data = static_cast<uint8_t*>(data);
  return r;
}

uint32_t DataCtrlCommand(DataRecord* record, uint32_t command, uintptr_t preferred, uint8_t immediate,
                         uint32_t preferredCapacity) {
  if (!record) return DC_ERR_NOTHING;
  record->command = command;
  record->immediate = immediate;
  // The one place where the either-or argument becomes a typed main place or auxiliary address. An
  // address beyond 32 bits lies outside auxiliary memory: it becomes one that does too.
  constexpr AuxAddress kNowhere = 0xFFFFFFFFu;
  const bool aux = command == DC_CMD_TO_AUX;
  record->preferredMain = command == DC_CMD_TO_MAIN ? reinterpret_cast<uint8_t*>(preferred) : nullptr;
  // A plain cast would turn 0x100020000 into 0x20000, a valid address; such a value becomes
  // 0xFFFFFFFF instead.
  record->preferredAux = !aux ? 0 : preferred > kNowhere ? kNowhere : static_cast<AuxAddress>(preferred);
  record->preferredCapacity = preferredCapacity;
  record->error = DC_ERR_NONE;  // the answer is this command's
  // In deferred mode the command is only stored, to be run by a later DataCtrlUpdate or by a wait.
  // DC_ERR_NONE then means accepted, not finished.
  if (immediate || !g_DataCtrl.deferred) return DataCtrlRun(record);
  return DC_ERR_NONE;
}

uint32_t DataCtrlRun(DataRecord* record) {
  if (!record || !InUse(*record)) return DC_ERR_NOTHING;
  DataRecord& r = *record;
  switch (r.command) {
    case DC_CMD_TO_MAIN: BringToMain(r); break;
    case DC_CMD_TO_AUX: SendToAux(r); break;
    case DC_CMD_RELEASE: ReleaseData(r); break;
    case DC_CMD_FREE:
      ReleaseData(r);
      // The wipe clears the in-use flag too, so the caller's pointer is stale: the next
      // DataCtrlAlloc may hand the same record out again.
      r = DataRecord{};
      return DC_ERR_NONE;
    default: break;
  }
  return r.error;
}

bool DataCtrlWait(DataRecord* record) {
  if (!record || !InUse(*record)) return false;
  DataRecord& r = *record;
  if (r.state == DC_EMPTY && r.command == DC_CMD_NONE) {
    r.error = DC_ERR_NOTHING;
    return false;
  }
  // A stored file load takes two passes: the first copies the file and lets Completion settle it,
  // the second finds DC_MAIN or DC_AUX and returns true.
  for (int pass = 0; pass < kWaitPasses; ++pass) {
    if (r.state == DC_MAIN || r.state == DC_AUX) return true;
    const uint32_t before = r.state;
    // Makes TransferDone step the queue itself instead of asking once, so a pending transfer can
    // finish within this pass.
    r.waiting = 1;
    if (r.state == DC_EMPTY) DataCtrlRun(&r);  // a command still stored (deferred)
    if (r.state == DC_MAIN_COPIED || r.state == DC_AUX_COPIED || r.state >= DC_TO_MAIN) Completion(r);
    r.waiting = 0;
    if (r.error) return false;
    if (r.state == before && r.state == DC_EMPTY) return false;  // nothing can move it
  }
  return false;
}

bool DataCtrlWaitMain(DataRecord* record) {
  if (!record || !InUse(*record)) return false;
  DataRecord& r = *record;
  if (r.state == DC_EMPTY && r.command == DC_CMD_NONE) {
    r.error = DC_ERR_NOTHING;
    return false;
  }
  for (int pass = 0; pass < kWaitPasses; ++pass) {
    if (r.state == DC_MAIN) return true;
    const uint32_t before = r.state;
    r.waiting = 1;
    // Unlike in DataCtrlWait, DC_AUX is no resting place here: its stored command has to run to
    // bring the data to main memory.
    if (r.state == DC_EMPTY || r.state == DC_AUX) {
      if (r.command == DC_CMD_NONE) {
        r.waiting = 0;
        return false;  // nothing asks for main memory
      }
      DataCtrlRun(&r);
      // The stored command may have been DC_CMD_FREE, which leaves no record to wait for.
      if (!InUse(r)) return false;
    }
    if (r.state == DC_MAIN_COPIED || r.state == DC_AUX_COPIED || r.state >= DC_TO_MAIN) Completion(r);
    r.waiting = 0;
    if (r.error) return false;
    // Still empty or in auxiliary memory after its command ran: further passes would change
    // nothing.
    if (r.state == before && (r.state == DC_EMPTY || r.state == DC_AUX)) return false;
  }
  return false;
}

void DataCtrlReleaseAll() {
  for (DataRecord& r : g_DataCtrl.records) {
    if (!InUse(r)) continue;
    // Cancels a running transfer, frees the owned block and closes the stream, all of which the
    // wipe below would lose track of.
    ReleaseData(r);
    r = DataRecord{};
  }
}

void DataCtrlSetCompaction(uint8_t on) { g_DataCtrl.compaction = on; }

void DataCtrlSuspendCompaction() {
  // There is a single saved value, so suspend and resume must come in pairs and not nest: a second
  // suspend would save the 0 of the first.
  g_DataCtrl.savedCompaction = g_DataCtrl.compaction;
  g_DataCtrl.compaction = 0;
}

void DataCtrlResumeCompaction() { g_DataCtrl.compaction = g_DataCtrl.savedCompaction; }

void DataCtrlSetDeferred(uint8_t deferred) { g_DataCtrl.deferred = deferred; }
void DataCtrlSetUpdateEnabled(uint8_t enabled) { g_DataCtrl.updateEnabled = enabled; }

// The game state machine's names for the deferred byte (set for the length of a room load) and the
// update-enabled byte (cleared while the options run).
void DataCtrlRoomLoadingSet(uint8_t on) { DataCtrlSetDeferred(on); }
// The argument is the enabled byte itself: 0 stops the updates and 1 lets them run.
void DataCtrlPauseSet(uint8_t on) { DataCtrlSetUpdateEnabled(on); }
void DataCtrlSetMode(uint8_t mode) { DataCtrlSetUpdateEnabled(mode); }

void DataCtrlUpdate() {
  DataCtrl& dc = g_DataCtrl;
  // Without updates, stored commands and finished transfers stay as they are until a wait or an
  // immediate command deals with them.
  if (!dc.updateEnabled || dc.deferred) return;
  // A started move leaves its record in DC_AUX_MOVE, or with its command still stored if it
  // failed, and either makes the next call return false. So at most one block begins to move per
  // update.
  while (Compact()) {
  }
  for (DataRecord& r : dc.records) {
    if (!InUse(r)) continue;
    // The error tells of the latest pass only; a command that failed before is still stored and
    // gets a new try just below.
    r.error = DC_ERR_NONE;
    DataCtrlRun(&r);
    // DC_CMD_FREE may have wiped the record just now. Otherwise a file copied by the run above
    // settles in this same update.
    if (InUse(r)) Completion(r);
  }
}

void DataCtrlSetName(DataRecord* record, const char* name) {
  if (!record) return;
  if (!name) {
    std::memset(record->name, 0, sizeof record->name);
    return;
  }
  // The longest name that fits is one character shorter than the field, which leaves room for the
  // terminator.
  if (std::strlen(name) >= DATA_CTRL_NAME_SIZE) {
    ReadErrorPrint("DataCtrl", name, "a data name has 32 characters or more");
    SysHalt(DATACTRL_SOURCE, __LINE__);
  }
  std::snprintf(record->name, sizeof record->name, "%s", name);
}

void DataCtrlTakeBlock(DataRecord* record, void* block) {
  if (!record) return;
  // The block held before is freed first, so `block` must be a different one. A null `block` just
  // leaves the record owning nothing.
  ReleaseOwned(*record);
  if (block) Own(*record, static_cast<uint8_t*>(block));
}

void DataCtrlReleaseBlock(DataRecord* record) {
  if (record) ReleaseOwned(*record);
}

void DataCtrlSetDestination(DataRecord* record, void* destination, uint32_t capacity) {
  if (!record) return;
  // Stays in force for later commands, ahead of their preferred place, until it is set to null.
  record->callerDestination = static_cast<uint8_t*>(destination);
  record->callerCapacity = destination ? capacity : 0;
}

bool DataCtrlInMain(DataRecord* record) {
  if (!record) return false;
  // Lets a polling caller tell a record that will never be ready, having no data and no command,
  // from one still on its way.
  if (record->state == DC_EMPTY && record->command == DC_CMD_NONE) record->error = DC_ERR_NOTHING;
  return record->state == DC_MAIN;
}

bool DataCtrlReady(DataRecord* record) {
  if (!record) return false;
  if (record->state == DC_EMPTY && record->command == DC_CMD_NONE) record->error = DC_ERR_NOTHING;
  return record->state == DC_MAIN || record->state == DC_AUX;
}

uint32_t DataCtrlAuxAlloc(uint32_t size) {
  // Two entries per record, because a record in DC_AUX_MOVE holds both its old range and its
  // target.
  Range ranges[DATA_CTRL_RECORDS * 2];
  int n = 0;
  for (const DataRecord& r : g_DataCtrl.records) {
    if (!InUse(r)) continue;
    switch (r.state) {
      case DC_AUX_COPIED:
      case DC_TO_AUX: ranges[n++] = {r.auxBuffer, r.size}; break;
      case DC_AUX:
      // The source stays taken until the transfer to main memory has ended, or a new block could
      // overwrite bytes not yet read.
      case DC_TO_MAIN: ranges[n++] = {r.auxData, r.size}; break;
      case DC_AUX_MOVE:
        ranges[n++] = {r.preferredAux, r.size};
        ranges[n++] = {r.auxData, r.size};
        break;
      default: break;
    }
  }
  const uint64_t limit = AuxMemoryEnd();
  if (n == 0) return uint64_t{AUX_MEMORY_BASE} + size <= limit ? uint32_t{AUX_MEMORY_BASE} : 0;
  std::sort(ranges, ranges + n, [](const Range& a, const Range& b) { return a.start < b.start; });
  uint64_t running = AUX_MEMORY_BASE;
  for (int i = 0; i < n; ++i) {
    // The first gap that is large enough wins. With 0x10000 to 0x10100 and 0x10400 to 0x10480
    // taken, a size of 0x200 gets 0x10100, while 0x400 goes behind the last range, to 0x10480. The
    // first test keeps the subtraction from wrapping when ranges overlap.
    if (ranges[i].start >= running && ranges[i].start - running >= size) return static_cast<uint32_t>(running);
    // The maximum matters when a range ends inside an earlier one; the running end must not step
    // back.
    running = std::max<uint64_t>(running, uint64_t{ranges[i].start} + ranges[i].size);
  }
  if (running + size > limit) return 0;
  // Raised only when the block goes behind all others; filling a gap leaves the end where it was.
  g_DataCtrl.highWater = static_cast<uint32_t>(running + size);
  return static_cast<uint32_t>(running);
}
