// File-system operations on UTF-8 game paths: existence and kind, attributes and times, copy, move and
// delete, directory chains, whole trees and listings. Operations that take two paths take the
// destination first. Every path reaches the host through DwrHostPath.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dwr/files/dwr_wide.h"

struct DwrFileEntry {
  std::string path;  // the bare name, or the path below the listed directory
  uint32_t attributes = 0;
  uint64_t size = 0;
  DwrFileTime lastWriteTime = 0;
  DwrFileTime creationTime = 0;
};

// A trailing separator searches the directory's contents, so an existing directory (even an empty
// one, through its "." entry) is found that way.
bool DwrFileExists(const std::string& path);
bool DwrEntryExists(const std::string& path);
bool DwrIsDirectory(const std::string& path);
bool DwrHasSubdirectories(const std::string& directory);
uint32_t DwrGetAttributes(const std::string& path);
bool DwrSetAttributes(const std::string& path, uint32_t attributes);
// Either out argument may be null.
bool DwrGetFileTimes(const std::string& path, DwrFileTime* creation, DwrFileTime* lastWrite);
// A null time is left as it is; the creation time cannot be changed on this host and is ignored.
bool DwrSetFileTimes(const std::string& path, const DwrFileTime* creation, const DwrFileTime* lastWrite);
// Replaces an existing destination.
bool DwrCopyFile(const std::string& destination, const std::string& source);
bool DwrMoveFile(const std::string& destination, const std::string& source);
// Read-only files go too.
bool DwrDeleteFile(const std::string& path);
bool DwrCreateDirectories(const std::string& path);
// Deletes the directory and everything below it. A symbolic link is deleted itself and never entered,
// whether it is the directory given or an entry below it. True once the directory could be listed,
// whatever the single deletions reported.
bool DwrDeleteTree(const std::string& directory);

// Listings append to `out` in search order and return how many they appended; a directory comes
// before its contents. Temporary files are left out. Links to directories are listed, not entered.
uint32_t DwrListTree(const std::string& directory, const std::string& prefix, std::vector<DwrFileEntry>& out);
uint32_t DwrListTree(const std::string& directory, std::vector<DwrFileEntry>& out);
// The entries matching a pattern (bare names), each matched directory followed by its whole tree.
uint32_t DwrListMatching(const std::string& pattern, std::vector<DwrFileEntry>& out);
// The files matching the pattern in one directory, by bare name.
uint32_t DwrListFiles(const std::string& pattern, const std::string& directory, std::vector<DwrFileEntry>& out);
// Files and/or directories whose attributes are 0 or share a bit with `mask`; with `recurse`, the
// matching directories are entered with their relative path as the prefix.
uint32_t DwrFindEntries(std::vector<DwrFileEntry>& out, const std::string& prefix, const std::string& directory,
                        const std::string& pattern, bool files, bool directories, uint32_t mask, bool recurse);

// The same search as DwrFileExists, without making the path absolute first (DwrHostPath still
// resolves a relative path against the base directory).
bool DwrPathExists(const std::string& path);
// DwrFindEntries with names only.
uint32_t DwrFindFiles(std::vector<std::string>& list, const std::string& base, const std::string& directory,
                      const std::string& pattern, bool files, bool directories, uint32_t mask, bool recurse);

// Reads a whole regular file; false when it is missing or cannot be read whole.
bool DwrReadWholeFile(const std::string& path, std::string& out);
