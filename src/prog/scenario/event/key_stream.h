// Key-stream channels: small tracks of per-frame values that set the blend weights of a model's morph
// targets (faces in cut-scenes and in play). A model's data nodes each carry a channel (KeyChannel) that
// plays one stream forward or backward, looping, holding or stopping at its end; every frame the owner's
// update steps its chain of nodes, and the model drawing turns the samples into morph weights.
//
// A key stream (little-endian, used in place and never written): u16 frame count (low 14 bits), u8 track
// count n, n pairs {flag byte (bit 2: in use), format byte (high nibble: the key kind)}, n morph target
// bytes (modulo 10), then, from the first 4-byte boundary after them plus 4, n u32 track offsets from the
// stream's start. A stream is checked against its length when it is set: every track in use must lie
// inside it with keys of a kind the motion system reads.
#pragma once

#include <cstdint>

class ModelData;
class ModelObject;
struct KeyChannel;

enum : uint32_t { KEY_STREAM_WEIGHTS = 10, KEY_SAMPLES = 5 };
enum : uint8_t { KEY_PLAY_LOOP = 0x1, KEY_PLAY_HOLD = 0x2, KEY_PLAY_REVERSE = 0x4 };
enum : uint8_t { KEY_TRACK_IN_USE = 0x4 };

// Whether a stream of that length can be played; its frame count.
bool KeyStreamCheck(const uint8_t* stream, uint32_t length);
uint32_t KeyStreamFrames(const uint8_t* stream);

// Starts a stream on a node's channel (reverse starts at the last frame); false, with the channel
// idle, for a stream that fails its check.
bool MotChannelSet(ModelData* node, int start, const uint8_t* stream, uint32_t length, uint8_t playFlags);
void MotChannelStop(ModelData* node);
// Stops every channel of the unit's data nodes that a cut-scene drives.
void MotChannelOffAll(ModelObject* unit);
// Fills the node's first empty sample; true when the frame lies beyond the stream's frame count.
bool MotChannelAddSample(ModelData* node, float frame, const KeyChannel* channel);
// One step of a chain of nodes (from the first).
void MotChannelUpdate(ModelData* first);

// The ten morph weights of a node's drawing model from a sampled channel at a frame, and all ten set
// to 0.
void KeyStreamApplyMorph(ModelData* node, float frame, const void* channel);
void KeyStreamResetMorph(ModelData* node);
