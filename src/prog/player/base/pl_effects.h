// Small effect and vibration calls every character of the player's subsystem makes: a vibration
// pattern of the core package's table, and every live effect of a group and tag ended (its particles,
// instances and effect objects).
#pragma once

#include <cstdint>

class ModelObject;

void PlVibrate(int pattern);
void PlKillEffectGroup(const void* tag, uint32_t group, const ModelObject* owner = nullptr);
