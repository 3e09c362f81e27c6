// The console transfer channels as placeholders: the channel objects that the render-mode changes send
// through, and the static channel table that nothing reads.
#pragma once

#include <cstdint>

// A transfer channel. Its address word of 0xFFFFFFFF marks a channel that takes no transfers.
class DmaChannel {
 public:
  virtual ~DmaChannel() = default;
  // Starts a transfer with the control word: records it and returns 0. A channel object that is not
  // one of the program's fixed channels is reported once per run.
  virtual int Start(uint32_t control);
  virtual int Stop() { return 0; }

  uint32_t address = 0;
  uint32_t count = 0;    // cleared by every send
  uint32_t state = 0;    // the control word a send starts from
  uint32_t control = 0;  // the last control word started with
};

enum : int { DMA_CHANNELS = 8, DMA_AUX_CHANNELS = 5, DMA_TABLE_CHANNELS = 13 };

// The n-th of the 8 channel objects, or null outside 0 to 7.
DmaChannel* DmaChannelGet(int n);
// The n-th of the 5 further fixed channel objects, or null outside 0 to 4.
DmaChannel* DmaAuxChannelGet(int n);

// Unless the channel's address word is 0xFFFFFFFF: stores the address (top bit cleared, then the top
// nibble too when it is 7), clears the count, and starts the channel with its state word with bits 0,
// 2 and 8 set and bit 3 cleared.
void DmaSend(DmaChannel* channel, uint32_t address);

// The static channel table: 13 records of 8 words and 13 tags of 4 words. A record's second word holds
// its tag as a byte offset from the start of the tag table.
struct DmaTableRecord {
  uint32_t words[8];
};
struct DmaTableTag {
  uint32_t words[4];
};
const DmaTableRecord* DmaTableRecords();
const DmaTableTag* DmaTableTags();
