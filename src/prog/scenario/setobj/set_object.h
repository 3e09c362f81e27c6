// Set objects: the static scenery models of a room that its script addresses by number (walls that
// open, props that fall, parts shown or hidden by the story). The room file's "SMD" blocks hold their
// placements and model packages and "SMX" their extra settings; at room load every placement becomes a
// kind-2 room object with its scenery model "xScr\r%03x\r%03x_%03d.pmd", and those with a table index
// are entered into a 250-slot table that scripts read with SetObjGet.
//
// "SMD" (offsets from the block's start): version byte, flag byte (bit 0: a part-count list follows),
// u16 record count, u32 offsets of the model, texture and motion tables (u32 offsets from each table's
// start), with flag bit 0 a u32 count n and n part counts at 0x14, then 64-byte placement records from
// 0x10 or the first 16-byte boundary after the list. Every count, table and record is checked against
// the block when it is loaded; a record whose table index is 250 to 253 or whose model, texture or
// motion index lies past its table is refused (a line names the block) and the others stay. "SMX": byte
// 1 the entry count, 144-byte entries from 0x10, each for the set object of the table index in its
// byte 0: byte 1 its hit kind, 2 a state, 3 its motion mode, u32 at 4 a value and at 8 option bits,
// and from 16 its 30 parameter words. An object without an entry stands still and is never moved.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

class ModelObject;

enum : uint32_t {
  SET_OBJ_TABLE = 250,
  SET_OBJ_RECORD_SIZE = 64,
  SET_OBJ_SMX_SIZE = 144,
  SET_OBJ_NO_TABLE = 254,
  SET_OBJ_NOT_CREATED = 255,
};
// Record offsets and option bits.
enum : uint32_t {
  SET_OBJ_MODEL = 0x30,
  SET_OBJ_TEXTURE = 0x31,
  SET_OBJ_MOTION = 0x32,
  SET_OBJ_INDEX = 0x33,
  SET_OBJ_OPTIONS = 0x34,
};
enum : uint8_t {
  SET_OBJ_LINKED_PART = 0x4,     // a part of a multi-part object: linked to the record before it
  SET_OBJ_SHARED_MODEL = 0x10,   // model and textures from the second "SMD" block
  SET_OBJ_SHARED_MOTION = 0x40,  // the motion from the second block
};

// The three blocks of the room (each may be null): their records checked, the tables allocated from
// the current memory area; the number of set-object parts (records plus the part counts).
uint32_t SetObjLoad(const uint8_t* smd0, uint32_t smd0Length, const uint8_t* smx0, uint32_t smx0Length,
                    const uint8_t* smd1, uint32_t smd1Length);
uint32_t SetObjPartCount();
// Creates the objects of a group (-1: every one); -1 when a model set-up failed.
int SetObjSetupAll(int group);
// The live object of table slot n (an index outside 0 to 249 reads slot 0, or null while the room's
// persistent flag holds without its 0x2000000 bit); null when the slot is empty or its object is gone.
ModelObject* SetObjGet(int index);
ModelObject* SetObjGetRaw(int index);
ModelObject* SetObjGetInRange(int index);
const uint8_t* SetObjFindRecord(int index);
void SetObjShow(int index, int on);
ModelObject* SetObjGetPrevPart(const ModelObject* object);
ModelObject* SetObjCreate(uint8_t* model, uint32_t modelLength, uint8_t* textures, uint32_t textureLength,
                          const Vec4* position, const Vec4* rotation, const Vec4* scale, int fromFront);
// Detaches the scenery models from the objects' motions before the room's code module goes.
void SetObjDropMotions();
// The room whose scenery files a room uses.
uint16_t SetObjSceneryRoom(uint16_t room);
// The "SMX" settings kept for a table slot (null when it has none); the property byte is the object's
// motion mode and the 120 bytes from offset 16 its 30 parameter words (SetObjSetParams).
struct SetObjExtra {
  uint8_t hitKind, state, property;
  uint32_t value, options;
  uint8_t params[120];
};
const SetObjExtra* SetObjExtraGet(int index);
