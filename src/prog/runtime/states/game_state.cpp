/*
 * Holds the values the state machine keeps across rooms and reads or replaces the four state
 * bytes; a switch zeroes the three step bytes so the next state starts from step zero.
 */
#include "prog/runtime/states/game_state.h"

#include <cstring>

#include "prog/runtime/memory/work.h"
#include "prog/runtime/seam/rt_effect_port.h"

GameStatics g_GameStatics = {0, 0, GAME_PLAYER_KIND_NONE, 0, 3, 0.6f, 1, nullptr};

void GameStateSet(uint8_t state) {
  uint8_t* s = g_SystemWork->gameState;
  s[0] = state;
  s[1] = s[2] = s[3] = 0;
}

uint32_t GameStateWordGet() {
  uint32_t word;
  std::memcpy(&word, g_SystemWork->gameState, sizeof word);
  return word;
}

void GameStateWordSet(uint32_t word) { std::memcpy(g_SystemWork->gameState, &word, sizeof word); }

bool GameFadeRunning(int slot) { return RtEffectPortGet().FadeSlotFlags(slot) & 1u; }

