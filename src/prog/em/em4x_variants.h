// The late members of the common family, ids 0x40 to 0x4D and 0x4F: fifteen small modules ("rel\em40.rel"
// ... "rel\em4f.rel") as one table by id. Each module's prolog leaves the family's creator and setup in
// the two hooks (the creator builds an EmCommon); the setup finds the unit's row by its id and sub-type,
// so whichever module's prolog ran last, a unit is set up from its own module's row.
//
// A row gives the body table (41 slots: 0 the textures, 1 the skeleton and mesh, 2 on motions), the
// action table (38 motion slots), the model-and-style word (low byte the body model, modulo 22; upper
// half the style group), the voice set, the behaviour class and the sub-type the unit keeps. The body
// binds from slots 1 and 0; the family's motion words and move tables are read from the group that
// starts at slot 2's entry; every other slot is checked against the package (an entry past its count
// leaves the slot null, with one line naming the data file and the entry). Id 0x4E is not a member
// (its module builds its own class); id 0x4B is built by the family's creator although the family test
// answers no for it.
#pragma once

#include <cstdint>

class EmCommon;

enum : uint32_t { EM4X_BODY_SLOTS = 41, EM4X_ACTION_SLOTS = 38, EM4X_MODULES = 15 };
enum : uint8_t { EM4X_FIRST = 0x40, EM4X_LAST = 0x4F, EM4X_NOT_MEMBER = 0x4E };

// A member's choice for one unit: the package entries of both tables (0: the slot is null), the word,
// the voice set, the behaviour class and the sub-type after the setup.
struct Em4xChoice {
  uint16_t body[EM4X_BODY_SLOTS] = {};
  uint16_t action[EM4X_ACTION_SLOTS] = {};
  uint32_t styleWord = 0;
  uint8_t voiceSet = 0, behaviour = 0, subType = 0;
};

// The choice of module `id` for a sub-type and placement number; false for an id of no member.
bool Em4xChoose(uint8_t id, uint8_t subType, uint16_t placementNumber, Em4xChoice* out);
// The module's record name ("rel\em40.rel"), null for an id of no member.
const char* Em4xModuleFile(uint8_t id);
// The setup of the late members (EmVariantSetup hands it the units of ids 0x40 to 0x4F): binds the
// unit's tables, word, voice set and behaviour class from its row.
EmCommon* Em4xSetup(EmCommon* unit);
// Registers the fifteen modules with the module registry and the setup with the family.
void Em4xRegister();
