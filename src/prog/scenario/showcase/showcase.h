// The item showcase: an item's model shown on its own in front of the camera when the player picks it
// up and on the item screens. The showcase borrows the caller's model object, saves its placement and
// material state, poses it by the item's pose row, turns it every frame by itself (or, in the examine
// view, lets the player turn and zoom the showcase camera), spawns the item's glow effect, and puts
// everything back at the end.
#pragma once

#include <cstdint>

class ModelObject;

enum : int { SHOWCASE_PICKUP = 0, SHOWCASE_SPECIAL = 1, SHOWCASE_EXAMINE = 2 };

// A pose row: the item, the rotation in degrees and the turn-about-its-own-axis switches of modes 0
// and 1 (the mode-0 word also selects the light set, 1 to 4).
struct ShowcasePose {
  uint16_t item;
  float rotation[3];
  uint32_t turnMode0;
  uint32_t turnMode1;
};

// The showcase camera of the examine view: eye distance (5,000 to 10,000), orbit yaw and pitch.
struct ShowcaseCamera {
  float distance = 7500.0f;
  float yaw = 0.0f;
  float pitch = 0.0f;
};

void ShowcaseBegin(int item, ModelObject* model, int mode);
void ShowcaseFrame();
void ShowcaseEnd();
void ShowcaseRestore();
// The item screens' stick bytes (turn, pitch) and zoom buttons (in, out), and their draw.
void ShowcaseSetParams(uint8_t turn, uint8_t pitch, uint8_t zoomIn, uint8_t zoomOut);
void ShowcaseDraw();
const ShowcaseCamera& ShowcaseCameraGet();
// The pose tables (the main one by item, the special set of mode 1) the showcase looks rows up in.
void ShowcasePoseTablesSet(const ShowcasePose* main, uint32_t mainCount, const ShowcasePose* special,
                           uint32_t specialCount);
// The glow effect's number of an item in a mode (-1 none).
int ShowcaseGlowNumber(int item, int mode);
