// The inventory's and the sub-screens' form of the scenario engine's item port
// (prog/scenario/seam/sce_item_port.h).
#pragma once

// Installs the items' and the sub-screens' answers; called by the composition root.
void ItemScenarioPortInstall();
