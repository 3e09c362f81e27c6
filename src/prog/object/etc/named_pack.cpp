/*
 * Finds an entry by name in a package, or checks a whole package, with one bounds-checked walk for
 * both. The walk tests an entry completely before it hands it to the caller's visitor, which can
 * end the walk early.
 */
#include "prog/object/etc/named_pack.h"

#include <cstdio>
#include <cstring>

#include "dwr/files/dwr_stream.h"

namespace {

// Walks the entries; visit(index, entry offset, size) answers true to stop. False (with the fault
// written) at the first entry that is out of bounds.
template <typename Visit>
bool Walk(const uint8_t* package, uint32_t length, char* fault, uint32_t faultSize, Visit visit) {
  // Writes the line only if there is room for one, and returns false so that a check can fail in
  // one statement.
  auto fail = [&](const auto&... args) {
    if (fault && faultSize) std::snprintf(fault, faultSize, args...);
    return false;
  };
  if (!package || length < NAMED_PACK_HEADER) return fail("its 32-byte header needs 32 bytes, the package has %u", length);
  const uint32_t count = DwrLoadLE32(package);
  uint32_t at = NAMED_PACK_HEADER;
  for (uint32_t i = 0; i < count; ++i) {
    // The subtraction cannot wrap: at starts within the length and grows only by sizes that passed
    // the check below.
    if (length - at < NAMED_PACK_ENTRY_HEADER)
      return fail("entry %u at offset %u: its 64-byte header passes the package's %u bytes", i, at, length);
    const uint32_t size = DwrLoadLE32(package + at);
    // Also refuses size 0, with which the walk would stay on the same entry.
    if (size < NAMED_PACK_ENTRY_HEADER) return fail("entry %u at offset %u: size %u is below 64", i, at, size);
    if (size > length - at) return fail("entry %u at offset %u: size %u passes the package's %u bytes", i, at, size, length);
    // Lets visitors use strcmp on the name without running out of the entry.
    if (!std::memchr(package + at + NAMED_PACK_NAME, 0, NAMED_PACK_NAME_MAX))
      return fail("entry %u at offset %u: its name has no NUL within 32 bytes", i, at);
    if (visit(at, size)) return true;
    at += size;
  }
  return true;
}

}  // namespace

uint8_t* PackFindEntry(const uint8_t* package, uint32_t packageLength, const char* name, uint32_t* length) {
  if (length) *length = 0;
  if (!name) return nullptr;
  uint8_t* found = nullptr;
  // The walk's result is ignored: a fault after the match does no harm, and one before it leaves
  // found null. Of two equal names the first wins.
  Walk(package, packageLength, nullptr, 0, [&](uint32_t at, uint32_t size) {
    if (std::strcmp(reinterpret_cast<const char*>(package + at + NAMED_PACK_NAME), name) != 0) return false;
    // The package lives in the room buffer, which its readers bind in place.
    found = const_cast<uint8_t*>(package) + at + NAMED_PACK_ENTRY_HEADER;
    // An entry of size 96 has 96 - 64 = 32 bytes of data.
    if (length) *length = size - NAMED_PACK_ENTRY_HEADER;
    return true;
  });
  return found;
}

bool NamedPackCheck(const uint8_t* package, uint32_t packageLength, char* fault, uint32_t faultSize) {
  return Walk(package, packageLength, fault, faultSize, [](uint32_t, uint32_t) { return false; });
}
