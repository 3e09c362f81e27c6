/*
 * Keeps texture packs registered by set and converts their pictures into textures. LoadPack3 and
 * LoadPack11 check the block's form and hand LoadBlock the header words to read; it bounds each
 * offset and calls RegisterSet per row, which takes a run of entries, points them into the pack
 * and converts the pictures. A set's nonzero ownerTag is what makes it registered, and GetSet
 * hides the rest. Textures live in two file-level arrays apart from the IdTex object, so releasing
 * a set has to clear its entry bits and both arrays. Init must come first, as without its tables
 * no entries can be allocated.
 */
#include "prog/render/idtex/idtex.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "console/sys_assert.h"
#include "dwr/files/dwr_stream.h"
#include "dwr/render/dwr_image.h"
#include "dwr/render/dwr_texture.h"
#include "dwr/render/idtex/tex_convert.h"
#include "prog/runtime/memory/main_mem.h"

IdTex g_IdTex;

namespace {

std::unique_ptr<DwrTexture[]> g_textures[IDTEX_SETS];
std::unique_ptr<DwrTexture[]> g_alpha[IDTEX_SETS];
char g_error[256] = "";

void Refuse(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Keeps only the latest message, cut to the buffer's 255 characters, and prints it as a warning.
void Refuse(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(g_error, sizeof g_error, format, args);
  va_end(args);
  SysWarnPrint("%s\n", g_error);
}

DwrTexture* Slot(std::unique_ptr<DwrTexture[]>* arrays, uint32_t set, uint32_t index) {
  if (set >= IDTEX_SETS || index >= IDTEX_SET_PICTURES) return nullptr;
  if (!arrays[set]) arrays[set] = std::make_unique<DwrTexture[]>(IDTEX_SET_PICTURES);
  return &arrays[set][index];
}

// Offset is tested first so that length - offset cannot wrap. With length 100 and offset 96, a
// size of 4 fits and a size of 8 does not.
bool Fits(uint32_t length, uint64_t offset, uint64_t size) { return offset <= length && size <= length - offset; }

}  // namespace

DwrTexture* IdTexTextures(uint32_t set, uint32_t index) { return Slot(g_textures, set, index); }
DwrTexture* IdTexAlphaTextures(uint32_t set, uint32_t index) { return Slot(g_alpha, set, index); }

void IdTexReleaseAll() {
  // Only the contents are released. The arrays stay allocated, so DwrTexture pointers handed out
  // earlier remain valid.
  for (uint32_t s = 0; s < IDTEX_SETS; ++s)
    for (auto* arrays : {g_textures, g_alpha})
      if (arrays[s])
        for (uint32_t i = 0; i < IDTEX_SET_PICTURES; ++i) arrays[s][i].Release();
}

const char* IdTexLastError() { return g_error; }

bool IdTexLoadArgb(const char* path, uint32_t set, uint32_t index) {
  DwrTexture* texture = IdTexTextures(set, index);
  if (!texture) return false;
  texture->Release();
  DwrArgbImage image;
  return path && image.LoadFile(path) && texture->CopyFromImage(image);
}

// ---- The table ---------------------------------------------------------------------------------------

void IdTex::Init(const char* name, uint16_t capacity) {
  name_ = name;
  capacity_ = capacity;
  entries_ = static_cast<uint8_t**>(MemAlloc(uint32_t{capacity} * sizeof(uint8_t*), name, 0, 0, MEM_AREA_CURRENT, 16));
  // One bit per entry, with a spare byte to cover a remainder: capacity 10 takes 2 bytes, capacity
  // 512 takes 65.
  bits_ = static_cast<uint8_t*>(MemAlloc(capacity / 8u + 1u, name, 0, 0, MEM_AREA_CURRENT, 16));
  // The two tables are kept together or not at all. With capacity 0, EntryInUse and SetEntry
  // return before they touch the null bits_.
  if (!entries_ || !bits_) {
    if (entries_) MemFree(entries_);
    if (bits_) MemFree(bits_);
    entries_ = nullptr;
    bits_ = nullptr;
    capacity_ = 0;
  } else {
    std::memset(bits_, 0, capacity / 8u + 1u);
  }
  Reset();
}

void IdTex::Reset() {
  for (IdTexSet& s : sets_) s.ownerTag = 0;
  if (bits_) std::memset(bits_, 0, capacity_ / 8u + 1u);
  IdTexReleaseAll();
}

void IdTex::SetEntry(uint32_t n, bool used) {
  if (n >= capacity_) return;
  if (used)
    bits_[n / 8] = static_cast<uint8_t>(bits_[n / 8] | 1u << (n % 8));
  else
    bits_[n / 8] = static_cast<uint8_t>(bits_[n / 8] & ~(1u << (n % 8)));
}

uint8_t** IdTex::AllocEntries(uint32_t count) {
  if (!entries_) return nullptr;
  uint32_t n = 0, run = 0;
  while (run < count) {
    if (n + run >= capacity_) return nullptr;
    // An entry in use restarts the search one place further on, not behind the used entry. With
    // only entry 2 used and count 3, n moves through 0, 1 and 2 and the run found is 3 to 5. A
    // count of 0 returns the table's start and marks nothing.
    if (EntryInUse(n + run)) {
      ++n;
      run = 0;
    } else {
      ++run;
    }
  }
  for (uint32_t i = 0; i < count; ++i) SetEntry(n + i, true);
  return entries_ + n;
}

void IdTex::ReleaseSetTextures(uint32_t set) {
  for (auto* arrays : {g_textures, g_alpha})
    if (arrays[set])
      for (uint32_t i = 0; i < IDTEX_SET_PICTURES; ++i) arrays[set][i].Release();
}

bool IdTex::RegisterSet(uint8_t* pack, uint32_t length, void* aux, uint32_t set, uint32_t ownerTag,
                        uint32_t auxLength) {
  if (set >= IDTEX_SETS) return false;
  IdTexSet& s = sets_[set];
  // A taken set must be released before it can be registered again. This exit, the range check and
  // a full table leave IdTexLastError unchanged.
  if (s.ownerTag != 0) return false;
  if (!pack) {
    Refuse("texture set %u: no pack", set);
    return false;
  }
  if (PS2TEX::Assign(pack, length) != TEXPACK_ASSIGN_OK) {
    Refuse("texture set %u: %s", set, TexPackLastError());
    return false;
  }
  const TexPack checked{pack, length};
  const uint16_t count = static_cast<uint16_t>(TexturePackCount(checked));
  uint8_t** run = AllocEntries(count);
  if (!run) return false;
  s.count = count;
  s.firstEntry = run;
  // The tag must be nonzero, since 0 is the mark of a free set. It is stored only after the pack
  // check and the allocation have succeeded, so a refusal leaves the set free.
  s.ownerTag = ownerTag;
  s.pack = checked;
  s.aux = aux;
  s.auxLength = aux ? auxLength : 0;
  // The entries point into the pack's own memory, which is why the pack has to outlive the
  // registration.
  for (uint32_t i = 0; i < count; ++i) run[i] = TexturePackEntry(checked, i);
  // Pictures that cannot be converted stay without a texture; the set says so in one line.
  uint32_t failed = 0, first = 0;
  std::string why;
  // Pictures past the first 256 keep their table entry but get no texture.
  for (uint32_t i = 0; i < count && i < IDTEX_SET_PICTURES; ++i) {
    DwrImage image;
    const bool converted = TexConvertToImage(TexPackPictureView(checked, run[i]), &image) != 0;
    DwrTexture* texture = IdTexTextures(set, i);
    // The slot may still hold a picture, for instance from IdTexLoadArgb; releasing it first
    // leaves the texture empty if the conversion failed.
    texture->Release();
    if (converted) {
      texture->CopyFromImage(image);
    } else if (failed++ == 0) {
      first = i;
      why = TexConvertLastError();
    }
  }
  if (failed)
    Refuse("texture set %u: %u of its %u pictures could not be converted (picture %u: %s)", set, failed, count, first,
           why.c_str());
  return true;
}

bool IdTex::ReleaseTag(uint32_t ownerTag) {
  for (uint32_t set = 0; set < IDTEX_SETS; ++set) {
    IdTexSet& s = sets_[set];
    if (s.ownerTag != ownerTag) continue;
    // The entry numbers come from the pointer's distance to the table start: a run at entries_ +
    // 40 with count 3 frees bits 40, 41 and 42. The set's other fields keep their old values,
    // which GetSet hides once the tag is 0.
    if (s.firstEntry && entries_)
      for (uint32_t i = 0; i < s.count; ++i) SetEntry(static_cast<uint32_t>(s.firstEntry - entries_) + i, false);
    s.ownerTag = 0;
    ReleaseSetTextures(set);
  }
  return true;
}

void IdTex::ReleaseUnheld(uint32_t first, uint32_t count) {
  constexpr uint32_t kObjects = IDTEX_SETS * IDTEX_SET_PICTURES;
  if (first >= kObjects) return;
  // Compares with the room left instead of adding first, as first + count could wrap. With first
  // 65000 and count 1000 the room is 536, so the end is 65536.
  const uint32_t end = count > kObjects - first ? kObjects : first + count;
  for (uint32_t n = first; n < end; ++n) {
    // Number 600, for example, is set 2, picture 88.
    const uint32_t set = n / IDTEX_SET_PICTURES;
    if (sets_[set].ownerTag == 0 && g_textures[set]) g_textures[set][n % IDTEX_SET_PICTURES].Release();
  }
}

DwrTexture* IdTex::GetTexture(uint32_t set, uint32_t index) { return IdTexTextures(set, index); }

DwrTexture* IdTex::GetAlphaTexture(uint32_t set, uint32_t index) {
  // The index wraps at 256, so 300 means picture 44.
  DwrTexture* alpha = IdTexAlphaTextures(set, index % IDTEX_SET_PICTURES);
  // An alpha copy is made once and reused until it is released. When the set is not registered or
  // the conversion fails, the caller gets the texture object without a picture in it.
  if (!alpha || alpha->GetD3DTexture()) return alpha;
  const IdTexSet* s = GetSet(set);
  const uint32_t i = index % IDTEX_SET_PICTURES;
  if (!s || i >= s->count) return alpha;
  DwrImage image;
  if (!TexConvertToImage(TexPackPictureView(s->pack, s->firstEntry[i]), &image)) return alpha;
  // The top byte is copied into all four channels: 0x80FF2010 gives 0x80, and times 0x01010101
  // that is 0x80808080.
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x) image.SetPixel(x, y, (image.GetPixel(x, y) >> 24) * 0x01010101u);
  alpha->CopyFromImage(image);
  return alpha;
}

bool IdTex::GetEntry(uint32_t set, uint32_t index, uint8_t*** out) {
  const IdTexSet* s = GetSet(set);
  if (!s || index >= s->count) return false;
  *out = s->firstEntry + index;
  return true;
}

bool IdTex::GetAux(uint32_t set, void** out, uint32_t* length) {
  const IdTexSet* s = GetSet(set);
  if (!s) return false;
  *out = s->aux;
  if (length) *length = s->auxLength;
  return true;
}

const IdTexSet* IdTex::GetSet(uint32_t set) const {
  return set < IDTEX_SETS && sets_[set].ownerTag != 0 ? &sets_[set] : nullptr;
}

bool IdTex::GetPack(uint32_t set, TexPack* out) {
  const IdTexSet* s = GetSet(set);
  if (!s) return false;
  *out = s->pack;
  return true;
}

// The block: word 1 the offset of {u32 count; count rows of 8 bytes, set id first}; the words packWord
// and auxWord the offsets of tables {u32; u32 offset per row, relative to the table}. A pack runs to
// the block's end; PS2TEX::Assign checks what it holds.
bool IdTex::LoadBlock(const uint8_t* block, uint32_t length, uint32_t ownerTag, uint32_t packWord, uint32_t auxWord) {
  // The header must reach through auxWord, the higher of the two table words: 16 bytes for form 3
  // and 32 for form 11.
  if (!block || !Fits(length, 0, 4 * (uint64_t{auxWord} + 1))) {
    Refuse("texture-set block: %u bytes, shorter than its header", block ? length : 0);
    return false;
  }
  const uint32_t list = DwrLoadLE32(block + 4);
  if (!Fits(length, list, 4)) {
    Refuse("texture-set block: set list at offset %u leaves the block's %u bytes", list, length);
    return false;
  }
  const uint32_t count = DwrLoadLE32(block + list);
  const uint32_t packs = DwrLoadLE32(block + 4 * packWord), auxes = DwrLoadLE32(block + 4 * auxWord);
  // Sizes are computed in 64 bits, so a huge count from the block cannot wrap round and pass the
  // check.
  if (!Fits(length, uint64_t{list} + 4, uint64_t{count} * 8) || !Fits(length, packs, 4 * (uint64_t{count} + 1))) {
    Refuse("texture-set block: %u sets leave the block's %u bytes", count, length);
    return false;
  }
  // The aux table is optional: an offset of 0 or a table that does not fit just means no aux data,
  // whereas a bad pack table refuses the block.
  const bool withAux = auxes != 0 && Fits(length, auxes, 4 * (uint64_t{count} + 1));
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t set = block[list + 4 + 8 * i];
    // Row i's offset sits behind the table's leading word and counts from the table's start: with
    // packs at 64, row 0 is read at 68, and a value of 32 there puts the pack at 96.
    const uint64_t at = uint64_t{packs} + DwrLoadLE32(block + packs + 4 * (i + 1));
    if (at >= length) {
      Refuse("texture-set block: set %u's pack at offset %llu leaves the block's %u bytes", set,
             static_cast<unsigned long long>(at), length);
      // One bad row costs only its own set; the remaining rows are still loaded.
      continue;
    }
    void* aux = nullptr;
    uint32_t auxLength = 0;
    if (withAux) {
      const uint64_t auxAt = uint64_t{auxes} + DwrLoadLE32(block + auxes + 4 * (i + 1));
      if (auxAt < length) {
        aux = const_cast<uint8_t*>(block + auxAt);
        auxLength = static_cast<uint32_t>(length - auxAt);
      }
    }
    // The result is not passed on, so true from LoadBlock means the block's tables were readable,
    // not that each set was registered.
    RegisterSet(const_cast<uint8_t*>(block + at), static_cast<uint32_t>(length - at), aux, set, ownerTag, auxLength);
  }
  return true;
}

bool IdTex::LoadPack3(const uint8_t* block, uint32_t length, uint32_t ownerTag) {
  // The length is tested before the form word is read. A block of another form returns false
  // without a new error message.
  if (!block || length < 4 || DwrLoadLE32(block) != IDTEX_BLOCK_SETS3) return false;
  return LoadBlock(block, length, ownerTag, 2, 3);
}

bool IdTex::LoadPack11(const uint8_t* block, uint32_t length, uint32_t ownerTag) {
  if (!block || length < 4 || DwrLoadLE32(block) != IDTEX_BLOCK_SETS11) return false;
  return LoadBlock(block, length, ownerTag, 6, 7);
}
