// A GCA archive built for a test from a folder of files on disk.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kbn/kbn_gca_archive.h"

// An archive at the host path holding the tree below the source folder (its name leads every entry).
inline void DwrTestArchive(const std::string& archive, const std::string& source, bool compress = true) {
  KbnGCAArchive a;
  ASSERT_TRUE(a.InitCodec());
  a.SetArchivePath(archive);
  a.SetSources({source});
  a.SetCompressData(compress);
  ASSERT_TRUE(a.CreateArchive());
}
