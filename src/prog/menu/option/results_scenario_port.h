// The menus' form of the scenario engine's screen port (prog/scenario/seam/sce_screen_port.h).
#pragma once

// Installs the results screen's and the report viewer's answers; called by the composition root.
void ResultsScenarioPortInstall();
