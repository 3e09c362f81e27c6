/*
 * Expands a link file that is already in memory, walking its directory entry by entry and sending
 * each piece to its destination. LinkFileExpand builds an Expander, whose Run first copies the
 * level 0 directory, then works out where the free-place pieces start, then handles the entries in
 * stored order. Piece picks the handler for an entry and answers how many entries to step over, or
 * a negative number on a fault. Sound entries lean on that order: a resource entry writes the slot
 * it found into the entry after it, and the part handler reads it from there.
 */
#include "prog/runtime/reader/link_file.h"

#include <cstring>

#include "console/sys_assert.h"
#include "dwr/files/dwr_stream.h"
#include "prog/runtime/reader/aram.h"
#include "prog/runtime/reader/read.h"
#include "prog/runtime/seam/rt_sound_port.h"

// The type is the one signed word: a stored 0xFFFFFFFF loads as -1, LINK_END.
LinkEntry LinkEntryLoad(const uint8_t* b) {
  LinkEntry e;
  e.type = static_cast<int32_t>(DwrLoadLE32(b));
  e.size = DwrLoadLE32(b + 4);
  e.destination = DwrLoadLE32(b + 8);
  e.offset = DwrLoadLE32(b + 12);
  e.subtype = DwrLoadLE32(b + 16);
  e.key = DwrLoadLE32(b + 20);
  e.index = DwrLoadLE32(b + 24);
  e.unused = DwrLoadLE32(b + 28);
  return e;
}

// The offsets must mirror LinkEntryLoad, because WriteSlot loads an entry, changes one word and
// stores it back.
void LinkEntryStore(uint8_t* b, const LinkEntry& e) {
  DwrStoreLE32(b, static_cast<uint32_t>(e.type));
  DwrStoreLE32(b + 4, e.size);
  DwrStoreLE32(b + 8, e.destination);
  DwrStoreLE32(b + 12, e.offset);
  DwrStoreLE32(b + 16, e.subtype);
  DwrStoreLE32(b + 20, e.key);
  DwrStoreLE32(b + 24, e.index);
  DwrStoreLE32(b + 28, e.unused);
}

LinkSound LinkSoundDefault() {
  // The initialisers follow the field order of LinkSound. The functions fetch the port anew at
  // each call, while the tables pointer is taken once, when this runs.
  return LinkSound{[](uint32_t set) { return RtSoundPortGet().SndStreamSlotFor(set); },
                   [](uint32_t enemyId) { return RtSoundPortGet().SndEnemySlotFor(enemyId); },
                   [](int category, uint32_t tag, uint32_t size, uint32_t* capacity) {
                     return RtSoundPortGet().SndPartDestination(category, tag, size, capacity);
                   },
                   [](uint32_t size) { return RtSoundPortGet().SndTempBufferAlloc(size); },
                   [](int category, uint32_t value, int slot) { RtSoundPortGet().SndBankReady(category, value, slot); },
                   [](int category, uint32_t size, void* body) {
                     RtSoundPortGet().SndBankBodyLoaded(category, size, body);
                   },
                   &RtSoundPortGet().SndLinkTablesGet()};
}

namespace {

// Rounds up to a multiple of 32: 33 gives 64, and 0 stays 0. The 64-bit type keeps sizes close to
// 4 GB from wrapping to 0.
uint64_t Round32(uint64_t size) { return (size + 31) & ~uint64_t{31}; }

struct Level {
  uint8_t directory[LINK_DIRECTORY_SIZE];
  uint32_t base;
  uint32_t position;  // entry index after the header
};

// Completion callback for AramPost. The owner must be the LinkResult handed over in SecondPiece; a
// failed transfer adds nothing to the total.
void AuxDone(AramTransfer* transfer) {
  if (!transfer->failed) static_cast<LinkResult*>(transfer->owner)->auxBytes += transfer->size;
}

// Keeps references to the caller's placement, sound and result, so it must not outlive them.
// Helpers report a fault through Fail and then answer false, null or a negative number; Run
// returns the code kept in fault_. This needs the DVD_ fault codes to be negative, as Piece's
// caller tests for less than 0.
class Expander {
 public:
  Expander(const uint8_t* file, uint32_t fileSize, const LinkPlacement& placement, const LinkSound& sound,
           LinkResult& result, std::string* error)
      : file_(file), fileSize_(fileSize), place_(placement), sound_(sound), result_(result), error_(error) {}

  int Run() {
    result_ = LinkResult{};
    if (!Enter(0, 0)) return fault_;
    // Reads the level 0 directory, so it has to come after Enter.
    if (!StartMain()) return fault_;
    runSecond_ = place_.second;
    int level = 0;
    for (;;) {
      Level& lv = levels_[level];
      // The directory ends at 32 + 31 * 32 = 1024 bytes, so position 31 would read beyond the
      // copy. A sound resource that steps over two or three entries can also land here.
      if (lv.position >= LINK_DIRECTORY_ENTRIES) return Fail(DVD_OPEN_FAILED, "a directory has no end entry");
      uint8_t* bytes = EntryBytes(lv, lv.position);
      const LinkEntry e = LinkEntryLoad(bytes);
      switch (e.type) {
        // Only level 0's end finishes the file. The end of a nested directory goes back to level 0
        // and steps past the nested entry, whose position was left in place on entering.
        case LINK_END:
          if (level == 0) return 0;
          level = 0;
          ++levels_[0].position;
          break;
        case LINK_SKIP:
          ++lv.position;
          break;
        case LINK_NESTED:
          if (level == 0) {
            if (!Enter(1, e.offset)) return fault_;
            level = 1;
          } else {
            // Nesting deeper than one level is logged and stepped over; it does not fail the
            // expansion.
            SysLogPrint("DVD: 連結ファイルのネストはこれ以上できません\n");
            ++lv.position;
          }
          break;
        case LINK_MAIN:
        case LINK_SECOND:
        case LINK_SOUND_RESOURCE:
        case LINK_SOUND_PART: {
          const int used = Piece(level, e);
          if (used < 0) return fault_;
          lv.position += static_cast<uint32_t>(used);
          break;
        }
        default:
          return Fail(DVD_OPEN_FAILED, "an entry has an unknown type");
      }
    }
  }

 private:
  int Fail(int code, const char* why) {
    fault_ = code;
    if (error_) *error_ = why;
    return code;
  }

  static uint8_t* EntryBytes(Level& lv, uint32_t position) {
    return lv.directory + LINK_HEADER_SIZE + position * LINK_ENTRY_SIZE;
  }

  bool Enter(int level, uint32_t base) {
    // The sum is made in 64 bits so that a huge base cannot wrap into range. All 1,024 bytes must
    // be present, even when the directory has few entries.
    if (uint64_t{base} + LINK_DIRECTORY_SIZE > fileSize_) {
      Fail(DVD_OPEN_FAILED, level == 0 ? "the file is shorter than its directory"
                                       : "a nested directory lies outside the file");
      return false;
    }
    Level& lv = levels_[level];
    // The walk uses this copy because the main block may hold the file itself, so placing a piece
    // can overwrite the stored directory. WriteSlot also edits the copy and leaves the file alone.
    std::memcpy(lv.directory, file_ + base, LINK_DIRECTORY_SIZE);
    lv.base = base;
    lv.position = 0;
    return true;
  }

  // Where the pieces for the main block's next free place start.
  bool StartMain() {
    runMain_ = 0;
    if (!place_.endPlace) return true;
    // Adds up the padded sizes of the pieces that name no place. With a block of 1024 bytes and
    // pieces of 100 and 50, the sum is 128 + 64 = 192, so they go to offsets 832 and 960.
    uint64_t sum = 0;
    for (uint32_t i = 0; i < LINK_DIRECTORY_ENTRIES; ++i) {
      const LinkEntry e = LinkEntryLoad(EntryBytes(levels_[0], i));
      if (e.type == LINK_END) break;
      if (e.type == LINK_MAIN && e.destination == 0) sum += Round32(e.size);
    }
    if (!place_.block) return true;
    if (sum > place_.blockSize) {
      Fail(DVD_NO_MEMORY, "the pieces do not fit below the end of the destination block");
      return false;
    }
    runMain_ = place_.blockSize - sum;
    return true;
  }

  const uint8_t* Source(int level, const LinkEntry& e) {
    const uint64_t start = uint64_t{levels_[level].base} + e.offset;
    if (start + e.size > fileSize_) {
      Fail(DVD_OPEN_FAILED, "a piece lies outside the file");
      return nullptr;
    }
    return file_ + start;
  }

  // Handles one entry of types 0 to 3; answers how many entries it used, -1 on a fault.
  int Piece(int level, const LinkEntry& e) {
    switch (e.type) {
      // The piece is placed before Record's body runs, so placedAt_ and placedAux_ already
      // describe this entry when Record reads them.
      case LINK_MAIN: return Record(level, e, MainPiece(level, e));
      case LINK_SECOND: return Record(level, e, SecondPiece(level, e));
      case LINK_SOUND_RESOURCE: return Resource(level, e);
      default: return Part(level, e);
    }
  }

  // Checked before a piece is placed, so Record's index stays inside the result arrays. One
  // directory has at most 31 entries, but nested directories entered one after another share the
  // level 1 count.
  bool CountRoom(int level) {
    if (result_.entryCounts[level] < DVD_LEVEL_ENTRIES) return true;
    Fail(DVD_OPEN_FAILED, "a directory level holds more than 32 entries");
    return false;
  }

  int Record(int level, const LinkEntry& e, int placed) {
    if (placed < 0) return -1;
    const uint16_t n = result_.entryCounts[level]++;
    // A piece that was dropped for want of a block still takes a position and records its size,
    // with a null or 0 address.
    result_.entryDestinations[level][n] = placedAt_;
    result_.entryAuxAddresses[level][n] = placedAux_;
    result_.entrySizes[level][n] = e.size;
    return 1;
  }

  int MainPiece(int level, const LinkEntry& e) {
    if (!CountRoom(level)) return -1;
    placedAt_ = nullptr;
    placedAux_ = 0;
    uint8_t* target = nullptr;
    if (e.destination) {
      if (!place_.block) return Fail(DVD_NO_MEMORY, "a piece names a place but the request has no destination");
      if (uint64_t{e.destination} + e.size > place_.blockSize)
        return Fail(DVD_NO_MEMORY, "a piece does not fit the destination block");
      target = place_.block + e.destination;
    } else if (place_.block) {
      // Tests the real size, not the padded one. In a block of 100 bytes, a piece of 40 goes to 0
      // and one of 30 to 64, ending at 94, which fits.
      if (runMain_ + e.size > place_.blockSize) return Fail(DVD_NO_MEMORY, "the pieces do not fit the destination block");
      target = place_.block + runMain_;
      runMain_ += Round32(e.size);
    }
    if (target) result_.placedInBlock = true;
    if (target && e.size) {
      const uint8_t* source = Source(level, e);
      if (!source) return -1;
      // Source and target can overlap when the block holds the file, so memcpy would not do here.
      std::memmove(target, source, e.size);
      result_.mainBytes += e.size;
      ReadCopyLog(source, target, e.size);
    }
    placedAt_ = target;
    return 0;
  }

  int SecondPiece(int level, const LinkEntry& e) {
    if (!CountRoom(level)) return -1;
    placedAt_ = nullptr;
    placedAux_ = 0;
    if (!place_.second) return 0;  // no second block: the piece is not kept
    uint64_t address = 0;
    if (e.destination) {
      address = uint64_t{place_.second} + e.destination;
    } else {
      address = runSecond_;
      runSecond_ += Round32(e.size);
    }
    if (address + e.size > AuxMemoryEnd())
      return Fail(DVD_NO_MEMORY, "a piece does not fit auxiliary memory");
    const uint8_t* source = Source(level, e);
    if (!source) return -1;
    // The transfer is a local and its failed flag is read straight after the post, so this needs
    // AramPost to be finished with it on return.
    AramTransfer transfer;
    AramPost(&transfer, &result_, ARAM_TO_AUX, 1, const_cast<uint8_t*>(source), static_cast<uint32_t>(address),
             e.size, AuxDone);
    if (transfer.failed) return Fail(DVD_NO_MEMORY, "a piece does not fit auxiliary memory");
    placedAux_ = static_cast<AuxAddress>(address);
    return 0;
  }

  // Writes a found slot into the index word of this entry and of the next one.
  void WriteSlot(int level, int slot) {
    Level& lv = levels_[level];
    // The second entry is written because the part that follows a resource takes its slot from its
    // own index word. The bound stops this at the directory's last entry.
    for (uint32_t p = lv.position; p < lv.position + 2 && p < LINK_DIRECTORY_ENTRIES; ++p) {
      LinkEntry e = LinkEntryLoad(EntryBytes(lv, p));
      e.index = static_cast<uint32_t>(slot);
      LinkEntryStore(EntryBytes(lv, p), e);
    }
  }

  int Resource(int level, const LinkEntry& e) {
    SndLinkTables& t = *sound_.tables;
    uint64_t kind = e.subtype;
    // These two subtypes have several slots, picked by key: subtype 3 in slot 1 becomes kind 4.
    // With no slot, the resource and its partner entries are stepped over without being counted.
    if (e.subtype == 3 || e.subtype == 8) {
      const int slot = e.subtype == 3 ? sound_.slotFind3(e.key) : sound_.slotFind8(e.key);
      if (slot < 0) return e.subtype == 8 && e.destination ? 3 : 2;  // the resource and its partners
      WriteSlot(level, slot);
      kind = e.subtype + static_cast<uint64_t>(slot);
    }
    // The subtype comes from the file, so it is checked before it indexes the tables or shifts the
    // bit mask.
    if (kind >= SND_LINK_KINDS) return Fail(DVD_OPEN_FAILED, "a sound resource kind is out of range");
    if (!CountRoom(level)) return -1;
    if (e.subtype == 3) t.resourceDown -= static_cast<uint32_t>(Round32(e.size));
    if (e.subtype == 5 || e.subtype == 6 || e.subtype == 8) t.resourceUp += static_cast<uint32_t>(Round32(e.size));
    uint32_t capacity = 0;
    void* address = e.destination ? sound_.resourcePlace(static_cast<int>(kind), e.destination, e.size, &capacity)
                                  : nullptr;
    // With a destination of 0 the slot is set to null, yet its missing bit is still cleared.
    t.resources[kind] = address;
    t.missingResources &= ~(1u << kind);
    if (address && e.size) {
      // Capacity starts at 0, so an address returned without a capacity refuses every non-empty
      // piece.
      if (e.size > capacity) return Fail(DVD_NO_MEMORY, "a sound resource does not fit its slot");
      const uint8_t* source = Source(level, e);
      if (!source) return -1;
      std::memcpy(address, source, e.size);
    }
    ++result_.entryCounts[level];
    return 1;
  }

  int Part(int level, const LinkEntry& e) {
    SndLinkTables& t = *sound_.tables;
    uint64_t kind = e.subtype;
    // Widened before adding: an index of 0xFFFFFFFF would otherwise wrap to kind 2 and pass the
    // range check.
    if (e.subtype == 3) kind = uint64_t{e.index} + 3;
    if (e.subtype == 8) kind = uint64_t{e.index} + 8;
    if (kind >= SND_LINK_KINDS) return Fail(DVD_OPEN_FAILED, "a sound part kind is out of range");
    if (!CountRoom(level)) return -1;
    if (e.subtype == 3) t.partDown -= static_cast<uint32_t>(Round32(e.size));
    if (e.subtype == 5 || e.subtype == 6 || e.subtype == 8) t.partUp += static_cast<uint32_t>(Round32(e.size));
    void* address = e.destination ? sound_.partAlloc(e.size) : nullptr;
    t.parts[kind] = address;
    // A null from partAlloc is no fault: the copy is skipped and the part is still registered and
    // bound, with a null address.
    if (address && e.size) {
      const uint8_t* source = Source(level, e);
      if (!source) return -1;
      std::memcpy(address, source, e.size);
    }
    // Both calls come after the copy, so a bound address already holds its data.
    sound_.partRegister(static_cast<int>(e.subtype), e.key, static_cast<int>(e.index));
    if (e.destination) sound_.partBind(static_cast<int>(e.index + e.subtype), e.size, address);
    ++result_.entryCounts[level];
    return 1;
  }

  const uint8_t* file_;
  uint32_t fileSize_;
  const LinkPlacement& place_;
  const LinkSound& sound_;
  LinkResult& result_;
  std::string* error_;
  Level levels_[DVD_LEVELS];
  uint64_t runMain_ = 0;    // offset of the next free place in the main block
  uint64_t runSecond_ = 0;  // auxiliary address of the next free place in the second block
  void* placedAt_ = nullptr;     // where the entry just handled went in main memory, or null
  AuxAddress placedAux_ = 0;     // or in auxiliary memory, or 0
  int fault_ = 0;
};

}  // namespace

int LinkFileExpand(const uint8_t* file, uint32_t fileSize, const LinkPlacement& placement,
                   const LinkSound& sound, LinkResult& result, std::string* error) {
  // A null file counts as empty, so Enter refuses it by size before the pointer is read.
  if (!file && fileSize) fileSize = 0;
  Expander expander(file, fileSize, placement, sound, result, error);
  return expander.Run();
}
