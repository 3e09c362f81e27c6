// Keeps the global work records as they were: SystemWork, OptionWork and the snapshot pointer are
// copied when the guard is made and written back when it goes, so a test may change them freely. As a
// fixture member it is made before SetUp and goes after TearDown.
#pragma once

#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/snapshot.h"

struct WorkRecordsKept {
  WorkRecordsKept() : system(*g_SystemWork), options(*g_OptionWork), snapshot(g_GameSnapshot) {}
  ~WorkRecordsKept() {
    *g_SystemWork = system;
    *g_OptionWork = options;
    g_GameSnapshot = snapshot;
  }
  WorkRecordsKept(const WorkRecordsKept&) = delete;
  WorkRecordsKept& operator=(const WorkRecordsKept&) = delete;

  SystemWork system;
  OptionWork options;
  GameSnapshot* snapshot;
};
