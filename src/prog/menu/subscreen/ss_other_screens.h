// The nodes of the case screen and pause hub, the shop and the communicator, which another share of
// the sub-screens builds: declared here so that the visit graph links them. Their bodies until then
// (menu/pending.cpp) pass from the loader to the screen and close on the close buttons.
#pragma once

#include "prog/menu/subscreen/ss_node.h"

// A loader (link 0 its screen) and a screen that closes through `closeLink`.
class SsPendingLoader : public SsNode {
 public:
  SsPendingLoader() : SsNode(1) {}
  int Run(SsContext* context) override;
};
class SsPendingScreen : public SsNode {
 public:
  SsPendingScreen(int links, int closeLink) : SsNode(links), closeLink_(closeLink) {}
  int Run(SsContext* context) override;

 private:
  int closeLink_;
};

class SsCaseLoader : public SsPendingLoader {};
class SsShopLoader : public SsPendingLoader {};
class SsCommLoader : public SsPendingLoader {};
// Links: 0 item loader, 2 map loader, 3 file loader, 4 close.
class SsCaseScreen : public SsPendingScreen {
 public:
  SsCaseScreen() : SsPendingScreen(6, 4) {}
};
class SsShopScreen : public SsPendingScreen {
 public:
  SsShopScreen() : SsPendingScreen(1, 0) {}
};
class SsCommScreen : public SsPendingScreen {
 public:
  SsCommScreen() : SsPendingScreen(1, 0) {}
};
