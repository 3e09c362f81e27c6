/*
 * Sits between the card screen and the card manager: it registers the directory layout, builds the
 * icon records and their titles, starts load and save jobs and folds the manager's status into the
 * CARD_ results. CardServiceInit comes first, since it registers the files, fills both icon
 * records and measures the icon files. For a slot save, the title and the icon buffers are set
 * beforehand in shared globals, and CardServiceSave hands them to the manager before it starts the
 * job. Load and save report only whether a job started; its outcome is read afterwards through
 * CardServiceStatus.
 */
#include "prog/runtime/card/card_service.h"

#include <bit>
#include <initializer_list>
#include <cstdio>
#include <cstring>

#include "console/libmc.h"
#include "dwr/files/dwr_file_stream.h"
#include "dwr/files/dwr_stream.h"
#include "prog/runtime/card/card_manager.h"
#include "prog/runtime/memory/main_mem.h"

namespace {

// Appends the Shift-JIS code of one full-width character; false when it has none here.
bool SjisOf(uint32_t code, char*& out, const char* end) {
  uint16_t sjis = 0;
  if (code == 0x3000) {
    sjis = 0x8140;                              // ideographic space
  } else if (code == 0xFF0D) {
    sjis = 0x817C;                              // full-width hyphen-minus
  } else if (code >= 0xFF10 && code <= 0xFF19) {
    // Digits, capitals and small letters each run without gaps in both codes, so an offset is
    // enough: U+FF15 becomes 0x824F + 5 = 0x8254, stored as the bytes 82 54.
    sjis = static_cast<uint16_t>(0x824F + (code - 0xFF10));
  } else if (code >= 0xFF21 && code <= 0xFF3A) {
    sjis = static_cast<uint16_t>(0x8260 + (code - 0xFF21));
  } else if (code >= 0xFF41 && code <= 0xFF5A) {
    sjis = static_cast<uint16_t>(0x8281 + (code - 0xFF41));
  } else {
    return false;
  }
  // The third byte stays free for the terminator that SjisFullWidth writes after its loop.
  if (end - out < 3) return false;  // two bytes and the terminator
  *out++ = static_cast<char>(sjis >> 8);
  *out++ = static_cast<char>(sjis & 0xFF);
  return true;
}

constexpr int kPort = 0;

// Card layout.
constexpr char kSystemDir[] = "BAKZWA-60387SYS";
constexpr char kIconFile[] = "zeph.ico";
constexpr char kDummyIcon[] = "dummy.ico";
constexpr char kIconRecordFile[] = "icon.sys";
constexpr uint32_t kSystemIconSize = 19280;

// Entry 0 belongs to the system directory; entry 1 is shared by the save directories and gets a
// new title at each slot save.
uint8_t g_iconRecords[2][CARD_ICON_RECORD_SIZE];
void* g_iconBuffers[CARD_ICON_BUFFERS];
char g_slotTitle[CARD_SLOT_TITLE_MAX + 1];
uint32_t g_iconSize = 0;
int g_iconKb = 0;
int g_iconDiffKb = 0;

// Stores each value as its 32-bit pattern, low byte first; the caller provides four bytes of room
// per value.
void PutFloats(uint8_t* at, std::initializer_list<float> values) {
  for (float v : values) {
    DwrStoreLE32(at, std::bit_cast<uint32_t>(v));
    at += 4;
  }
}

// The parts one after the other, cut to the capacity (always terminated).
void Concat(char* out, size_t size, std::initializer_list<const char*> parts) {
  size_t used = 0;
  out[0] = '\0';
  for (const char* p : parts) {
    const size_t n = std::strlen(p);
    // A part that does not fit whole fills what is left before the terminator: with size 8, "abcd"
    // and "efgh" take 4 and then 8 - 1 - 4 = 3 bytes, giving "abcdefg".
    const size_t take = used + n < size ? n : size - 1 - used;
    std::memcpy(out + used, p, take);
    used += take;
    out[used] = '\0';
  }
}

// The product line every title starts with.
void ProductLine(char* out, size_t size) { SjisFullWidth("ｔａｒｒｏｗ　ｖｅｓｓｅｌ　４", out, size); }

// Fills a whole record from a title that is already Shift-JIS. The blocks lie end to end: corners
// at 16 to 79, floats at 80 to 191, the title at 192 to 259, then three 64-byte names. Bytes not
// written stay zero.
void BuildIconRecord(uint8_t* r, const char* title) {
  std::memset(r, 0, CARD_ICON_RECORD_SIZE);
  std::memcpy(r, "PS2D", 4);
  // The product line is 15 characters of two bytes, hence 30.
  DwrStoreLE16(r + 6, 30);  // byte offset of the title's second line
  DwrStoreLE32(r + 12, 128);
  const uint32_t corners[4][4] = {{0, 0, 0, 0}, {64, 64, 64, 0}, {64, 64, 64, 0}, {128, 128, 128, 0}};
  for (int c = 0; c < 4; ++c) {
    for (int i = 0; i < 4; ++i) DwrStoreLE32(r + 16 + 16 * c + 4 * i, corners[c][i]);
  }
  PutFloats(r + 80, {0.5f, 0.5f, 0.5f, 0.0f, 0.0f, -0.4f, -0.1f, 0.0f, -0.5f, -0.5f, 0.5f, 0.0f});
  PutFloats(r + 128, {0.48f, 0.48f, 0.03f, 0.0f, 0.5f, 0.33f, 0.2f, 0.0f, 0.14f, 0.14f, 0.38f, 0.0f});
  PutFloats(r + 176, {0.5f, 0.5f, 0.5f, 0.0f});
  std::snprintf(reinterpret_cast<char*>(r + MCM_ICON_TITLE_OFFSET), MCM_ICON_TITLE_SIZE, "%s", title);
  for (uint32_t at : {260u, 324u, 388u}) std::snprintf(reinterpret_cast<char*>(r + at), 64, "%s", kIconFile);
}

// The save record's title: the product line, the slot number in two full-width digits, a full-width
// space and the slot title.
void SaveRecordTitle(int slot) {
  char line[MCM_ICON_TITLE_SIZE];
  ProductLine(line, sizeof line);
  char number[16];
  const char* digits[10] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
  std::snprintf(number, sizeof number, "%s%s　", digits[(slot / 10) % 10], digits[slot % 10]);
  char sjisNumber[16];
  SjisFullWidth(number, sjisNumber, sizeof sjisNumber);
  char title[MCM_ICON_TITLE_SIZE];
  // At most 30 bytes of product line, 6 of number and space and 26 of slot title come together:
  // 62, which fits the 68-byte field with its terminator.
  Concat(title, sizeof title, {line, sjisNumber, g_slotTitle});
  uint8_t* r = g_iconRecords[1];
  // Without the clearing, a shorter title would leave the tail of the previous one behind its
  // terminator.
  std::memset(r + MCM_ICON_TITLE_OFFSET, 0, MCM_ICON_TITLE_SIZE);
  std::snprintf(reinterpret_cast<char*>(r + MCM_ICON_TITLE_OFFSET), MCM_ICON_TITLE_SIZE, "%s", title);
}

// Gives 0 for a file that cannot be opened as well as for an empty one; a size beyond 32 bits is
// capped instead of wrapping.
uint32_t FileSize(const char* path) {
  DwrFileStream file;
  if (!file.Open(path, DwrFileStream::kModeRead)) return 0;
  const uint64_t size = file.GetFileSize();
  return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
}

void RegisterLayout() {
  McmInit();
  McmSetDir(0, kSystemDir);
  McmSetFile(0, 0, kSystemDir, CARD_SYSTEM_FILE_SIZE, MCM_KIND_DATA);
  McmSetFile(0, 1, kIconFile, kSystemIconSize, MCM_KIND_ICON);
  McmSetFile(0, 2, kDummyIcon, 0, MCM_KIND_ICON);
  McmSetFile(0, 3, kIconRecordFile, CARD_ICON_RECORD_SIZE, MCM_KIND_ICON_RECORD);
  for (int n = 1; n < MCM_DIRECTORIES; ++n) {
    char name[MCM_NAME_SIZE];
    std::snprintf(name, sizeof name, "BAKZWA-60387DATA%02d", n);
    McmSetDir(n, name);
    McmSetFile(n, 0, name, CARD_SLOT_FILE_SIZE, MCM_KIND_DATA);
    // The slot icons start with size 0; CardServiceSave registers the measured size before each
    // slot save.
    McmSetFile(n, 1, kIconFile, 0, MCM_KIND_ICON);
    McmSetFile(n, 2, kDummyIcon, 0, MCM_KIND_ICON);
    McmSetFile(n, 3, kIconRecordFile, CARD_ICON_RECORD_SIZE, MCM_KIND_ICON_RECORD);
  }
}

}  // namespace

bool SjisFullWidth(const char* utf8, char* out, size_t capacity) {
  if (!out || capacity == 0) return false;
  out[0] = '\0';
  if (!utf8) return true;
  char* w = out;
  const char* end = out + capacity;
  const auto* p = reinterpret_cast<const uint8_t*>(utf8);
  while (*p) {
    uint32_t code;
    // Testing both following bytes keeps a cut-off sequence from carrying p past the terminator.
    // EF BC 95, for example, decodes to 0xFF15.
    if (p[0] == 0xE3 && p[1] && p[2]) {
      code = ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
      p += 3;
    } else if (p[0] == 0xEF && p[1] && p[2]) {
      code = ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
      p += 3;
    } else {
      out[0] = '\0';
      return false;
    }
    if (!SjisOf(code, w, end)) {
      out[0] = '\0';
      return false;
    }
  }
  *w = '\0';
  return true;
}

void CardServiceInit() {
  RegisterLayout();
  // Must follow the registration: the manager refuses a check while a directory has no name.
  McmCheck();
  char title[MCM_ICON_TITLE_SIZE];
  char line[MCM_ICON_TITLE_SIZE];
  ProductLine(line, sizeof line);
  char system[32];
  SjisFullWidth("ＳＹＳＴＥＭ　ＤＡＴＡ", system, sizeof system);
  Concat(title, sizeof title, {line, system});
  BuildIconRecord(g_iconRecords[0], title);
  BuildIconRecord(g_iconRecords[1], line);
  g_slotTitle[0] = '\0';
  const uint32_t a = FileSize("icon/brek.ico");
  const uint32_t b = FileSize("icon/ysa.ico");
  // One size is registered for either icon, so the larger of the two is kept; a file that could
  // not be opened counts as 0.
  g_iconSize = a > b ? a : b;
  // Rounds up to whole kilobytes: 1024 bytes give 1, 1025 give 2.
  g_iconKb = static_cast<int>((g_iconSize + 1023) / 1024);
  g_iconDiffKb = static_cast<int>(((a > b ? a - b : b - a) + 1023) / 1024);
}

int CardIconKb() { return g_iconKb; }

const uint8_t* CardIconRecord(int which) { return g_iconRecords[which == 0 ? 0 : 1]; }

// A newly inserted card passes even while the manager does not yet report it as present. The type
// and free values are fixed constants, not measurements; CardServiceFree gives the scanned figure.
int CardServiceCheck(int port, int* type, int* free) {
  int answer = MCM_QUICK_SAME;
  if (McmQuickCheck(port, &answer) != 0) return CARD_BUSY;
  if (!McmCardPresent(port) && answer != MCM_QUICK_NEW_CARD) return CARD_NO_CARD;
  if (type) *type = CARD_CHECK_TYPE;
  if (free) *free = CARD_CHECK_FREE;
  return CARD_OK;
}

// Reads the manager's status without changing it. An idle manager is the only source of CARD_OK,
// and only with a card present.
int CardServiceStatus() {
  switch (McmStatus()) {
    case MCM_STATUS_IDLE: return McmCardPresent(kPort) ? CARD_OK : CARD_NO_CARD;
    case MCM_STATUS_NO_CARD: return CARD_NO_CARD;
    case MCM_STATUS_FORMAT_FAILED: return CARD_UNFORMATTED;
    case MCM_STATUS_FILE_MISSING: return CARD_NO_DATA;
    // A file of the wrong size cannot be read: reported like a missing one, never as busy.
    case MCM_STATUS_WRONG_SIZE: return CARD_NO_DATA;
    case MCM_STATUS_NO_ROOM: return CARD_FAILURE;
    case MCM_STATUS_WRITE_FAILED:
    case MCM_STATUS_READ_FAILED:
    case MCM_STATUS_MKDIR_FAILED: return CARD_FAILURE;
    case MCM_STATUS_NOTICE_NO_CARD: return CARD_NO_CARD;
    case MCM_STATUS_NOTICE_NO_DATA: return CARD_NO_DATA;
    case MCM_STATUS_NOTICE_UNFORMATTED: return CARD_UNFORMATTED;
    // Covers the running states and each status not listed above, so a caller keeps polling on
    // them.
    default: return CARD_BUSY;
  }
}

// A directory counts as present only after a scan has found its main file. The record's iconChange
// is left untouched, so the caller must set it before passing the record to CardServiceSave.
int CardServiceGetDir(int port, int directory, CardDirRecord* record) {
  if (!McmCardPresent(port)) return CARD_NO_CARD;
  if (!McmScanned(port) || !McmFileExists(directory, 0)) return CARD_NO_DATA;
  if (record) {
    record->directory = directory;
    record->bad = McmFileBad(directory, 0) ? -1 : 0;
  }
  return CARD_OK;
}

int CardServiceFree(int port, int* free) {
  if (!McmCardPresent(port)) return CARD_NO_CARD;
  if (McmBusy()) return CARD_BUSY;
  // Before a scan there is no measured value, and a fixed 8000 is reported in its place.
  if (free) *free = McmScanned(port) ? McmCardFree(port) : static_cast<int>(CARD_SYSTEM_FREE_UNSCANNED);
  return CARD_OK;
}

// Reads the main file only. True means the job has started, not that the buffer is filled, so the
// buffer must stay valid until the job ends.
bool CardServiceLoad(const CardDirRecord* record, void* buffer, uint32_t size) {
  return record && McmLoad(record->directory, 0, buffer, size) == 0;
}

// The buffer's length is not passed: the size comes from the registered layout, so a slot needs
// 42,336 bytes and the system directory 60. False means that no job was started.
bool CardServiceSave(const CardDirRecord* record, const void* buffer) {
  if (!record || record->directory < 0 || record->directory >= MCM_DIRECTORIES) return false;
  const int d = record->directory;
  // A directory without a main file gets all its files; an existing slot with iconChange set gets
  // the changed mode; otherwise the main file and the record are enough.
  int mode = MCM_WRITE_MAIN_AND_RECORD;
  if (!McmFileExists(d, 0)) {
    mode = MCM_WRITE_ALL;
  } else if (record->iconChange && d != 0) {
    mode = MCM_WRITE_CHANGED;
  }
  McmSetData(d, 1, g_iconBuffers[0]);
  McmSetData(d, 2, g_iconBuffers[1]);
  if (d != 0) {
    McmSetFile(d, 1, kIconFile, g_iconSize, MCM_KIND_ICON);
    McmSetFile(d, 2, kDummyIcon, 0, MCM_KIND_ICON);
    // The record is shared between slots, so its title must be made for this slot before the job
    // starts.
    SaveRecordTitle(d);
  }
  McmSetData(d, 3, g_iconRecords[d == 0 ? 0 : 1]);
  const McmFileRecord* main = McmFile(d, 0);
  return McmSave(d, 0, buffer, main ? main->expectedSize : 0, mode) == 0;
}

// Text that is null or too long leaves the previous title in place. The title is read when a slot
// save starts, so it has to be set before CardServiceSave.
void CardServiceTitle(const char* text) {
  if (!text || std::strlen(text) > CARD_SLOT_TITLE_MAX) return;
  std::snprintf(g_slotTitle, sizeof g_slotTitle, "%s", text);
}

// Releases earlier buffers first, so a repeated call does not leak them. If one allocation fails,
// those already made are released too: the caller gets all buffers or none.
bool CardServiceIconBuffers() {
  CardServiceIconFree();
  for (void*& b : g_iconBuffers) {
    b = MemTempAlloc(CARD_ICON_BUFFER_SIZE, 0, 0);
    if (!b) {
      CardServiceIconFree();
      return false;
    }
    std::memset(b, 0, CARD_ICON_BUFFER_SIZE);
  }
  return true;
}

void CardServiceIconFree() {
  for (void*& b : g_iconBuffers) {
    if (b) MemTempFree(b);
    // The cleared pointer makes a second call skip this buffer and tells later code that it is
    // gone.
    b = nullptr;
  }
}

void CardServiceIconForget() {
  for (void*& b : g_iconBuffers) b = nullptr;
}

int CardServiceChanged() { return McmChanged(kPort); }
int CardServicePresent() { return McmCardPresent(kPort); }
int CardServiceScanned() { return McmScanned(kPort); }
