// The map screen: the current area's map as 3D room pieces seen from above in the screen model list,
// coloured by what the player knows of each room, with doors, a grid, the player's and partner's
// markers, the objective, icon, treasure and collectible layers and a legend that switches layers on
// and off. The camera zooms between a close view around the player and the area's overview.
#pragma once

#include <cstdint>

#include "prog/menu/subscreen/ss_map_data.h"
#include "prog/menu/subscreen/ss_node.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/objects/model_object.h"

enum : uint32_t { SS_MAP_PART_POOL = 128, SS_MAP_DATA_POOL = 256, SS_MAP_MODEL_SLOTS = 128 };
enum : int { SS_MAP_BLEND_FRAMES = 10 };

struct SsMapViewport {
  float left = 0, top = 0, width = 0, height = 0;
  float centreX = 0, centreY = 0;
  float sizeX = 0, sizeY = 0;
};

struct SsMapCameraKey {
  Vec4 eye{}, target{};
};

struct SsMapWork {
  ModelObject layers[SS_MAP_LAYERS];
  ModelObject* layer[SS_MAP_LAYERS] = {};  // null where the map has no model for the layer
  uint8_t joints[SS_MAP_LAYERS] = {};
  SsMapCameraKey from{}, to{};
  int32_t blend = 0;
  int map = 0;
  uint8_t playerIndex = 255;
  uint8_t legendCursor = 0;
  SsMapViewport viewport{};
  Mtx44 playerMap{}, partnerMap{};
  bool playerShown = false, partnerShown = false;
  // The room list and the models made for it.
  SsMapRoom rooms[SS_MAP_ROOMS_MAX] = {};
  int roomCount = 0;
  int pieces = 0;
  uint8_t firstSlot[SS_MAP_ROOMS_MAX] = {};
  uint8_t slotCount[SS_MAP_ROOMS_MAX] = {};
  int doorFirst = 0, doorCount = 0;
  int nextSlot = 0;
  uint8_t built = 0;
  uint8_t buildStep = 0;
  int32_t request = 0;
  uint8_t* objects = nullptr;  // the map-object file, behind the screen data
  uint32_t objectsCapacity = 0, objectsSize = 0;
};

// Projects a world point through the map camera into layout coordinates; false in front of the near
// plane, outside the layout or with no camera distance.
bool SsMapProject(const SsMapWork* work, const CamBlock* camera, const Vec4& point, float* x, float* y);
// The viewport of the map from element 254 of set 16 (position x, y and size).
SsMapViewport SsMapViewportFrom(float x, float y, float width, float height);
// The map camera applied to the game's: the eye distance and shifts that fill the viewport.
void SsMapApplyProjection(CamBlock* camera, const SsMapViewport& viewport);
// The map position of a point of a room through its two floor meshes (false without a hit, or when the
// meshes differ in their triangle counts or do not fit their blocks).
bool SsMapFloorPosition(const uint8_t* worldMesh, uint32_t worldSize, const uint8_t* mapMesh, uint32_t mapSize,
                        float x, float y, float z, float above, float below, Vec4* out);
// The close view's camera key around a point.
SsMapCameraKey SsMapCloseView(const SsContext* context, const SsMapWork* work, const Vec4& player);
SsMapCameraKey SsMapOverview(int map);
// The colour element of set 25 for a door (16 open, 18 locked with its key carried, 17 locked), and
// for piece k of a room in a state (the state's own, or 5 + level for the other floors of the current
// room, held to the table's 10).
int SsMapDoorColour(const SsMapDoor& door);
int SsMapPieceColour(int state, int piece, int level, int playerFloor);

class SsMapLoader : public SsNode {
 public:
  SsMapLoader() : SsNode(1) {}
  int Enter(SsContext* context) override;
  int Run(SsContext* context) override;

 private:
  int32_t wait_ = 0;
  int32_t request_ = 0;
};

// Links: 0 case loader, 1 item loader, 3 file loader, 4 close.
class SsMapScreen : public SsNode {
 public:
  SsMapScreen() : SsNode(5) {}
  int Enter(SsContext* context) override;
  int Leave(SsContext* context) override;
  int Run(SsContext* context) override;

  SsNode* inner[6] = {};  // start, overview, zoom-in, zoom-out, browse, legend
  SsNode* current = nullptr;
};
SsMapWork* SsMapWorkGet(SsContext* context);
// The map camera while the screen runs (kept past its work for the close callback).
extern CamBlock g_SsMapCamera;
