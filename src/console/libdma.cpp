/*
 * Keeps DMA channels as plain records: a send stores an address and a control word, and moves no
 * data itself. DmaSend prepares both and passes the word to Start, which stores it. A separate
 * constant table pairs each record with a tag.
 */
#include "libdma.h"

#include "sys_assert.h"

namespace {

DmaChannel g_channels[DMA_CHANNELS];
DmaChannel g_auxChannels[DMA_AUX_CHANNELS];
bool g_reportedForeign = false;

struct DmaTable {
  DmaTableRecord records[DMA_TABLE_CHANNELS];
  DmaTableTag tags[DMA_TABLE_CHANNELS];

  DmaTable() {
    for (uint32_t n = 0; n < DMA_TABLE_CHANNELS; ++n) {
      tags[n] = DmaTableTag{{0x60000000u, 0, 0, 0x4A000000u + n}};
      // A byte offset into the tags array, so record n refers to tag n.
      const uint32_t tagOffset = n * sizeof(DmaTableTag);
      records[n] = DmaTableRecord{{0x50000000u, tagOffset, 0, 0, 0x70000000u, 0, 0, 0}};
    }
  }
};
const DmaTable g_table;

// Compares addresses, so a copy of a fixed channel does not count.
bool IsFixedChannel(const DmaChannel* c) {
  for (const DmaChannel& f : g_channels)
    if (&f == c) return true;
  for (const DmaChannel& f : g_auxChannels)
    if (&f == c) return true;
  return false;
}

}  // namespace

int DmaChannel::Start(uint32_t word) {
  if (!IsFixedChannel(this) && !g_reportedForeign) {
    g_reportedForeign = true;
    SysWarnPrint("DmaChannel::Start on a channel that is not a fixed channel\n");
  }
  control = word;
  return 0;
}

DmaChannel* DmaChannelGet(int n) { return n >= 0 && n < DMA_CHANNELS ? &g_channels[n] : nullptr; }

DmaChannel* DmaAuxChannelGet(int n) {
  return n >= 0 && n < DMA_AUX_CHANNELS ? &g_auxChannels[n] : nullptr;
}

void DmaSend(DmaChannel* channel, uint32_t address) {
  if (!channel || channel->address == 0xFFFFFFFFu) return;
  // Bit 31 goes first, so 0xF0001230 becomes 0x70001230 and then 0x00001230.
  address &= 0x7FFFFFFFu;
  if ((address >> 28) == 7) address &= 0x0FFFFFFFu;
  channel->address = address;
  channel->count = 0;
  uint32_t word = channel->state;
  // A state of 0x8 gives 0x105; the state field itself is unchanged.
  word |= 0x105u;
  word &= ~0x8u;
  channel->Start(word);
}

const DmaTableRecord* DmaTableRecords() { return g_table.records; }
const DmaTableTag* DmaTableTags() { return g_table.tags; }
