// The caps collection screen: 24 caps in a 4 by 6 grid, the owned ones with their picture, and the
// model view of a chosen cap with its own tune. Reached from the item screen (item 162) or opened
// straight at the model view (request 0x100).
#pragma once

#include <cstdint>

#include "prog/menu/subscreen/ss_node.h"

enum : int { SS_CAP_ROWS = 4, SS_CAP_COLUMNS = 6, SS_CAPS = 24 };
extern const uint16_t kSsCapItems[SS_CAPS];

struct SsCapCursor {
  uint8_t row = 0, column = 0, index = 0;
};

class SsCapLoader : public SsNode {
 public:
  SsCapLoader() : SsNode(1) {}
  int Enter(SsContext* context) override;
  int Run(SsContext* context) override;

 private:
  int32_t request_ = 0;
};

// Links: 0 item loader, 1 close.
class SsCapScreen : public SsNode {
 public:
  SsCapScreen() : SsNode(2) {}
  int Enter(SsContext* context) override;
  int Leave(SsContext* context) override;
  int Run(SsContext* context) override;

  SsNode* grid = nullptr;
  SsNode* view = nullptr;
  SsNode* current = nullptr;
  int result = 0;  // 0 stay, 1 back to the items, 2 close
};
SsCapCursor* SsCapCursorGet(SsContext* context);
// The caps return routine the item loader runs until it answers 1.
int SsCapReturn(SsContext* context);
