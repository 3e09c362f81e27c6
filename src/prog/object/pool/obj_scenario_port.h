// The room objects' form of the scenario engine's object port (prog/scenario/seam/sce_object_port.h).
#pragma once

// Installs the room objects' answers; called by the composition root.
void ObjScenarioPortInstall();
