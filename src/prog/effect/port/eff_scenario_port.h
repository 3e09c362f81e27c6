// The effects' form of the scenario engine's effect port (prog/scenario/seam/sce_effect_port.h).
#pragma once

// Installs the effects', the fades', the lights' and the filters' answers; called by the composition
// root.
void EffScenarioPortInstall();
