// Creation of wrapped "GCA3" archives.
#include <algorithm>
#include <cstring>

#include "kbn/kbn_endian.h"
#include "kbn/kbn_gca_archive.h"
#include "kbn/kbn_path.h"

namespace {

// Unsigned byte order, a prefix before the longer text.
int CompareBytes(const char* a, size_t an, const char* b, size_t bn) {
  // Comparing the common prefix first makes length a tie-break: "txt" against "txt2" matches for
  // three bytes, then 3 < 4 gives -1.
  const size_t n = std::min(an, bn);
  const int c = n == 0 ? 0 : std::memcmp(a, b, n);
  if (c != 0) return c;
  return an < bn ? -1 : (an > bn ? 1 : 0);
}

// The pieces of a record name that the sort order looks at. hasExtension is kept apart from
// extension because "a." has an extension that is merely empty, and it sorts after plain "a".
struct NameParts {
  int folderLength;  // -1 without a folder part
  std::string fileName;
  bool hasExtension;
  std::string extension;
};

// The dot is searched for in the file name alone, so "v1.2\readme" has no extension. A leading dot
// counts: ".profile" gives the extension "profile".
NameParts Split(const std::string& name) {
  NameParts p;
  const int sep = KbnStrFindLast(name, '\\');
  p.folderLength = sep;
  p.fileName = sep < 0 ? name : name.substr(static_cast<size_t>(sep) + 1);
  const int dot = KbnStrFindLast(p.fileName, '.');
  p.hasExtension = dot >= 0;
  if (p.hasExtension) p.extension = p.fileName.substr(static_cast<size_t>(dot) + 1);
  return p;
}

// The part of a source path before its file name, with its separator: the base that record names are
// relative to.
std::string SourceBase(const std::string& source) {
  // Whichever of backslash and colon comes last ends the base: "C:\data\*.txt" gives "C:\data\"
  // and "C:x" gives "C:". The separator stays on, so WriteArchive can append a record name
  // directly.
  const int sep = KbnStrFindLast(source, '\\');
  const int colon = KbnStrFindLast(source, ':');
  if (sep >= 0 && sep > colon) return source.substr(0, static_cast<size_t>(sep) + 1);
  if (colon >= 0 && colon > sep) return source.substr(0, static_cast<size_t>(colon) + 1);
  return std::string();
}

// Differs from SourceBase in dropping the trailing backslash, "C:\data\*.txt" giving "C:\data", as
// KbnListFiles passes the result to KbnPathJoin. A colon is kept.
std::string SourceParent(const std::string& source) {
  const int sep = KbnStrFindLast(source, '\\');
  const int colon = KbnStrFindLast(source, ':');
  if (sep >= 0 && sep > colon) return source.substr(0, static_cast<size_t>(sep));
  if (colon >= 0 && colon > sep) return source.substr(0, static_cast<size_t>(colon) + 1);
  return std::string();
}

// Folders get size 0 whatever the find data says, which keeps them out of the progress total that
// WriteArchive sums.
KbnFileListEntry Record(const std::string& name, const KbnFindData& d) {
  KbnFileListEntry e;
  e.name = name;
  e.attributes = d.attributes;
  e.size = (d.attributes & KBN_ATTR_DIRECTORY) ? 0 : d.size;
  e.lastWriteTime = d.lastWriteTime;
  return e;
}

// Sorts the half-open range [lo, hi) of a, which holds positions in list, so the records
// themselves never move. tmp is shared by the whole recursion and must be as long as a. Ranges of
// zero or one element return at once, which also covers an empty list.
void MergeSort(const std::vector<KbnFileListEntry>& list, std::vector<int>& a, std::vector<int>& tmp, size_t lo,
               size_t hi) {
  if (hi - lo < 2) return;
  const size_t mid = lo + (hi - lo) / 2;
  MergeSort(list, a, tmp, lo, mid);
  MergeSort(list, a, tmp, mid, hi);
  size_t i = lo, j = mid, k = lo;
  while (i < mid && j < hi) {
    // Take from the right only when it is strictly before: ties keep the scan order.
    if (KbnFileListSorter::Compare(list[static_cast<size_t>(a[j])].name, list[static_cast<size_t>(a[i])].name) < 0) {
      tmp[k++] = a[j++];
    } else {
      tmp[k++] = a[i++];
    }
  }
  while (i < mid) tmp[k++] = a[i++];
  while (j < hi) tmp[k++] = a[j++];
  for (size_t x = lo; x < hi; ++x) a[x] = tmp[x];
}

}  // namespace

// Orders by extension, then file name, then folder; names without an extension come first. So
// "readme" precedes "z.c", "z.c" precedes "a.h", and "b\a.txt" precedes "a\b.txt". Grouping by
// extension also fixes the order in which files enter the solid buffer.
int KbnFileListSorter::Compare(const std::string& a, const std::string& b) {
  const NameParts pa = Split(a), pb = Split(b);
  if (pa.hasExtension != pb.hasExtension) return pa.hasExtension ? 1 : -1;
  if (pa.hasExtension) {
    const int c = CompareBytes(pa.extension.data(), pa.extension.size(), pb.extension.data(), pb.extension.size());
    if (c != 0) return c;
  }
  int c = CompareBytes(pa.fileName.data(), pa.fileName.size(), pb.fileName.data(), pb.fileName.size());
  if (c != 0) return c;
  // Only the folder text both names have is compared, then the shorter folder wins. A name without
  // a folder has length -1, so the memcmp is skipped and "a.txt" comes before "d\a.txt".
  const int shorter = std::min(pa.folderLength, pb.folderLength);
  if (shorter > 0) {
    c = std::memcmp(a.data(), b.data(), static_cast<size_t>(shorter));
    if (c != 0) return c;
  }
  return pa.folderLength < pb.folderLength ? -1 : (pa.folderLength > pb.folderLength ? 1 : 0);
}

bool KbnFileListSorter::Before(const std::string& a, const std::string& b) { return Compare(a, b) < 0; }

// Fills order with list positions in sorted sequence and leaves list untouched; any earlier
// content of order is overwritten.
void KbnFileListSorter::Sort(const std::vector<KbnFileListEntry>& list, std::vector<int>* order) {
  order->resize(list.size());
  for (size_t i = 0; i < list.size(); ++i) (*order)[i] = static_cast<int>(i);
  std::vector<int> tmp(list.size());
  MergeSort(list, *order, tmp, 0, list.size());
}

// Appends what lies below folder and returns how many records were added, nested ones included.
// folder is the path used to search, while prefix is the same place as seen from the source and
// becomes part of the record names. A failed search counts as 0 records, not as an error.
int KbnScanFolder(const std::string& folder, const std::string& prefix, std::vector<KbnFileListEntry>* list) {
  std::vector<KbnFindData> members;
  if (!KbnFindFiles(KbnPathJoin(folder, "*.*"), &members)) return 0;
  int added = 0;
  for (const KbnFindData& m : members) {
    if (m.name == "." || m.name == "..") continue;
    const std::string relative = prefix.empty() ? m.name : prefix + "\\" + m.name;
    if (m.attributes & KBN_ATTR_DIRECTORY) {
      // The folder gets its own record even when nothing is in it, so empty folders reach the
      // archive directory.
      list->push_back(Record(relative, m));
      ++added;
      // A linked folder is recorded but not entered, since a link pointing back to a parent would
      // make the recursion endless.
      if (!m.link) added += KbnScanFolder(folder + "\\" + m.name, relative, list);
    } else if (!(m.attributes & KBN_ATTR_TEMPORARY)) {
      list->push_back(Record(relative, m));
      ++added;
    }
  }
  return added;
}

// Besides counting, this appends the records to list; the empty prefix makes their names relative
// to folder.
int KbnCountFolder(const std::string& folder, std::vector<KbnFileListEntry>* list) {
  return KbnScanFolder(folder, std::string(), list);
}

// Expands one source, which may match several files or folders. Names start at the matched item,
// so a source "C:\data\sub" yields "sub" and "sub\x.txt", which SourceBase turns back into full
// paths. Temporary files are left out, as in KbnScanFolder.
int KbnListFiles(const std::string& source, std::vector<KbnFileListEntry>* list) {
  std::vector<KbnFindData> matches;
  if (!KbnFindFiles(source, &matches)) return 0;
  const std::string parent = SourceParent(source);
  int added = 0;
  for (const KbnFindData& m : matches) {
    if (m.attributes & KBN_ATTR_DIRECTORY) {
      if (m.name == "." || m.name == "..") continue;
      list->push_back(Record(m.name, m));
      ++added;
      if (!m.link) added += KbnScanFolder(KbnPathJoin(parent, m.name), m.name, list);
    } else if (!(m.attributes & KBN_ATTR_TEMPORARY)) {
      list->push_back(Record(m.name, m));
      ++added;
    }
  }
  return added;
}

// ---- the archive object's creation ----

bool KbnGCAArchive::CreateArchive() {
  lastError_.clear();
  if (!codecReady_) return Fail("the codec is not set up");
  KbnFileStream stream;
  if (!stream.Open(archivePath_, KbnFileStream::kCreate)) return Fail("cannot create the archive");
  bool ok = false;
  try {
    ok = WriteArchive(stream);
  } catch (const KbnException& e) {
    // The exception can arrive in the middle of enciphered data, so the flag is cleared before
    // anything else uses the object.
    cipherActive_ = false;
    if (e.GetCode() == KbnException::kWriteShort) {
      Report(KBN_REPORT_CREATE_WRITE_SHORT, std::string());
      Fail("a write to the archive fell short");
    } else {
      Report(KBN_REPORT_CREATE_READ_SHORT, std::string());
      Fail("a read from a source file fell short");
    }
    ok = false;
  }
  cipherActive_ = false;
  stream.Close();
  return ok;
}

// Encrypts in place, so the caller's buffer holds cipher text afterwards. Checksums must therefore
// be taken before this call, as StoreFile does. A short write throws and is turned into a report
// by CreateArchive.
void KbnGCAArchive::WriteArchiveBytes(KbnFileStream& stream, uint8_t* data, uint32_t n) {
  if (n == 0) return;
  if (cipherActive_) cipher_.Encrypt(data, n);
  if (stream.Write(data, n) != n) throw KbnException(KbnException::kWriteShort);
}

// Codes the gathered bytes as one block and empties the buffer. An empty buffer writes nothing, so
// the closing call in WriteArchive is harmless when the data ended exactly on a piece boundary.
void KbnGCAArchive::FlushSolid(KbnFileStream& stream, std::vector<uint8_t>* solidBuffer, uint32_t* solidFill) {
  if (*solidFill == 0) return;
  const uint32_t coded = codec_.CompressBlock(work2_.Get(), solidBuffer->data(), *solidFill);
  WriteArchiveBytes(stream, work2_.Get(), coded);
  *solidFill = 0;
}

// Stores one source file; false when the report answer ends the creation.
bool KbnGCAArchive::StoreFile(KbnFileStream& stream, const std::string& path, const std::string& name,
                              GcaEntry* entry, std::vector<uint8_t>* solidBuffer, uint32_t* solidFill) {
  Report(KBN_REPORT_STORING, name);
  // The checksum restarts for each file, in solid mode too, where several files may share one
  // coded block.
  runningCrc_ = 0;
  entry->size = 0;
  entry->storedSize = 0;
  KbnFileStream file;
  if (!file.OpenRead(path)) {
    // A zero answer means carry on: the file keeps its directory slot with size 0 and no data, so
    // entries and names stay in step.
    if (Report(KBN_REPORT_SOURCE_OPEN, path) != 0) return Fail("cannot open " + path);
    entry->crc = 0;
    return true;
  }
  const uint64_t size = file.GetSize();
  entry->size = size;
  if (!solid_) {
    // The key text includes the stored name, given-name prefix and all, so the same name is needed
    // to derive the key again. Solid data instead runs on under the key set once in WriteArchive.
    if (encipherData_) cipher_.SetKeyText(ArchiveKey() + name);
    uint64_t left = size;
    uint64_t stored = 0;
    while (left > 0) {
      const uint32_t k = static_cast<uint32_t>(std::min<uint64_t>(left, kGcaPieceSize));
      // Exactly the size read at opening is consumed; a file that has shrunk since then ends the
      // creation through the exception.
      if (file.Read(work1_.Get(), k) != k) throw KbnException(KbnException::kReadShort);
      if (crc_) runningCrc_ = crc32_.Update(work1_.Get(), k, runningCrc_);
      if (compressData_) {
        const uint32_t coded = codec_.CompressBlock(work2_.Get(), work1_.Get(), k);
        WriteArchiveBytes(stream, work2_.Get(), coded);
        stored += coded;
      } else {
        WriteArchiveBytes(stream, work1_.Get(), k);
        stored += k;
      }
      left -= k;
      Progress(k);
    }
    entry->storedSize = stored;
  } else {
    uint64_t left = size;
    while (left > 0) {
      // Room is never 0 here because a full buffer is flushed at once. With 1,000,000 bytes
      // already held, a 100,000-byte file adds 48,576, triggers a flush, and leaves 51,424 in the
      // buffer.
      const uint32_t room = kGcaPieceSize - *solidFill;
      const uint32_t k = static_cast<uint32_t>(std::min<uint64_t>(left, room));
      uint8_t* at = solidBuffer->data() + *solidFill;
      if (file.Read(at, k) != k) throw KbnException(KbnException::kReadShort);
      if (crc_) runningCrc_ = crc32_.Update(at, k, runningCrc_);
      *solidFill += k;
      left -= k;
      if (*solidFill == kGcaPieceSize) {
        FlushSolid(stream, solidBuffer, solidFill);
        Progress(kGcaPieceSize);
      }
    }
  }
  // Solid entries keep storedSize 0, since a coded block may hold parts of several files and has
  // no single owner.
  entry->crc = crc_ ? runningCrc_ : 0;
  file.Close();
  return true;
}

// Writes wrapper, file data, header and directory block in that order. The directory comes last
// because checksums and stored sizes are known only once the data has been written.
bool KbnGCAArchive::WriteArchive(KbnFileStream& stream) {
  // Every source's records in list order, sources one after another.
  std::vector<std::string> sources;
  for (const std::string& s : sources_) sources.push_back(KbnPathMakeAbsolute(s));
  std::vector<KbnFileListEntry> combined;
  std::vector<size_t> perSource;
  for (const std::string& source : sources) {
    std::vector<KbnFileListEntry> list;
    KbnListFiles(source, &list);
    std::vector<int> order;
    KbnFileListSorter::Sort(list, &order);
    for (int i : order) combined.push_back(list[static_cast<size_t>(i)]);
    perSource.push_back(list.size());
  }
  const size_t n = combined.size();
  if (n == 0) return Fail("the sources hold no files");
  // Given names pair with sources by index, so they are ignored altogether unless both lists have
  // the same length.
  useGivenNames_ = !givenNames_.empty() && givenNames_.size() == sources_.size();

  std::vector<GcaEntry> directory(n);
  std::vector<std::string> entryNames(n);
  progressTotal_ = 0;
  for (const KbnFileListEntry& e : combined) progressTotal_ += e.size;
  progressDone_ = 0;

  const uint64_t wrapperPos = stream.Tell();
  uint8_t wrapper[16];
  // The inner offset is not known yet; this first copy reserves the 16 bytes and is overwritten
  // after the data.
  GcaWrapperHeader w{{'G', 'C', 'A', 'X'}, 0, 0};
  GcaStoreWrapper(wrapper, w);
  cipherActive_ = false;
  WriteArchiveBytes(stream, wrapper, 16);

  cipherActive_ = encipherData_;
  if (cipherActive_) cipher_.SetKeyText(ArchiveKey());
  std::vector<uint8_t> solidBuffer(solid_ ? kGcaPieceSize : 0);
  uint32_t solidFill = 0;

  size_t k = 0;
  for (size_t i = 0; i < sources.size(); ++i) {
    const std::string base = SourceBase(sources[i]);
    for (size_t j = 0; j < perSource[i]; ++j, ++k) {
      const KbnFileListEntry& record = combined[k];
      std::string name = record.name;
      if (useGivenNames_ && !givenNames_[i].empty()) name = KbnPathJoin(givenNames_[i], record.name);
      // The directory stores a name's length in 16 bits, so a longer name could not be
      // represented.
      if (name.size() > 0xFFFF) return Fail("the name " + name.substr(0, 64) + "... is longer than 65535 bytes");
      entryNames[k] = name;
      GcaEntry& entry = directory[k];
      entry = GcaEntry{0, record.attributes, record.lastWriteTime, 0, 0};
      if (record.attributes & KBN_ATTR_DIRECTORY) continue;
      if (!StoreFile(stream, base + record.name, name, &entry, &solidBuffer, &solidFill)) return false;
      entry.attributes = record.attributes;
      entry.time = record.lastWriteTime;
    }
  }
  if (solid_) {
    // FlushSolid sets solidFill to 0, so the count for the progress call has to be saved first.
    const uint32_t last = solidFill;
    FlushSolid(stream, &solidBuffer, &solidFill);
    if (last != 0) Progress(last);
  }
  // The wrapper is about to be rewritten and must stay plain, as must the writes that follow
  // unless enciphered explicitly.
  cipherActive_ = false;

  const uint64_t end = stream.Tell();
  // With the wrapper at 0 and 100 bytes of stored data, end is 116 and so is the offset, which is
  // where the "GCA3" header goes.
  w.innerOffset = end - wrapperPos;
  GcaStoreWrapper(wrapper, w);
  if (!stream.Seek(wrapperPos)) throw KbnException(KbnException::kWriteShort);
  WriteArchiveBytes(stream, wrapper, 16);
  if (!stream.Seek(end)) throw KbnException(KbnException::kWriteShort);

  std::vector<uint8_t> dirBytes(32 * n);
  for (size_t i = 0; i < n; ++i) GcaStoreEntry(&dirBytes[32 * i], directory[i]);
  std::vector<uint8_t> nameBytes;
  for (const std::string& name : entryNames) {
    uint8_t len[2];
    // Names follow the entries in the same order, each a 16-bit byte length and the bytes with no
    // terminator: "ab" becomes 02 00 61 62.
    KbnStoreU16(len, static_cast<uint16_t>(name.size()));
    nameBytes.insert(nameBytes.end(), len, len + 2);
    nameBytes.insert(nameBytes.end(), name.begin(), name.end());
  }
  const uint64_t plainLength = dirBytes.size() + nameBytes.size();

  std::vector<uint8_t> block;
  bool compressed = false;
  if (compressDirectory_) {
    KbnMemoryStream coded;
    if (!coded.OpenOwned(kGcaPieceSize)) return Fail("no memory for the directory");
    // Holds the place of the uncompressed length, filled in once the compressed form is chosen.
    uint8_t reserved[8] = {};
    coded.Write(reserved, 8);
    uint64_t codedLength = 0;
    bool fits = true;
    // Entries and names are coded separately, so no block spans both. 40,000 entries make
    // 1,280,000 bytes, coded as pieces of 1,048,576 and 231,424.
    for (const std::vector<uint8_t>* part : {&dirBytes, &nameBytes}) {
      for (size_t at = 0; at < part->size() && fits; at += kGcaPieceSize) {
        const uint32_t len = static_cast<uint32_t>(std::min<size_t>(kGcaPieceSize, part->size() - at));
        const uint32_t m = codec_.CompressBlock(work2_.Get(), part->data() + at, len);
        if (coded.Write(work2_.Get(), m) != m) fits = false;
        codedLength += m;
      }
    }
    // Compression must pay for its 8-byte length prefix. One entry named "a.txt" takes 39 bytes
    // plain, so 30 coded bytes are accepted (38 < 39) and 31 are not.
    if (fits && codedLength + 8 <= 0xFFFFFFFFu && plainLength > codedLength + 8) {
      block.assign(coded.GetData(), coded.GetData() + coded.GetSize());
      KbnStoreU64(block.data(), plainLength);
      compressed = true;
    } else {
      compressDirectory_ = false;
    }
  }
  if (!compressed) {
    block = dirBytes;
    block.insert(block.end(), nameBytes.begin(), nameBytes.end());
  }
  if (block.size() + 32 > 0xFFFFFFFFu) return Fail("the directory is larger than 4 GiB");

  uint8_t header[32];
  GcaHeader h{{'G', 'C', 'A', '3'}, 0, block.size() + 32, 0, 0, n};
  if (compressed) h.flags |= GCA_DIR_COMPRESSED;
  if (encipherDirectory_) h.flags |= GCA_DIR_ENCIPHERED;
  if (compressData_) h.flags |= GCA_DATA_COMPRESSED;
  if (encipherData_) h.flags |= GCA_DATA_ENCIPHERED;
  if (solid_) h.flags |= GCA_SOLID;
  GcaStoreHeader(header, h);
  // The checksum covers the header with its crc field still 0, then the unenciphered block. A
  // reader has to decipher first and zero that field before comparing.
  uint32_t crc = crc32_.Update(header, 32, 0);
  crc = crc32_.Update(block.data(), block.size(), crc);
  KbnStoreU32(header + 20, crc);
  if (encipherDirectory_) {
    // Only the second half of the header is enciphered, leaving magic, flags and total readable
    // without a key. Header half and block follow one key setup, so their order matters.
    cipher_.SetKeyText(DirectoryKey());
    cipher_.Encrypt(header + 16, 16);
    cipher_.Encrypt(block.data(), block.size());
  }
  if (stream.Write(header, 32) != 32) throw KbnException(KbnException::kWriteShort);
  for (size_t at = 0; at < block.size(); at += kGcaPieceSize) {
    const uint32_t len = static_cast<uint32_t>(std::min<size_t>(kGcaPieceSize, block.size() - at));
    if (stream.Write(block.data() + at, len) != len) throw KbnException(KbnException::kWriteShort);
  }
  return true;
}
