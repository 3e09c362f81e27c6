// The fixed chain descriptions of the characters' and room objects' swinging parts. Each preset fills
// a ChainDesc (prog/world/chain/chain.h) that the owner keeps in its work, runs ChainSetup once and the
// solver every frame on it. The tables are static: a ChainDesc only points at them.
//
// The presets' records are given in the console's ChainConfig order; they land in the world's
// ChainDesc as: factor table and default factor -> dampingTable and damping; weight table ->
// bendLimitTable; sway phase and weight -> phaseTable and amplitudeTable; spheres -> colliders;
// parameter A -> gravity, C -> iterations, D -> stiffness, E -> inertia; the reserved word ->
// gravityTable (none); the solver data -> partTable (none); the model -> colliderModel.
#pragma once

#include <cstdint>

#include "prog/world/chain/chain.h"

class ModelObject;

enum : uint32_t { CHAIN_PRESET_FLAGS = 0x100 };  // the presets' flags word: CHAIN_NO_FLOOR

// Each initialiser fills the record, runs ChainSetup (length 100) and returns the chain's joint count;
// each per-frame operation runs the preset's solver.
uint32_t ChainPresetInit91(ModelObject* model, ChainDesc* record);
void ChainPresetMove91(ModelObject* model, ChainDesc* record);
uint32_t ChainPresetInit2(ModelObject* model, ChainDesc* record);
void ChainPresetMove2(ModelObject* model, ChainDesc* record);
// flag: no factor table, parameter D 1.0.
uint32_t ChainPresetInit27(ModelObject* model, ChainDesc* record, bool flag);
// ChainUpdate, then ChainClearUpdateFlags.
void ChainPresetMove27(ModelObject* model, ChainDesc* record);
uint32_t ChainPresetInit8(ModelObject* model, ChainDesc* record);
void ChainPresetMove8(ModelObject* model, ChainDesc* record);
uint32_t ChainPresetInit39(ModelObject* model, ChainDesc* record);
void ChainPresetMove39(ModelObject* model, ChainDesc* record);
// flag: the spheres at 0.85 of their radii.
uint32_t ChainPresetInit60(ModelObject* model, ChainDesc* record, bool flag);
void ChainPresetMove60(ModelObject* model, ChainDesc* record);
uint32_t ChainPresetInit46(ModelObject* model, ChainDesc* record, bool flag);
// Joints 169 and 184 take the z rotation of joints 7 and 11 first.
void ChainPresetMove46(ModelObject* model, ChainDesc* record);
uint32_t ChainPresetInit49(ModelObject* model, ChainDesc* record);
void ChainPresetMove49(ModelObject* model, ChainDesc* record);
uint32_t ChainPresetInit30(ModelObject* model, ChainDesc* record);
void ChainPresetMove30(ModelObject* model, ChainDesc* record);
uint32_t ChainPresetInit6(ModelObject* model, ChainDesc* record);
void ChainPresetMove6(ModelObject* model, ChainDesc* record);
uint32_t ChainPresetInit10(ModelObject* model, ChainDesc* record);
void ChainPresetMove10(ModelObject* model, ChainDesc* record);
// The five-joint record of the swinging prop (no ChainSetup: the prop's owner runs it).
void ChainPresetSwingProp(ModelObject* model, ChainDesc* record);

// Clears the unit's chain update bits 0x200000, 0x400000 and 0x800000.
enum : uint32_t { CHAIN_UPDATE_FLAGS = 0xE00000 };
void ChainClearUpdateFlags(ModelObject* unit);
