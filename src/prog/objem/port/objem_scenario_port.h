// The object enemies' form of the scenario engine's object-enemy port
// (prog/scenario/seam/sce_objem_port.h).
#pragma once

// Installs the object enemies' answers; called by the composition root.
void ObjemScenarioPortInstall();
