// Random numbers: one shared 16-bit shift-and-add generator for gameplay (seeded once at boot, not
// saved), and a linear congruential generator whose 32-bit state each caller keeps (effects).
#pragma once

#include <cstdint>

void MathRandSeed(uint32_t seed);
uint16_t MathRandState();
uint32_t MathRand();  // 0 to 255
float MathRandF();    // [0, 1)
float MathRandSF();   // [-1, 1)
// A source of scripted draws: while one is set, every step of the shared generator takes the low byte
// of its next value instead (the state does not move); null gives the generator back.
using MathRandSource = uint32_t (*)();
void MathRandSourceSet(MathRandSource source);
float MathRandLcgF(uint32_t* state);   // [0, 1)
float MathRandLcgSF(uint32_t* state);  // [-1, 1)
