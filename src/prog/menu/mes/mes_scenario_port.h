// The menus' form of the scenario engine's message port (prog/scenario/seam/sce_message_port.h).
#pragma once

// Installs the message windows' and the layouts' answers; called by the composition root.
void MesScenarioPortInstall();
