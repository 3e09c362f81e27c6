// The texture-id table: console texture packs registered under a set id (0 to 255) whose pictures
// become PC textures addressed by (set, index), and, on demand, alpha-as-grey copies of them. Sets are
// registered with an owner tag and freed in groups by that tag.
//
// Packs come with their length: registration checks the pack once (PS2TEX::Assign) and every picture
// again against the pack's end; a refused pack registers nothing and IdTexLastError names the set and
// the fault. A picture that cannot be converted leaves its texture empty. The pack memory stays the
// caller's and must outlive the registration.
#pragma once

#include <cstdint>

#include "prog/runtime/draw/ps2_dealtim2.h"

class DwrTexture;
struct TexPictureView;

// The console picture at a header of a checked pack, with its data bounded by the pack's end.

enum : uint32_t { IDTEX_SETS = 256, IDTEX_SET_PICTURES = 256, IDTEX_CAPACITY = 512 };
// The first word of the two texture-set block forms.
enum : uint32_t { IDTEX_BLOCK_SETS3 = 3, IDTEX_BLOCK_SETS11 = 11 };

struct IdTexSet {
  uint8_t** firstEntry = nullptr;  // the set's run in the picture table
  uint16_t count = 0;
  TexPack pack{nullptr, 0};
  void* aux = nullptr;      // the set's animation record
  uint32_t auxLength = 0;   // its bytes to the end of the block that holds it
  uint32_t ownerTag = 0;    // nonzero while registered
};

class IdTex {
 public:
  // The picture table and its bits from the current memory area; capacity 0 when either fails.
  void Init(const char* name, uint16_t capacity);
  // Every set unregistered, every entry free, every texture released.
  void Reset();
  // False when the set is taken, the pack is refused or the table has no run for it.
  bool RegisterSet(uint8_t* pack, uint32_t length, void* aux, uint32_t set, uint32_t ownerTag,
                   uint32_t auxLength = 0);
  bool ReleaseTag(uint32_t ownerTag);
  // Releases the pictures' textures numbered first to first + count - 1 (set x 256 + index) that no
  // registered set holds; a range past the table is cut at its end.
  void ReleaseUnheld(uint32_t first, uint32_t count);
  // First fit: the first run of count free entries, marked in use; null when there is none.
  uint8_t** AllocEntries(uint32_t count);

  DwrTexture* GetTexture(uint32_t set, uint32_t index);
  DwrTexture* GetAlphaTexture(uint32_t set, uint32_t index);
  // The picture's entry; false for a set not in use or a picture past its count.
  bool GetEntry(uint32_t set, uint32_t index, uint8_t*** out);
  // The set's animation record and its length (0 when it has none).
  bool GetAux(uint32_t set, void** out, uint32_t* length = nullptr);
  const IdTexSet* GetSet(uint32_t set) const;
  bool GetPack(uint32_t set, TexPack* out);
  // A texture-set block of the form 3 (first word); false for another form or a refused block.
  bool LoadPack3(const uint8_t* block, uint32_t length, uint32_t ownerTag);
  // The form 11 (IdTexLoadPack's).
  bool LoadPack11(const uint8_t* block, uint32_t length, uint32_t ownerTag);

  uint16_t Capacity() const { return capacity_; }
  bool EntryInUse(uint32_t n) const { return n < capacity_ && (bits_[n / 8] >> (n % 8) & 1); }
  uint8_t** Entries() const { return entries_; }
  const char* Name() const { return name_; }

 private:
  void SetEntry(uint32_t n, bool used);
  void ReleaseSetTextures(uint32_t set);
  bool LoadBlock(const uint8_t* block, uint32_t length, uint32_t ownerTag, uint32_t packWord, uint32_t auxWord);

  IdTexSet sets_[IDTEX_SETS];
  uint8_t** entries_ = nullptr;
  uint8_t* bits_ = nullptr;
  const char* name_ = nullptr;
  uint16_t capacity_ = 0;
};

extern IdTex g_IdTex;

// The converted pictures and their alpha copies by (set, index); null past 255. The objects exist
// for the whole run (made at first use) and may hold no texture.
DwrTexture* IdTexTextures(uint32_t set, uint32_t index);
DwrTexture* IdTexAlphaTextures(uint32_t set, uint32_t index);
// Releases every texture of both arrays.
void IdTexReleaseAll();
// Fills texture (set, index) from an ".argb" file; false, the texture empty, when it does not load.
bool IdTexLoadArgb(const char* path, uint32_t set, uint32_t index);

const char* IdTexLastError();
