// The layouts' per-frame update: the key tracks (path, scale, colour, rotation) and the texture
// flip-books of every animated element reachable from the root list.
#include <algorithm>
#include <cmath>

#include "prog/menu/layout/layout.h"
#include "prog/render/idtex/idtex.h"
#include "prog/render/idtex/idtex_service.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/memory/work.h"

namespace {

constexpr float kDegToRad = 0.017453292f;

// The slopes `out` (leaving this key) and `in` (arriving at it) are in value per unit of time,
// which is why KeyTrackEval multiplies them by the span between two keys.
struct Key {
  float time, value, out, in;
};
// Records are 16 bytes apart and k is not checked here, so callers keep it below the track's
// count.
Key KeyAt(const LayoutTrack& t, uint32_t k) {
  const uint8_t* p = t.keys + 16 * k;
  return Key{RoomBlockLoadF32(p), RoomBlockLoadF32(p + 4), RoomBlockLoadF32(p + 8), RoomBlockLoadF32(p + 12)};
}

// One frame of a track: forward or back by the reverse bit, wrapped by the loop bit, else held at its
// end with the ended bits set (cleared first at every step).
void StepFrame(LayoutElement* e, int which, const LayoutTrack& track, uint8_t trackBit, uint8_t endedBits) {
  int16_t& frame = e->frames[which];
  const int length = KeyTrackFrames(track);
  const bool loop = e->loopBits & trackBit;
  e->endedBits = static_cast<uint8_t>(e->endedBits & ~endedBits);
  if (e->reverseBits & trackBit) {
    // With a length of 10, a looping track runs 2, 1, 10, 9 and so never shows frame 0; one that
    // does not loop goes from 1 to 0 and stays there.
    if (frame - 1 > 0) {
      frame = static_cast<int16_t>(frame - 1);
    } else if (loop) {
      frame = static_cast<int16_t>(length);
    } else {
      frame = 0;
      e->endedBits |= endedBits;
    }
    return;
  }
  // With a length of 10, frame 9 is followed by 0 when looping, otherwise by 10, the last key's
  // own time. A held track comes through here again at each step and sets its ended bits anew.
  if (frame + 1 < length) {
    frame = static_cast<int16_t>(frame + 1);
  } else if (loop) {
    frame = 0;
  } else {
    frame = static_cast<int16_t>(length);
    e->endedBits |= endedBits;
  }
}

// The negated test also turns a NaN into 0, so the cast only sees values between 0 and 255; it
// drops the fraction (100.4 gives 100).
uint8_t ColourByte(float v) { return !(v > 0.0f) ? 0 : v >= 255.0f ? 255 : static_cast<uint8_t>(v); }

// Rebuilds the corners from the size, which lets Scale multiply them in place without the factor
// building up from frame to frame. A centred 100 x 40 element gets corner 0 at (-50, 20) and
// corner 2 at (50, -20). Each corner's w is kept.
void Corners(LayoutElement* e) {
  if (e->kind == LAYOUT_KIND_GROUP) return;
  const float w = e->width, h = e->height;
  float x0, x1, y0, y1;  // corner 0's x and y, corner 2's
  switch (e->anchor) {
    case LAYOUT_ANCHOR_CENTRE: x0 = -w / 2, x1 = w / 2, y0 = h / 2, y1 = -h / 2; break;
    case LAYOUT_ANCHOR_RIGHT_DOWN: x0 = 0, x1 = w, y0 = 0, y1 = -h; break;
    case LAYOUT_ANCHOR_LEFT_DOWN: x0 = -w, x1 = 0, y0 = 0, y1 = -h; break;
    case LAYOUT_ANCHOR_LEFT_UP: x0 = -w, x1 = 0, y0 = 0, y1 = h; break;
    case LAYOUT_ANCHOR_RIGHT_UP: x0 = 0, x1 = w, y0 = 0, y1 = h; break;
    default: return;
  }
  e->corners[0] = Vec4{x0, y0, 0.0f, e->corners[0].w};
  e->corners[1] = Vec4{x1, y0, 0.0f, e->corners[1].w};
  e->corners[2] = Vec4{x1, y1, 0.0f, e->corners[2].w};
  e->corners[3] = Vec4{x0, y1, 0.0f, e->corners[3].w};
}

// Needs the unscaled corners that Path has just rebuilt. The factor is read before the counter
// steps, so the current frame is shown first, and scaling is about the anchor point, the origin of
// the corners.
void Scale(LayoutElement* e) {
  if (!e->scaleTrack.keys) return;
  const float s = KeyTrackEval(e->scaleTrack, e->frames[LAYOUT_FRAME_SCALE]);
  StepFrame(e, LAYOUT_FRAME_SCALE, e->scaleTrack, LAYOUT_LOOP_SCALE, LAYOUT_ENDED_SCALE);
  for (Vec4& c : e->corners) {
    if (!(e->scaleMode & LAYOUT_SCALE_Y_ONLY)) c.x *= s;
    if (!(e->scaleMode & LAYOUT_SCALE_X_ONLY)) c.y *= s;
  }
}

void Colour(LayoutElement* e) {
  float* out = e->currentColour;
  if (e->colourTrack.keys) {
    const float a = KeyTrackEval(e->colourTrack, e->frames[LAYOUT_FRAME_COLOUR]);
    StepFrame(e, LAYOUT_FRAME_COLOUR, e->colourTrack, LAYOUT_LOOP_COLOUR, LAYOUT_ENDED_COLOUR);
    // The second colour decides what the track means. If any of its bytes is non-zero, the track
    // blends the two: 200 towards 100 at 0.25 gives 175. If all four are zero, the track value is
    // the alpha itself and red, green and blue stay as set.
    const bool second = e->colour2[0] | e->colour2[1] | e->colour2[2] | e->colour2[3];
    for (int c = 0; c < 4; ++c) {
      if (second)
        out[c] = std::clamp(e->colour[c] * (1.0f - a) + e->colour2[c] * a, 0.0f, 255.0f);
      else
        out[c] = c < 3 ? e->colour[c] : std::min(a, 255.0f);
    }
  } else {
    for (int c = 0; c < 4; ++c) out[c] = e->colour[c];
  }
  // The parent's colour tints the child, alpha included: 128 over 200 gives 100. This reads the
  // parent's finished colour, so parents must be updated before their children.
  if (e->parent)
    for (int c = 0; c < 4; ++c) out[c] = static_cast<float>(ColourByte(e->parent->currentColour[c] * out[c] / 255.0f));
}

void Rotation(LayoutElement* e) {
  e->rotation = e->baseRotation;
  if (e->rotationTrack.keys) {
    const float v = KeyTrackEval(e->rotationTrack, e->frames[LAYOUT_FRAME_ROTATION]);
    StepFrame(e, LAYOUT_FRAME_ROTATION, e->rotationTrack, LAYOUT_LOOP_ROTATION, LAYOUT_ENDED_ROTATION);
    // The track replaces the base angle on its one axis instead of adding to it; the other two
    // axes keep their base angles.
    if (e->rotationAxis == 0) e->rotation.x = v;
    if (e->rotationAxis == 1) e->rotation.y = v;
    if (e->rotationAxis == 2) e->rotation.z = v;
  }
  const Vec4 radians{e->rotation.x * kDegToRad, e->rotation.y * kDegToRad, e->rotation.z * kDegToRad, 0.0f};
  MtxEulerXYZ(&e->local, &radians);
  e->local.at(3, 0) = e->position.x;
  e->local.at(3, 1) = e->position.y;
  e->local.at(3, 2) = e->position.z;
  e->local.at(3, 3) = 1.0f;
  // Only a group passes its transform on. Under a parent of another kind the element's position is
  // taken as it stands, although Colour still applies that parent's tint.
  if (e->parent && e->parent->kind == LAYOUT_KIND_GROUP)
    MtxMul(&e->parent->world, &e->local, &e->world);
  else
    e->world = e->local;
}

// The flip-book of one set: the picture from the counter, which wraps at the set's frame count (its
// animation record's, else its picture count); an unregistered set takes the drawn bit away.
void FlipBook(LayoutElement* e, uint8_t set, uint8_t* picture, uint8_t* counter, bool hold) {
  // Looked up before the hold is considered, so a held picture also loses its drawn bit when its
  // set is not registered.
  const IdTexSet* s = IdTexGetSet(set);
  if (!s) {
    e->flags = static_cast<uint8_t>(e->flags & ~LAYOUT_DRAWN);
    return;
  }
  if (hold) return;
  // The picture takes the counter before it advances, so three frames show as 0, 1, 2, 0.
  uint32_t frames = IdTexAnimFrames(set);
  if (frames == 0) frames = s->count;
  *picture = *counter;
  *counter = frames ? static_cast<uint8_t>((*counter + 1u) % frames) : 0;
}

void Texture(LayoutElement* e) {
  if (e->textureSet != LAYOUT_NO_TEXTURE)
    FlipBook(e, e->textureSet, &e->picture, &e->pictureCounter, e->textureFlags & LAYOUT_TEX_HOLD_FIRST);
  if ((e->textureFlags & LAYOUT_TEX_SECOND) && e->textureSet2 != LAYOUT_NO_TEXTURE)
    FlipBook(e, e->textureSet2, &e->picture2, &e->pictureCounter2, e->textureFlags & LAYOUT_TEX_HOLD_SECOND);
}

// An element that fails this test ends a sibling walk, so those linked after it are not reached
// either.
bool Walkable(const LayoutElement* e) { return e && e->flags != LAYOUT_FREE && (e->flags & LAYOUT_LIVE); }

void Path(LayoutElement* e) {
  Vec4 offset{0, 0, 0, 0};
  // Both the curve and its time track are needed; without either, the path counter stands still
  // and the element rests at its base position.
  if (e->pathCurve && e->pathTime.keys) {
    const float t = KeyTrackEval(e->pathTime, e->frames[LAYOUT_FRAME_PATH]);
    StepFrame(e, LAYOUT_FRAME_PATH, e->pathTime, LAYOUT_LOOP_PATH, LAYOUT_ENDED_PATH);
    Vec4 at, start;
    // Only the movement since the curve's start counts, so the curve may lie anywhere: from x 30
    // to x 50 moves an element based at 100 to 120. If either evaluation fails, the offset stays
    // zero.
    if (CurveEval(e->pathCurve, t, &at) && CurveEval(e->pathCurve, 0.0f, &start))
      offset = Vec4{at.x - start.x, at.y - start.y, at.z - start.z, 0.0f};
  }
  e->position = Vec4{e->basePosition.x + offset.x, e->basePosition.y + offset.y, e->basePosition.z + offset.z, 1.0f};
  Corners(e);
}

void UpdateSiblings(LayoutElement* e) {
  for (; Walkable(e); e = e->nextSibling) {
    // Skips the whole subtree as well, but the walk goes on with the next sibling.
    if (!(e->flags & LAYOUT_ANIMATED)) continue;
    // The order matters: Path sets the position Rotation puts in the matrix and the corners Scale
    // multiplies, and the children come last because they read this element's colour and world
    // matrix.
    Path(e);
    Scale(e);
    Colour(e);
    Rotation(e);
    Texture(e);
    UpdateSiblings(e->firstChild);
  }
}

// Refreshes positions and corners only, for elements without the animated bit too. It steps the
// path counters, and the rebuilt corners are unscaled until Scale runs again.
void PathSubtree(LayoutElement* e) {
  Path(e);
  for (LayoutElement* c = e->firstChild; Walkable(c); c = c->nextSibling) PathSubtree(c);
}

}  // namespace

// Cubic Hermite interpolation between the two keys around t. A track with fewer than two keys
// answers 0, even if its one key has a value.
float KeyTrackEval(const LayoutTrack& track, float t) {
  if (!track.keys || track.count < 2) return 0.0f;
  for (uint32_t k = 0; k + 1 < track.count; ++k) {
    const Key a = KeyAt(track, k), b = KeyAt(track, k + 1);
    if (!(t >= a.time && t <= b.time)) continue;
    const float span = b.time - a.time;
    if (!(span > 0.0f)) return a.value;  // two keys at one time: the first
    const float d = (t - a.time) / span, d2 = d * d, d3 = d2 * d;
    // The weight of the second key. With flat slopes, values 0 and 100 at times 0 and 10 give 50
    // at time 5, but about 15.6 at 2.5.
    const float g = 3.0f * d2 - 2.0f * d3;
    return (1.0f - g) * a.value + g * b.value + span * ((d - 2.0f * d2 + d3) * a.out + (d3 - d2) * b.in);
  }
  // A time outside the keys answers 0, not the nearest key's value.
  return 0.0f;
}

float KeyTrackLength(const LayoutTrack& track) {
  return track.keys && track.count ? KeyAt(track, track.count - 1).time : 0.0f;
}

// Whole frames up to the last key's time, fraction dropped, and capped at 32767 because the frame
// counters are 16-bit signed.
int KeyTrackFrames(const LayoutTrack& track) {
  const float t = KeyTrackLength(track);
  return !(t > 0.0f) ? 0 : t >= 32767.0f ? 32767 : static_cast<int>(t);
}

void LayoutManager::Update() {
  // While this flag is set the layouts freeze: no track steps and the frame counter stands still.
  if (g_SystemWork->room.gameFlags & GAME_FLAG_MENU_BIT6) return;
  UpdateSiblings(firstRoot_);
  ++frameCounter_;
}

// Takes the element and what hangs below it, but not its siblings.
void LayoutUpdateSubtree(LayoutElement* e) {
  if (Walkable(e)) PathSubtree(e);
}
