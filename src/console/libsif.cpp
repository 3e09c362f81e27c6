/*
 * Stands in for the console's calls to its second processor: no module is loaded and no queue,
 * client or address is kept. SysChannelPrint has an empty body, so the traces leave no output, and
 * the one flag held here serves sceSifUnsupported.
 */
#include "libsif.h"

#include "sys_assert.h"

#define LIBSIF_SOURCE SYS_SOURCE_CONSOLE("libsif")

namespace {
bool g_unsupportedReported = false;
}  // namespace

void sceSifInitRpc(uint32_t) { SysChannelPrint("SIF", "sceSifInitRpc\n"); }

int sceSifInitIopHeap() {
  SysChannelPrint("SIF", "sceSifInitIopHeap\n");
  return 0;
}

void sceSifSetRpcQueue(void*, int) { SysChannelPrint("SIF", "sceSifSetRpcQueue\n"); }

int sceSifBindRpc(void*, uint32_t, uint32_t) {
  SysChannelPrint("SIF", "sceSifBindRpc\n");
  return 0;
}

void sceSifRegisterRpc(void*, uint32_t, void*, void*, void*) {
  SysChannelPrint("Sif", "sceSifRegisterRpc\n");
}

int sceSifLoadModule(const char* name, int, const char*) {
  // Null becomes an empty string because %s needs a valid pointer.
  SysChannelPrint("Sif", "sceSifLoadModule %s\n", name ? name : "");
  return 0;
}

int sceSifLoadFileReset() {
  SysChannelPrint("Sif", "sceSifLoadFileReset\n");
  return 0;
}

int sceSifFreeIopHeap(uint32_t address) {
  SysChannelPrint("Sif", "sceSifFreeIopHeap(%x)\n", address);
  return 0;
}

int sceSifQueryHeapSize() { return -1; }
int sceSifQueryRpcState() { return -1; }

int sceSifUnsupported() {
  if (!g_unsupportedReported) {
    g_unsupportedReported = true;
    // The 330 is fixed, not __LINE__, so the text survives edits above it.
    SysWarnPrint("%s(%d): unsupported console service\n", LIBSIF_SOURCE, 330);
  }
  return -1;
}
