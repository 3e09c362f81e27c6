// The remote-procedure and module services of the console's input/output processor, as placeholders:
// each passes its trace to the channel logger and reports success.
#pragma once

#include <cstdint>

void sceSifInitRpc(uint32_t mode);
int sceSifInitIopHeap();
void sceSifSetRpcQueue(void* queue, int thread);
int sceSifBindRpc(void* client, uint32_t rpcNumber, uint32_t mode);
void sceSifRegisterRpc(void* server, uint32_t rpcNumber, void* function, void* buffer, void* queue);
int sceSifLoadModule(const char* name, int argLength, const char* args);
int sceSifLoadFileReset();
int sceSifFreeIopHeap(uint32_t address);

// Two queries that nothing calls: -1.
int sceSifQueryHeapSize();
int sceSifQueryRpcState();
// A service the platform does not offer: reported once per run; returns -1.
int sceSifUnsupported();
