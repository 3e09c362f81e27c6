// The trigger areas' side of the action prompts: what the prompt list reads of an area target (the id and
// trigger bits of the real entry, read through its side record; the world reaches them through
// WorldScenarioPort), the callback a prompting area offers (it runs the area's handler with the unit the
// prompt carries as a handle), and the event-task start of prompt callbacks.
#pragma once

#include <cstdint>

// The callback of an area's prompt: target is the area, user the unit's handle.
void AreaPromptFire(void* target, int32_t user);
// An area target's id and trigger bits.
uint8_t PromptAreaId(const void* target);
uint8_t PromptAreaTrigger(const void* target);
// Starts a prompt's callback as an event task on the highest free level.
void PromptEventStart(void (*callback)(void* target, int32_t user), void* target, uint8_t attribute, int bucket,
                      int32_t user);
