// The services of other subsystems that the trigger areas, the scenario commands and the event player
// call: messages, sounds, items and sub-screens, movies, effects and fades, the player's and the
// partner's operations, the memory-card and results screens. They go through this table so that tests
// can stand in for (and record) subsystems that are not built yet; by default each entry is the
// owner's declared service.
#pragma once

#include <cstdint>

struct Vec4;
class ModelObject;

struct SceNeighbours {
  // ---- Messages -------------------------------------------------------------------------------
  void (*mesOpen)(int message, int x, int y, uint32_t flags, int window, int colour, int font);
  void (*mesClose)(int window);
  // Bit 0 of the window's state: the window is open.
  int (*mesBusy)(int window);
  // 0 until the player answers, then the answer from 1.
  uint8_t (*mesAnswer)();
  // ---- Sound ----------------------------------------------------------------------------------
  uint32_t (*seRequest)(int category, int index, const float* position, int subBank, int32_t volume,
                        const uint32_t* tracked);
  int (*seIsLooping)(uint32_t handle);
  int (*seStop)(uint32_t handle);
  // ---- Items and sub-screens ------------------------------------------------------------------
  int (*itemClass)(int item);
  // The item's default pickup count and stack limit; false for an unknown item.
  bool (*itemParam)(int item, int* defaultCount, int* stackLimit);
  int (*itemAdd)(int item, int count);
  int (*caseAutoPlace)(int item, int count, int slot);
  // A pickup's sub-screen request (false while another is pending) and its answer (-1 pending, else
  // the result byte).
  bool (*ssPickup)(uint32_t flags, uint16_t item, uint16_t count);
  int (*ssPickupResult)();
  void (*itemUse)(int item, int count);
  void (*itemUseBitSet)(uint32_t n);
  // ---- Movies ---------------------------------------------------------------------------------
  bool (*movieStart)(const char* name, uint32_t flags);
  // ---- Effects and fades ----------------------------------------------------------------------
  void (*effSpawn)(ModelObject* owner, int joint, const Vec4* position, const Vec4* rotation, int bank, int number,
                   uint32_t effectId, uint32_t group, const void* tag, const void* block);
  void (*effKill)(uint32_t effectId, uint32_t group, const void* tag);
  uint32_t (*effIdAlloc)();
  void (*fade)(int slot, uint32_t from, uint32_t to, int frames, uint32_t mode);
  // ---- The player and the partner -------------------------------------------------------------
  void (*plStartTraversal)(const Vec4* point, float yaw, int kind);
  void (*plEnterSubState17)();
  bool (*plTryAreaAction)();
  void (*plDamage)(int kind, int damage, int heavy, int stagger, float direction);
  int (*plSideSpotCheck)();
  void (*partnerHideAt)(const Vec4* place, int kind);
  bool (*partnerIsFree)();
  void (*partnerDamage)(int kind, int damage, int heavy, int stagger, float direction);
  // ---- Screens --------------------------------------------------------------------------------
  void (*cardScreenStart)(uint32_t mode, uint32_t optionBits);
  // The chapter results screen over its file's data; false when it cannot start.
  bool (*resultsStart)(const void* data, uint32_t size, int index);
  void (*resultsFrame)(int frame);
  void (*resultsEnd)();
  // The second character's report viewer at her chapter end: started at the chapter (false when its
  // package cannot be read), stepped once a frame (0 once it has finished on black), closed.
  bool (*reportStart)(int chapter);
  int (*reportStep)();
  void (*reportClose)();
};

SceNeighbours& SceNeighboursGet();
// Every entry back to the owner's service.
void SceNeighboursReset();

// Shorthands of the fades through the table.
void SceFadeToBlack(int slot, int frames, uint32_t mode = 0);
void SceFadeFromBlack(int slot, int frames);
