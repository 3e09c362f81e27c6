/*
 * Draws a map of rooms as models seen from a camera above, with grid lines and layout markers
 * projected over them, and lets the pad move that camera. The loader fetches the screen's file and
 * remakes the model pools; the screen's Enter then makes the work block and a small graph of inner
 * camera nodes. Run first spends its frames in BuildStep, which reads the map's own objects file
 * and fills pool slots with rooms and then doors, and only after that starts the inner nodes. The
 * nodes share the blend fields of the work and g_SsMapCamera, which is copied into SystemWork and
 * fitted to the viewport at the end of the frame. Leave frees the work and hands over a close
 * callback that lives on g_SsMapCamera and g_viewport alone.
 */
#include "prog/menu/subscreen/ss_map.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kbn/kbn_endian.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/scenario/stage/stage.h"
#include "prog/menu/seam/menu_host.h"
#include "prog/menu/seam/menu_layout.h"
#include "prog/menu/subscreen/ss_common.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/ss_draw_queue.h"
#include "prog/menu/subscreen/ss_model_pool.h"
#include "prog/menu/subscreen/ss_system.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/reader/dvd.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/seam/rt_menu_port.h"
#include "prog/runtime/reader/data_pack.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/view/camera_view.h"

// The map camera before it is fitted to the viewport. Nodes, grid and marker projection work on
// this one; SystemWork receives a fitted copy, so the fitting never feeds back into it.
CamBlock g_SsMapCamera;

namespace {

// The viewport of the screen that runs, kept for the close callback (which outlives its work).
SsMapViewport g_viewport;

constexpr int M = MENU_LAYOUT_MAIN, S = MENU_LAYOUT_SCREEN, P = MENU_LAYOUT_PANEL;
MenuLayout& L() { return MenuLayoutGet(); }
MenuHost& H() { return MenuHostGet(); }
uint32_t Trg() { return static_cast<uint32_t>(g_PadWork.TRG); }
uint64_t On() { return g_PadWork.ON; }

// MAP_SLOT numbers index the screen's own file, COMMON_SLOT numbers the common data.
// MAP_SLOT_PANELS stands for three slots in a row, 7 to 9, one for each panel set.
enum : uint32_t { MAP_SLOT_TEXTURES = 3, MAP_SLOT_SET25 = 4, MAP_SLOT_SET20 = 5, MAP_SLOT_SET16 = 6, MAP_SLOT_PANELS = 7,
                  MAP_SLOT_SET29 = 10, MAP_SLOT_DOOR = 11, MAP_SLOT_DOOR_TEX = 12, MAP_SLOT_ROOM_TEX = 13,
                  MAP_SLOT_EMPTY_LAYER = 14, MAP_SLOT_LAYER_TEX = 15, COMMON_SLOT_SET17 = 12, COMMON_SLOT_LIGHTS = 19 };
// Slots of the map's objects file; layer k lies in slot 5 + k.
enum : uint32_t { OBJECTS_SLOT_LOCATOR = 3, OBJECTS_SLOT_LAYER0 = 5 };
enum : int { SET_HUD = 33, SET_HUD_B = 50, SET_FRAME = 17, SET_COLOURS = 25, SET_MARKERS = 20, SET_LEGEND = 16, SET_CAPTIONS = 29 };
// These must stay consecutive: Enter loads them in a loop as PANEL_LAYER4 + k from slot
// MAP_SLOT_PANELS + k.
enum : int { PANEL_LAYER4 = 20, PANEL_TREASURES = 21, PANEL_COLLECTIBLES = 22 };
enum : int { EL_VIEWPORT = 254, EL_OPENING = 1, EL_CLOSING = 0, EL_ROOM556 = 253, EL_COUNTERS = 15 };
// Several of these are bases of a run. EL_LEGEND_ON + k is row k's mark, and EL_LEGEND_ANCHOR +
// cursor gives the row's position, so rows 1 to 3 read it from elements 97 to 99, the same ones
// EL_COVER counts from.
enum : int { EL_PLAYER = 0, EL_PARTNER = 1, EL_OBJECTIVE = 3, EL_LEGEND_HIGHLIGHT = 32, EL_LEGEND_ANCHOR = 96,
             EL_LEGEND_ON = 80, EL_COVER = 97, EL_DOOR_OPEN = 16, EL_DOOR_KEY = 18, EL_DOOR_LOCKED = 17, EL_FLOOR = 5 };
// Marker element of each icon type 0 to 7. The gaps matter: element 3 belongs to the objective.
constexpr int kIconElements[8] = {2, 5, 6, 7, 8, 9, 10, 11};
enum : int { SE_OPEN = 30, SE_BUILT = 27, SE_TAB = 10, SE_IN = 4, SE_OUT = 5, SE_LEGEND = 9, SE_TOGGLE = 29, SE_MOVE = 6 };
enum : uint16_t { ROOM_REPORT = 556, ROOM_EVENT_MAP = 772, ITEM_COLLECTIBLE_MAP = 176 };
enum : uint32_t { PROGRESS_NO_PARTNER = 89, PROGRESS_ICONS = 49, PROGRESS_COLLECTIBLES = 41 };
enum : uint32_t { MODEL_MAP_PIECE = 0x40000000 };
enum : uint32_t { LINE_COLOUR = 0x65402060, LINE_VALUE = 6, LINE_BUCKET = 4, LINE_PRIORITY = 0 };
constexpr float kGridStep = 2000.0f;
// Limits of the layout's centred coordinates for markers. 352 is 32 more than half of 640, so a
// marker may slide partly over the edge before it is dropped.
constexpr float kLayoutHalfWidth = 352.0f, kLayoutHalfHeight = 281.6f;
constexpr float kDegrees = 57.295776f, kRadians = 0.017453292f;
// Ratio of 448 picture rows to 480 layout units, used to go between viewport rows and layout
// heights.
constexpr float kScreenRows = 0.93333334f, kAspect = 4.0f / 3.0f;
constexpr float kPieceVolume = 1000.0f;

float TanHalf(const CamBlock& cam) { return std::tan(cam.fov * 0.5f * kRadians); }
// The height at which the view spans 3000 units of ground from top to bottom: with a half-angle
// tangent of 0.5 that is 3000 / 0.5 * 0.5 = 3000. A tangent of zero or less would divide badly, so
// it yields a plain 3000.
float LowestHeight(const CamBlock& cam) {
  const float t = TanHalf(cam);
  return t > 0.0f ? 3000.0f / t * 0.5f : 3000.0f;
}
bool NoPartnerRule() { return (g_SystemWork->sysFlags & SYS_FLAG_SIDE_STORY) != 0; }
bool ShopFlag(uint32_t n) { return FlagWordsTest(g_SystemWork->game.shopFlags, 16, n) != 0; }
bool Progress(uint32_t n) { return GameProgressFlagTest(n) != 0; }
// Map 1 goes by an item or a progress flag, other maps by whether layer 3 is available for them.
bool CollectiblesAvailable(int map) {
  if (map == 1) return ItemFind(ITEM_COLLECTIBLE_MAP) || Progress(PROGRESS_COLLECTIBLES);
  return SsMapLayerAvailable(map, 3);
}
bool IconsAvailable(int map) { return map == 1 ? Progress(PROGRESS_ICONS) : SsMapLayerAvailable(map, 1); }

// The world position of joint n of a model, false when the model has no such joint.
bool JointPosition(ModelObject* model, int n, Vec4* out) {
  // On failure the output is left untouched, so a caller that reuses one vector still holds the
  // previous joint's position and must go by the result.
  if (!model || n < 0 || n >= model->partCount) return false;
  FrameObject* part = ModelGetPart(model, n);
  if (!part) return false;
  *out = Vec4{part->world.at(3, 0), part->world.at(3, 1), part->world.at(3, 2), 1.0f};
  return true;
}

// Hides the element when show is false or the point projects outside the layout. The point is not
// read when show is false, which lets callers pass a stale position along with it.
void PlaceMarker(SsMapWork* w, int manager, int set, int element, const Vec4& point, float degrees, bool show) {
  float x = 0.0f, y = 0.0f;
  const bool seen = show && SsMapProject(w, &g_SsMapCamera, point, &x, &y);
  if (seen) {
    L().SetPosition(manager, set, element, x, y);
    L().SetRotation(manager, set, element, degrees);
  }
  L().Show(manager, set, element, seen);
}

// Puts the camera at blend / SS_MAP_BLEND_FRAMES of the way from w->from to w->to, in a straight
// line for both eye and target. Up is the z axis because the camera looks down along y, where a y
// up would be parallel to the view. The distance is refreshed as well, since SsMapProject and
// DrawGrid scale by it.
void CameraBlend(SsMapWork* w, CamBlock* cam) {
  const float t = static_cast<float>(w->blend) / static_cast<float>(SS_MAP_BLEND_FRAMES);
  const auto mix = [t](const Vec4& a, const Vec4& b) {
    return Vec4{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 1.0f};
  };
  cam->eye = mix(w->from.eye, w->to.eye);
  cam->target = mix(w->from.target, w->to.target);
  cam->up = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
  CamCalcViewMatrix(cam);
  cam->distance = std::sqrt((cam->eye.x - cam->target.x) * (cam->eye.x - cam->target.x) +
                            (cam->eye.y - cam->target.y) * (cam->eye.y - cam->target.y) +
                            (cam->eye.z - cam->target.z) * (cam->eye.z - cam->target.z));
}

// Starts a new blend from where the camera stands now, not from the old key, so turning round in
// mid-zoom causes no jump.
void Retarget(SsMapWork* w, const SsMapCameraKey& to) {
  w->from = SsMapCameraKey{g_SsMapCamera.eye, g_SsMapCamera.target};
  w->to = to;
  w->blend = 0;
}

Vec4 PlayerPoint(const SsMapWork* w) {
  return Vec4{w->playerMap.at(3, 0), w->playerMap.at(3, 1), w->playerMap.at(3, 2), 1.0f};
}

// ---- Camera nodes ---------------------------------------------------------------------------------

enum : int { NODE_START = 0, NODE_OVERVIEW = 1, NODE_ZOOM_IN = 2, NODE_ZOOM_OUT = 3, NODE_BROWSE = 4, NODE_LEGEND = 5 };

// Common base of the camera nodes. They use the work without a null test, because the screen's Run
// returns before reaching them when there is none.
class MapNode : public SsNode {
 public:
  explicit MapNode(int links) : SsNode(links) {}
  SsMapWork* Work(SsContext* c) { return SsMapWorkGet(c); }
};

// Entered once, when the map has been built: aims the blend at the close view of the player and
// passes straight on to the zoom-in node, which carries it out.
class StartNode : public MapNode {
 public:
  StartNode() : MapNode(1) {}
  int Run(SsContext* c) override {
    SsMapWork* w = Work(c);
    Retarget(w, SsMapCloseView(c, w, PlayerPoint(w)));
    SsNodeGoTo(this, 0, c);
    return 0;
  }
};

// Plays the blend set up by Retarget, in either direction. Link 0 is the node to rest in when the
// blend ends, link 1 the zoom the other way.
class ZoomNode : public MapNode {
 public:
  explicit ZoomNode(bool in) : MapNode(2), in_(in) {}
  int Enter(SsContext*) override {
    H().Sound(in_ ? SE_IN : SE_OUT);
    return 0;
  }
  int Run(SsContext* c) override {
    SsMapWork* w = Work(c);
    const uint32_t trg = Trg();
    // Confirm during a zoom in turns it into a zoom out. The blend count restarts at 0, so the way
    // back takes the full number of frames however short it is.
    if (in_ && (trg & PADW_CONFIRM)) {
      Retarget(w, SsMapOverview(w->map));
      SsNodeGoTo(this, 1, c);
      return 0;
    }
    if (!in_ && (trg & PADW_CANCEL)) {
      Retarget(w, SsMapCloseView(c, w, PlayerPoint(w)));
      SsNodeGoTo(this, 1, c);
      return 0;
    }
    // Counting before blending makes the last frame use a factor of exactly 1, so the camera lands
    // on w->to before the next node takes over.
    if (w->blend < SS_MAP_BLEND_FRAMES) ++w->blend;
    CameraBlend(w, &g_SsMapCamera);
    if (w->blend >= SS_MAP_BLEND_FRAMES) SsNodeGoTo(this, 0, c);
    return 0;
  }

 private:
  bool in_;
};

// Rests on the whole map; either cancel or confirm zooms in on the player. The camera is not
// touched here except through the blend it prepares.
class OverviewNode : public MapNode {
 public:
  OverviewNode() : MapNode(2) {}
  int Run(SsContext* c) override {
    SsMapWork* w = Work(c);
    const uint32_t trg = Trg();
    if (trg & (PADW_CANCEL | PADW_CONFIRM)) {
      Retarget(w, SsMapCloseView(c, w, PlayerPoint(w)));
      SsNodeGoTo(this, 0, c);
    } else if (trg & PADW_MAP_LEGEND) {
      // The legend node is shared with the browse node, so its way back is set to this node each
      // time it is opened from here.
      SsNodeLink(links[1], 0, this);
      SsNodeGoTo(this, 1, c);
    }
    return 0;
  }
};

// Free movement over the map. Link 0 is not taken here; confirm uses link 1 to zoom out and the
// legend button link 2.
class BrowseNode : public MapNode {
 public:
  BrowseNode() : MapNode(3) {}
  int Run(SsContext* c) override {
    SsMapWork* w = Work(c);
    const uint32_t trg = Trg();
    if (trg & PADW_CONFIRM) {
      Retarget(w, SsMapOverview(w->map));
      SsNodeGoTo(this, 1, c);
      return 0;
    }
    if (trg & PADW_MAP_LEGEND) {
      // Makes the legend return to browsing rather than to the overview it may have been linked to
      // before.
      SsNodeLink(links[2], 0, this);
      SsNodeGoTo(this, 2, c);
      return 0;
    }
    CamBlock& cam = g_SsMapCamera;
    const float dx = cam.eye.x - cam.target.x, dy = cam.eye.y - cam.target.y, dz = cam.eye.z - cam.target.z;
    // Movement grows with the camera's distance, which keeps the apparent speed alike at all
    // heights. At a distance of 5000 the factor is 1, giving 20 units a frame sideways and 300 in
    // height.
    const float speed = std::sqrt(dx * dx + dy * dy + dz * dz) * 0.0002f;
    const uint64_t on = On();
    Vec4 move{0.0f, 0.0f, 0.0f, 0.0f};
    if (on & PADW_MENU_LEFT) move.x -= 20.0f * speed;
    if (on & PADW_MENU_RIGHT) move.x += 20.0f * speed;
    if (on & PADW_MENU_UP) move.z -= 20.0f * speed;
    if (on & PADW_MENU_DOWN) move.z += 20.0f * speed;
    // The held buttons take precedence over the stick, which is read only when neither is down.
    if (on & PADW_TAB_NEXT)
      move.y -= 300.0f * speed;
    else if (on & PADW_TAB_PREVIOUS)
      move.y += 300.0f * speed;
    else
      move.y += g_PadWork.SUB_STICK_Y * -0.015f * 300.0f * speed;
    const SsMapView* view = SsMapViewOf(w->map);
    // The upper limit is raised to the lowest height where the view's own height is smaller,
    // because std::clamp needs its lower bound not to exceed the upper one.
    const float height = std::clamp(cam.eye.y + move.y, LowestHeight(cam), std::max(LowestHeight(cam), view->eyeHeight));
    move.y = height - cam.eye.y;
    if (const SsMapBounds* b = SsMapBoundsOf(w->map)) {
      // The target is what gets limited, and the step is cut to what remains: 5 units before maxX,
      // a step of 20 becomes 5. Eye and target then move by the same step, so the viewing angle
      // sideways is unchanged.
      move.x = std::clamp(cam.target.x + move.x, b->minX, b->maxX) - cam.target.x;
      move.z = std::clamp(cam.target.z + move.z, b->minZ, b->maxZ) - cam.target.z;
    }
    cam.eye = Vec4{cam.eye.x + move.x, cam.eye.y + move.y, cam.eye.z + move.z, 1.0f};
    // The target keeps its height while the eye's changes, so moving in y works as a zoom.
    cam.target = Vec4{cam.target.x + move.x, cam.target.y, cam.target.z + move.z, 1.0f};
    CamCalcViewMatrix(&cam);
    return 0;
  }
};

// Switches the marker layers on and off with a cursor over four rows. Link 0 is rewritten by
// whichever node opens the legend, and closing always goes through it.
class LegendNode : public MapNode {
 public:
  LegendNode() : MapNode(2) {}
  int Enter(SsContext* c) override {
    SsMapWork* w = Work(c);
    w->legendCursor = 0;
    L().Show(S, SET_LEGEND, EL_LEGEND_HIGHLIGHT, true);
    Highlight(w);
    // The covers lie over rows 1 to 3 whose layer cannot be shown yet; their tests have to agree
    // with Available, which decides whether confirm does anything on the row.
    L().Show(S, SET_LEGEND, EL_COVER, !Progress(PROGRESS_ICONS));
    L().Show(S, SET_LEGEND, EL_COVER + 1, !(SsMapHasMapItem(w->map) && g_SystemWork->game.currentRoom != ROOM_REPORT));
    L().Show(S, SET_LEGEND, EL_COVER + 2, !(ItemFind(ITEM_COLLECTIBLE_MAP) || Progress(PROGRESS_COLLECTIBLES)));
    H().Sound(SE_LEGEND);
    return 0;
  }
  int Leave(SsContext*) override {
    L().Show(S, SET_LEGEND, EL_LEGEND_HIGHLIGHT, false);
    L().SetFrame(S, SET_LEGEND, EL_LEGEND_ANCHOR, 0);
    H().Sound(SE_OUT);
    return 0;
  }
  int Run(SsContext* c) override {
    SsMapWork* w = Work(c);
    const uint32_t trg = Trg();
    if (trg & (PADW_CANCEL | PADW_MAP_LEGEND)) {
      SsNodeGoTo(this, 0, c);
      return 0;
    }
    if (trg & PADW_CONFIRM) {
      if (Available(w, w->legendCursor)) {
        // A set bit means the layer is hidden, and PlaceMarkers reads the word in the same frame.
        // It lives in the context, so the choice survives the work that Leave destroys.
        c->mapWord ^= 1u << w->legendCursor;
        H().Sound(SE_TOGGLE);
      }
    } else if (g_PadWork.REP & (PADW_MENU_UP | PADW_MENU_DOWN)) {
      // Up adds 3 instead of subtracting 1, so the remainder never sees a negative number: from
      // row 0 up gives 3, from row 3 down gives 0.
      w->legendCursor = static_cast<uint8_t>((w->legendCursor + ((g_PadWork.REP & PADW_MENU_UP) ? 3 : 1)) % 4);
      Highlight(w);
      H().Sound(SE_MOVE);
    }
    for (int k = 0; k < 4; ++k) L().Show(S, SET_LEGEND, EL_LEGEND_ON + k, !(c->mapWord & (1u << k)));
    return 0;
  }

 private:
  // Whether the row may be toggled. The row number is also the bit in mapWord, so the order here
  // must match the masks in PlaceMarkers: 0x1 layer 4, 0x2 icons, 0x4 treasures, 0x8 collectibles.
  static bool Available(const SsMapWork* w, int cursor) {
    switch (cursor) {
      case 0: return SsMapLayerAvailable(w->map, 4);
      case 1: return Progress(PROGRESS_ICONS);
      case 2: return SsMapHasMapItem(w->map);
      default: return ItemFind(ITEM_COLLECTIBLE_MAP) || Progress(PROGRESS_COLLECTIBLES);
    }
  }
  // Takes the row's position from the layout itself, so the highlight follows if the layout data
  // is changed.
  void Highlight(const SsMapWork* w) {
    float x, y;
    L().GetPosition(S, SET_LEGEND, EL_LEGEND_ANCHOR + w->legendCursor, &x, &y);
    L().SetPosition(S, SET_LEGEND, EL_LEGEND_HIGHLIGHT, x, y);
  }
};

// ---- Building ---------------------------------------------------------------------------------------

const uint8_t* ObjectsSlot(const SsMapWork* w, uint32_t slot, uint32_t* size) {
  return DataPackSlotSized(w->objects, w->objectsSize, slot, size);
}

// Hands out live pool slots in rising order and never goes back; null means the pool is used up.
// Rooms and doors later find their models as first slot + k, which relies on the slots of one run
// following each other without a gap.
ScreenModel* NextModel(SsMapWork* w) {
  while (w->nextSlot < static_cast<int>(g_ScreenModelPool.Capacity())) {
    ScreenModel* m = ScreenModelAt(static_cast<uint32_t>(w->nextSlot++));
    if (m && UnitIsLive(m)) return m;
  }
  return nullptr;
}

// Makes one model for each drawable piece in a room's block. The block's last two entries are
// floor meshes for MapMatrix, not models: with a count of 4, entries 0 and 1 are pieces, 2 the
// world mesh and 3 the map mesh. A block too short for a count gives no pieces.
void BuildRooms(SsContext* c, SsMapWork* w) {
  uint32_t texSize = 0;
  uint8_t* roomTex = const_cast<uint8_t*>(SsScreenSlot(c, MAP_SLOT_ROOM_TEX, &texSize));
  for (int r = 0; r < w->roomCount; ++r) {
    const SsMapRoom& room = w->rooms[r];
    const uint32_t count = room.blockSize >= 4 ? KbnLoadU32(room.block) : 0;
    const uint32_t pieces = count >= 2 ? count - 2 : 0;
    w->firstSlot[r] = static_cast<uint8_t>(w->nextSlot);
    for (uint32_t j = 0; j < pieces; ++j) {
      uint32_t size = 0;
      uint8_t* piece = const_cast<uint8_t*>(DataPackSlotSized(room.block, room.blockSize, j, &size));
      ScreenModel* m = NextModel(w);
      if (!m) break;  // the pool is used up: the other pieces are left out
      m->id = static_cast<uint8_t>(r);
      // Counted before the data is set, so a piece that fails to load still holds its place and
      // slot firstSlot + k remains piece k.
      ++w->slotCount[r];
      if (!piece || !ModelSetData(m, piece, size, roomTex, texSize)) continue;
      char name[64];
      // Piece 0 bears the plain room name; the others add their number in two hex digits, so piece
      // 10 ends in _0a.
      if (j == 0)
        std::snprintf(name, sizeof name, "XFile\\Sub\\map\\%s.pmd", room.name);
      else
        std::snprintf(name, sizeof name, "XFile\\Sub\\map\\%s_%02x.pmd", room.name, j);
      ModelPmdAttach(name, m, nullptr, 1);
      m->flags |= MODEL_MAP_PIECE;
      const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, extent{kPieceVolume, kPieceVolume, 0.0f, 0.0f};
      ModelVolumeSet(&m->volume, 0, 0, &centre, &extent, 0);
      m->drawClass = 2;
      m->depthMode = 3;
      // The world matrices must be ready when this function ends: MapMatrix reads the first
      // piece's matrix and RoomLevel the joint heights later in the same build step.
      m->Update();
    }
  }
}

// The player's (or partner's) place on the map from the matrix kept at the visit's start.
bool MapMatrix(SsMapWork* w, const Mtx44& world, Mtx44* out) {
  // 255 marks that the player's room is not in the list; there is then no mesh to find a place
  // with, and the marker stays hidden.
  if (w->playerIndex == 255 || w->playerIndex >= w->roomCount) return false;
  const SsMapRoom& room = w->rooms[w->playerIndex];
  const uint32_t count = room.blockSize >= 4 ? KbnLoadU32(room.block) : 0;
  // Both meshes are needed, and a smaller count would wrap round in count - 2.
  if (count < 2) return false;
  uint32_t worldSize = 0, mapSize = 0;
  const uint8_t* worldMesh = DataPackSlotSized(room.block, room.blockSize, count - 2, &worldSize);
  const uint8_t* mapMesh = DataPackSlotSized(room.block, room.blockSize, count - 1, &mapSize);
  const float x = world.at(3, 0), y = world.at(3, 1), z = world.at(3, 2);
  float above = 100000.0f, below = 100000.0f;
  const bool deep = (g_SystemWork->game.status1 & 0x4000u) != 0;
  static constexpr uint16_t kTightRooms[] = {263, 271, 535, 800, 1288, 1308};
  // SsMapFloorPosition takes the lowest triangle within the height window, so rooms with floors
  // above one another need a narrow window. With floors at 0 and 3000 and the player at 3000, the
  // wide window would pick 0; one of 1000 each way leaves just 3000.
  if (count == 4) {
    above = below = 1000.0f;
  } else if (std::find(std::begin(kTightRooms), std::end(kTightRooms), room.room) != std::end(kTightRooms)) {
    // These rooms are limited to 1500 both ways, unless the status bit is set, which opens the
    // window far downwards.
    above = 1500.0f;
    below = deep ? 1000000.0f : 1500.0f;
  } else if (deep) {
    below = 1000000.0f;
  }
  Vec4 onMap;
  if (!SsMapFloorPosition(worldMesh, worldSize, mapMesh, mapSize, x, y, z, above, below, &onMap)) return false;
  Mtx44 turn, local;
  // The room may lie turned on the map, so the heading is turned by its yaw. Only the rotation of
  // the product counts, as its translation is replaced by the floor point next.
  MtxMakeRotAxis(&turn, 'y', room.yaw * kRadians);
  MtxMul(&turn, &world, &local);
  local.at(3, 0) = onMap.x;
  local.at(3, 1) = onMap.y;
  local.at(3, 2) = onMap.z;
  // The floor point is in the room's own map space; the first piece's world matrix carries it to
  // where the room lies on the whole map. A room without a piece keeps the local matrix.
  ScreenModel* piece = w->slotCount[w->playerIndex] ? ScreenModelAt(w->firstSlot[w->playerIndex]) : nullptr;
  if (piece)
    MtxMul(&piece->world, &local, out);
  else
    *out = local;
  return true;
}

// Height of joint 0 in steps of 100, rounded: 210 gives 2. BuildStep derives playerFloor with the
// same step, so the two can be compared.
int RoomLevel(ScreenModel* m) {
  Vec4 p;
  if (!JointPosition(m, 0, &p)) return 0;
  return static_cast<int>(std::lround(p.y * 0.01f));
}

// Paints the rooms once, at the end of the build. The colours are read from elements of the layout
// set SET_COLOURS, which serves as a palette; hidden rooms lose their bound flag and get no
// colour.
void ColourRooms(SsContext* c, SsMapWork* w) {
  for (int r = 0; r < w->roomCount; ++r) {
    const int state = SsMapRoomState(c, w->rooms[r].room);
    for (int k = 0; k < w->slotCount[r]; ++k) {
      ScreenModel* m = ScreenModelAt(w->firstSlot[r] + static_cast<uint32_t>(k));
      if (!m) continue;
      // The level matters just for the later pieces of the current room, so it is passed as 0
      // elsewhere.
      const int element = SsMapPieceColour(state, k, state == SS_ROOM_CURRENT && k > 0 ? RoomLevel(m) : 0, c->playerFloor);
      if (state == SS_ROOM_HIDDEN) {
        m->flags &= ~UNIT_DATA_BOUND;
        continue;
      }
      uint8_t rgba[4] = {};
      L().GetColour(S, SET_COLOURS, element, rgba);
      for (ModelData* node = m->dataList; node; node = ModelDataAt(node, 1)) ModelDataSetColour(node, rgba[0], rgba[1], rgba[2]);
    }
  }
}

// Makes one pool model per table entry. An entry with a negative joint is the locator, whose
// joints give the positions of the doors after it, so it has to come before them in the table.
void BuildDoors(SsContext* c, SsMapWork* w) {
  int count = 0;
  const SsMapDoor* doors = SsMapDoors(w->map, &count);
  uint32_t locSize = 0, doorSize = 0, doorTexSize = 0;
  uint8_t* locator = const_cast<uint8_t*>(ObjectsSlot(w, OBJECTS_SLOT_LOCATOR, &locSize));
  uint8_t* door = const_cast<uint8_t*>(SsScreenSlot(c, MAP_SLOT_DOOR, &doorSize));
  uint8_t* doorTex = const_cast<uint8_t*>(SsScreenSlot(c, MAP_SLOT_DOOR_TEX, &doorTexSize));
  w->doorFirst = w->nextSlot;
  ScreenModel* locatorModel = nullptr;
  for (int k = 0; k < count; ++k) {
    ScreenModel* m = NextModel(w);
    if (!m) break;
    // Counted for the locator and for failed doors too, so that entry k is always found at
    // doorFirst + k by ColourDoors.
    ++w->doorCount;
    if (doors[k].joint < 0) {
      locatorModel = m;
      if (locator && ModelSetData(m, locator, locSize, nullptr, 0)) m->Update();
      // The locator serves for its joint positions alone. Its bound flag is cleared after Update
      // has placed the joints.
      m->flags &= ~UNIT_DATA_BOUND;
      continue;
    }
    Vec4 at;
    if (!door || !ModelSetData(m, door, doorSize, doorTex, doorTexSize)) continue;
    ModelPmdAttach("XFile\\Sub\\map\\door.pmd", m, nullptr, 1);
    // Without a locator or such a joint the door keeps the position it has.
    if (JointPosition(locatorModel, doors[k].joint, &at)) m->position = at;
    m->rotation = Vec4{0.0f, doors[k].yaw * kRadians, 0.0f, 0.0f};
    m->Update();
  }
}

// Runs in every frame after the build, unlike ColourRooms, so a door's colour follows the flags
// and the inventory. The loop stops at doorCount, which is below the table's count when the pool
// ran out.
void ColourDoors(SsMapWork* w) {
  int count = 0;
  const SsMapDoor* doors = SsMapDoors(w->map, &count);
  for (int k = 0; k < w->doorCount && k < count; ++k) {
    if (doors[k].joint < 0) continue;
    ScreenModel* m = ScreenModelAt(static_cast<uint32_t>(w->doorFirst + k));
    if (!m) continue;
    const int element = SsMapDoorColour(doors[k]);
    uint8_t rgba[4] = {};
    L().GetColour(S, SET_COLOURS, element, rgba);
    for (ModelData* node = m->dataList; node; node = ModelDataAt(node, 1)) ModelDataSetColour(node, rgba[0], rgba[1], rgba[2]);
  }
}

// Loads the marker layers, models used for the positions of their joints. A layer the map does not
// have gets the empty model, but its pointer stays null and its joint count 0, and these two are
// what the marker code tests.
void BuildLayers(SsContext* c, SsMapWork* w) {
  const uint8_t* flags = SsMapLayerFlags(w->map);
  uint32_t emptySize = 0, texSize = 0;
  uint8_t* empty = const_cast<uint8_t*>(SsScreenSlot(c, MAP_SLOT_EMPTY_LAYER, &emptySize));
  uint8_t* tex = const_cast<uint8_t*>(SsScreenSlot(c, MAP_SLOT_LAYER_TEX, &texSize));
  for (int k = 0; k < SS_MAP_LAYERS; ++k) {
    uint32_t size = 0;
    uint8_t* block = flags[k] ? const_cast<uint8_t*>(ObjectsSlot(w, OBJECTS_SLOT_LAYER0 + static_cast<uint32_t>(k), &size))
                              : empty;
    if (!flags[k]) size = emptySize;
    ModelObject* m = &w->layers[k];
    w->layer[k] = nullptr;
    w->joints[k] = 0;
    if (!block || !ModelSetData(m, block, size, tex, texSize)) continue;
    m->Update();
    w->layer[k] = flags[k] ? m : nullptr;
    w->joints[k] = flags[k] ? m->partCount : 0;
  }
}

// Draws the ground grid, cut to the map's bounds and to what the camera can see, with a tenth
// added as margin.
void DrawGrid(SsContext* c, SsMapWork* w) {
  const SsMapBounds* b = SsMapBoundsOf(w->map);
  if (!b) return;
  const CamBlock& cam = g_SsMapCamera;
  const float halfZ = TanHalf(cam) * cam.distance * 1.1f, halfX = halfZ * kAspect;
  const float minX = std::max(b->minX, cam.target.x - halfX), maxX = std::min(b->maxX, cam.target.x + halfX);
  const float minZ = std::max(b->minZ, cam.target.z - halfZ), maxZ = std::min(b->maxZ, cam.target.z + halfZ);
  // The seen area lies wholly outside the bounds, so there is nothing to draw.
  if (minX > maxX || minZ > maxZ) return;
  // Starting at a multiple of the step keeps the lines fixed to the ground while the camera moves:
  // with minX at -4500 the first line is at -4000.
  for (float x = std::ceil(minX / kGridStep) * kGridStep; x <= maxX; x += kGridStep)
    SsDrawLine(&c->draw, Vec4{x, 0.0f, minZ, 1.0f}, Vec4{x, 0.0f, maxZ, 1.0f}, LINE_COLOUR, LINE_VALUE, 1, 0,
               LINE_BUCKET, LINE_PRIORITY);
  for (float z = std::ceil(minZ / kGridStep) * kGridStep; z <= maxZ; z += kGridStep)
    SsDrawLine(&c->draw, Vec4{minX, 0.0f, z, 1.0f}, Vec4{maxX, 0.0f, z, 1.0f}, LINE_COLOUR, LINE_VALUE, 1, 0,
               LINE_BUCKET, LINE_PRIORITY);
}

// The last set flag in the table wins, so the table runs from early to late: with entries 0 and 2
// set the result is joint 3. With none set it is joint 0.
int ObjectiveJoint(int map) {
  int count = 0;
  const uint16_t* flags = SsMapObjectiveFlags(map, &count);
  int joint = 0;
  for (int k = 0; k < count; ++k)
    if (Progress(flags[k])) joint = k + 1;
  return joint;
}

// The joint of icon type i on maps 1 and 2 (-1: not shown), the layer's own joint i elsewhere.
int IconJoint(int map, int type) {
  // On map 1 the flags are tested in order of precedence: type 1 with both 25 and 11 set gives
  // joint 2, not 1. The result -1 hides the icon.
  if (map == 1) {
    switch (type) {
      case 0: return Progress(49) ? 0 : -1;
      case 1: return Progress(25) ? 2 : Progress(11) ? 1 : Progress(49) ? 5 : -1;
      case 2: return Progress(11) ? 3 : Progress(28) ? 4 : Progress(49) ? 6 : -1;
      case 3: return Progress(11) ? 7 : -1;
      default: return -1;
    }
  }
  // Flag 88 exchanges two icons on map 2: type 2 shows until it is set, type 7 afterwards.
  if (map == 2 && ((type == 7 && !Progress(88)) || (type == 2 && Progress(88)))) return -1;
  return type;
}

// Sets all markers anew in each built frame, hiding as well as showing, since both the camera and
// the legend's choice may have changed.
void PlaceMarkers(SsContext* c, SsMapWork* w) {
  const bool eventMap = c->request == SS_REQUEST_MAP && c->requestMode && g_SystemWork->game.currentRoom == ROOM_EVENT_MAP;
  // Heading from the matrix's z axis, half a turn added: an unturned matrix gives 180 degrees.
  const auto heading = [](const Mtx44& m) { return std::atan2(m.at(2, 0), m.at(2, 2)) * kDegrees + 180.0f; };
  PlaceMarker(w, S, SET_MARKERS, EL_PLAYER, PlayerPoint(w), heading(w->playerMap), w->playerShown && !eventMap);
  const Vec4 partner{w->partnerMap.at(3, 0), w->partnerMap.at(3, 1), w->partnerMap.at(3, 2), 1.0f};
  PlaceMarker(w, S, SET_MARKERS, EL_PARTNER, partner, heading(w->partnerMap), w->partnerShown && !eventMap);
  Vec4 p;
  const bool objective = w->layer[0] && JointPosition(w->layer[0], ObjectiveJoint(w->map), &p);
  PlaceMarker(w, S, SET_MARKERS, EL_OBJECTIVE, p, 0.0f, objective);
  const uint32_t hidden = c->mapWord;
  // Joint numbers double as element numbers in the panel sets, here and in the two loops further
  // down.
  for (int k = 0; k < w->joints[4]; ++k)
    PlaceMarker(w, P, PANEL_LAYER4, k, JointPosition(w->layer[4], k, &p) ? p : Vec4{}, 0.0f,
                !(hidden & 0x1) && JointPosition(w->layer[4], k, &p));
  const bool icons = !(hidden & 0x2) && IconsAvailable(w->map);
  for (int type = 0; type < 8; ++type) {
    const int joint = IconJoint(w->map, type);
    const bool has = icons && joint >= 0 && JointPosition(w->layer[1], joint, &p);
    PlaceMarker(w, S, SET_MARKERS, kIconElements[type], p, 0.0f, has);
  }
  int treasures = 0;
  const uint8_t* shop = SsMapTreasureFlags(w->map, &treasures);
  const bool treasureLayer = !(hidden & 0x4) && SsMapHasMapItem(w->map);
  for (int k = 0; k < w->joints[2]; ++k) {
    const bool has = treasureLayer && JointPosition(w->layer[2], k, &p);
    PlaceMarker(w, P, PANEL_TREASURES, k, p, 0.0f, has);
    // A treasure has two elements at the same place, k for the marker and k + 16 for the taken
    // mark over it, so a layer can hold no more than 16 of them without overlap. A table value of
    // 0 means there is no flag, and the taken mark stays off.
    const bool taken = has && k < treasures && shop[k] && ShopFlag(shop[k]);
    PlaceMarker(w, P, PANEL_TREASURES, k + 16, p, 0.0f, taken);
  }
  const bool collectibles = !(hidden & 0x8) && CollectiblesAvailable(w->map);
  int shown = 0;
  for (int k = 0; k < w->joints[3]; ++k) {
    bool has = collectibles && JointPosition(w->layer[3], k, &p);
    // On map 1 a collectible also needs its scenery pair to be unset; other maps show all the
    // joints of the layer.
    if (has && w->map == 1) has = SceneryPairUnset(1, k) != 0;
    shown += has;
    PlaceMarker(w, P, PANEL_COLLECTIBLES, k, p, 0.0f, has);
  }
  if (w->map == 1) {
    const int total = w->joints[3], collected = total - shown;
    L().Show(S, SET_LEGEND, EL_COUNTERS, true);
    // One digit to an element, units first: 37 puts 7 in element 18 and 3 in element 17. Numbers
    // from 100 up show their last two digits.
    L().SetPicture(S, SET_LEGEND, 18, collected % 10);
    L().SetPicture(S, SET_LEGEND, 17, collected / 10 % 10);
    L().SetPicture(S, SET_LEGEND, 21, total % 10);
    L().SetPicture(S, SET_LEGEND, 20, total / 10 % 10);
  }
}

// Needed on entry because PlaceMarkers does not run until the map is built, and the freshly loaded
// elements would otherwise be left as the layout has them.
void HideMarkers() {
  for (int e : {EL_PLAYER, EL_PARTNER, EL_OBJECTIVE}) L().Show(S, SET_MARKERS, e, false);
  for (int e : kIconElements) L().Show(S, SET_MARKERS, e, false);
}

// Builds the map over several frames, at most one step per call: ask for the objects file, wait
// for it, then make all models in one go. The work's built flag ends the sequence.
void BuildStep(SsContext* c, SsMapWork* w) {
  switch (w->buildStep) {
    case 0: {
      const int caption = (w->map == 1 || w->map == 11 || w->map == 18 || w->map == 19) ? 49
                          : ((w->map >= 2 && w->map <= 4) || w->map == 12 || w->map == 20) ? 50
                                                                                           : 51;
      L().Show(S, SET_LEGEND, caption, true);
      char name[SS_PATH_SIZE];
      if (!SsMapObjectFileName(w->map, name, sizeof name)) return;
      w->request = DvdReadName(name, w->objects, w->objectsCapacity, 0, 0, 0, 0);
      // A refused request is tried again next frame. With no buffer to read into, the step moves
      // on and the next one treats the file as failed.
      if (w->request > 0 || !w->objects) w->buildStep = 1;
      return;
    }
    case 1: {
      char name[SS_PATH_SIZE];
      SsMapObjectFileName(w->map, name, sizeof name);
      // 0 means still reading, a negative answer failure. A failed read goes on with a size of 0
      // instead of holding the screen on this step.
      const int answer = w->objects ? SsPollFile(w->request, name, w->objectsCapacity, &w->objectsSize) : -1;
      if (answer == 0) return;
      if (answer < 0) w->objectsSize = 0;
      w->buildStep = 2;
      return;
    }
    case 2: {
      // Holds the heavy step back until the opening animation is over; an end time of 0 means
      // there is none to wait for.
      if (!(L().Ended(S, SET_LEGEND, EL_OPENING) & 0x1) && L().EndTime(S, SET_LEGEND, EL_OPENING) > 0) return;
      const uint16_t room = c->mapRoom ? c->mapRoom : g_SystemWork->game.currentRoom;
      // The order below matters. Rooms come first, since placing the player needs their matrices;
      // the player's floor must be known before ColourRooms compares levels with it. Map 0 has no
      // rooms.
      w->roomCount = w->map ? SsMapBuildRoomList(w->map, w->objects, w->objectsSize, room, w->rooms, &w->pieces, &w->playerIndex) : 0;
      BuildRooms(c, w);
      w->playerShown = MapMatrix(w, c->playerMatrix, &w->playerMap);
      c->playerFloor = static_cast<uint8_t>(std::lround(w->playerMap.at(3, 1) * 0.01f));
      // The partner is placed with the meshes of the player's room, so a partner standing off that
      // room's floor gets no marker.
      w->partnerShown = g_PartnerUnit && g_PartnerUnit->id == 3 && MapMatrix(w, c->partnerMatrix, &w->partnerMap);
      BuildDoors(c, w);
      BuildLayers(c, w);
      ColourRooms(c, w);
      w->built = 1;
      H().Sound(SE_BUILT);
      return;
    }
    default: return;
  }
}

}  // namespace

// ---- Geometry -------------------------------------------------------------------------------------

bool SsMapProject(const SsMapWork* w, const CamBlock* cam, const Vec4& p, float* x, float* y) {
  // Turns a map point into centred layout coordinates. The scale comes from the camera's distance,
  // not from the point's own depth: at distance 10000, tangent 0.5 and a viewport 640 wide it is
  // 640 / 13333 = 0.048, so 1000 units to the right become 48. The outputs are written only on
  // success.
  if (!w || !cam || cam->distance <= 0.0f) return false;
  const Vec4 d{p.x - cam->eye.x, p.y - cam->eye.y, p.z - cam->eye.z, 0.0f};
  const auto dot = [](const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
  // The back axis points away from the view, so the sign is turned to make depth positive in front
  // of the camera.
  const float depth = -dot(d, cam->back);
  if (depth < g_ViewNear) return false;
  const float t = TanHalf(*cam);
  if (t <= 0.0f || w->viewport.sizeX <= 0.0f) return false;
  const float scale = w->viewport.sizeX / (2.0f * cam->distance * t * kAspect);
  const float sx = dot(d, cam->right) * scale + (w->viewport.centreX - 320.0f);
  // The viewport centre counts rows downwards from the top, the layout upwards from the middle:
  // row 224 is 240 layout units, hence 0.
  const float sy = dot(d, cam->up) * scale + (240.0f - w->viewport.centreY / kScreenRows);
  if (sx < -kLayoutHalfWidth || sx > kLayoutHalfWidth || sy < -kLayoutHalfHeight || sy > kLayoutHalfHeight) return false;
  *x = sx;
  *y = sy;
  return true;
}

// Turns a centred layout rectangle into a viewport on a 640 by 448 picture, first widening the
// shorter side to 4:3. A 400 by 200 box at the origin becomes 400 by 300, so left is 120, top 84,
// height 280 and the centre 320, 224. Negative sizes count as positive.
SsMapViewport SsMapViewportFrom(float x, float y, float width, float height) {
  SsMapViewport v;
  float w = std::fabs(width), h = std::fabs(height);
  if (h <= 0.75f * w)
    h = 0.75f * w;
  else
    w = 1.3333334f * h;
  v.left = x - w / 2.0f + 320.0f;
  v.top = (240.0f - y - h / 2.0f) * kScreenRows;
  v.width = w;
  v.height = h * kScreenRows;
  v.sizeX = w;
  v.sizeY = h * kScreenRows;
  v.centreX = v.left + v.width / 2.0f;
  v.centreY = v.top + v.height / 2.0f;
  return v;
}

// Fits a camera to a viewport smaller than the screen: moving the eye back by 640 / width shrinks
// the picture, so a width of 320 doubles the distance. It changes the camera it is given, so it
// must be applied to a fresh copy each frame or the shifts would add up.
void SsMapApplyProjection(CamBlock* cam, const SsMapViewport& v) {
  if (v.width <= 0.0f) return;  // a viewport without width keeps the camera as it is
  // Kept from before the eye is moved, because the shifts below are reckoned with the unfitted
  // distance.
  const float distance = cam->distance;
  CamSetEyeDistance(cam, distance * 640.0f / v.width);
  const float t = TanHalf(*cam);
  // Slides the view so that its middle falls on the viewport's centre; a centre of 320, 224 gives
  // no shift. The factors are 1/640 and 1/448, and 1.4285715 is 640/448.
  const float shiftX = t * (640.0f - 2.0f * v.centreX) * 0.0015625f * distance * 1.4285715f;
  const float shiftY = t * (448.0f - 2.0f * v.centreY) * 0.002232143f * distance;
  cam->eye.x += shiftX;
  cam->target.x += shiftX;
  cam->eye.y += shiftY;
  cam->target.y += shiftY;
  cam->eye.z += 1.0f;
  cam->target.z -= 1.0f;
}

namespace {

struct Triangle {
  Vec4 v[3];
};

// A mesh is a 4-byte count followed by 36 bytes per triangle, three corners of three floats. The
// index is not checked here, so k must be below what TriangleCount gave for the same mesh.
bool ReadTriangle(const uint8_t* mesh, uint32_t k, Triangle* t) {
  const uint8_t* at = mesh + 4 + k * 36;
  for (int i = 0; i < 3; ++i) {
    float f[3];
    for (int j = 0; j < 3; ++j) {
      // The bytes are loaded as an integer and copied over as bits; a numeric conversion would
      // give a different value.
      const uint32_t bits = KbnLoadU32(at + 12 * i + 4 * j);
      std::memcpy(&f[j], &bits, sizeof f[j]);
    }
    t->v[i] = Vec4{f[0], f[1], f[2], 1.0f};
  }
  return true;
}

// Gives 0 for a mesh whose count does not fit its size: 76 bytes hold two triangles, so a count of
// 3 is rejected. Dividing the size avoids the overflow that multiplying a large count by 36 could
// bring.
uint32_t TriangleCount(const uint8_t* mesh, uint32_t size) {
  if (!mesh || size < 4) return 0;
  const uint32_t n = KbnLoadU32(mesh);
  return n <= (size - 4) / 36 ? n : 0;
}

}  // namespace

// Carries a world position over to the map through two meshes with matching triangles. It finds
// the world triangle under (x, z), keeps the position's weights within it, and applies them to the
// triangle of the same number in the map mesh, so the map may be drawn in another shape or scale
// than the room.
bool SsMapFloorPosition(const uint8_t* worldMesh, uint32_t worldSize, const uint8_t* mapMesh, uint32_t mapSize, float x,
                        float y, float z, float above, float below, Vec4* out) {
  const uint32_t n = TriangleCount(worldMesh, worldSize);
  // Triangles are matched by number, so meshes of unequal count cannot be used together.
  if (n == 0 || n != TriangleCount(mapMesh, mapSize)) return false;
  bool hit = false;
  float bestY = 0.0f, bestU = 0.0f, bestV = 0.0f;
  uint32_t best = 0;
  for (uint32_t k = 0; k < n; ++k) {
    Triangle t;
    ReadTriangle(worldMesh, k, &t);
    // Barycentric coordinates of (x, z) in the triangle's x-z projection.
    const float ax = t.v[0].x, az = t.v[0].z;
    const float e1x = t.v[1].x - ax, e1z = t.v[1].z - az, e2x = t.v[2].x - ax, e2z = t.v[2].z - az;
    const float det = e1x * e2z - e2x * e1z;
    // Seen from above the triangle has no area, as with a wall, and the weights cannot be worked
    // out.
    if (det == 0.0f) continue;
    const float px = x - ax, pz = z - az;
    const float u = (px * e2z - e2x * pz) / det, v = (e1x * pz - px * e1z) / det;
    // Edges count as inside, so a point on the border of two triangles is not lost between them.
    if (u < 0.0f || v < 0.0f || u + v > 1.0f) continue;
    const float hy = t.v[0].y + u * (t.v[1].y - t.v[0].y) + v * (t.v[2].y - t.v[0].y);
    if (hy > y + above || hy < y - below) continue;
    // The lowest floor in the window wins, and the first one on equal height. The caller's window
    // is therefore what separates storeys.
    if (!hit || hy < bestY) {
      hit = true;
      bestY = hy;
      bestU = u;
      bestV = v;
      best = k;
    }
  }
  if (!hit) return false;
  Triangle m;
  // With u 0.5 and v 0.25 the point is corner 0 plus half of the first edge and a quarter of the
  // second.
  ReadTriangle(mapMesh, best, &m);
  *out = Vec4{m.v[0].x + bestU * (m.v[1].x - m.v[0].x) + bestV * (m.v[2].x - m.v[0].x),
              m.v[0].y + bestU * (m.v[1].y - m.v[0].y) + bestV * (m.v[2].y - m.v[0].y),
              m.v[0].z + bestU * (m.v[1].z - m.v[0].z) + bestV * (m.v[2].z - m.v[0].z), 1.0f};
  return true;
}

// Picks the palette element for a door. An open door wins over a held key, and a key over locked;
// a door without a key number can never get the key colour.
int SsMapDoorColour(const SsMapDoor& d) {
  bool open = d.lock == SS_DOOR_OPEN;
  if (d.lock == SS_DOOR_PROGRESS) open = Progress(d.flag);
  if (d.lock == SS_DOOR_FLAG_WORD) open = FlagWordsTest(g_SystemWork->game.stageFlags, 5, d.flag) != 0;
  if (open) return EL_DOOR_OPEN;
  return d.key != SS_DOOR_NO_KEY && ItemFind(d.key) ? EL_DOOR_KEY : EL_DOOR_LOCKED;
}

// The room state is itself the palette element, except for later pieces of the current room on
// another floor than the player's. Those count up from 5 and are held within 5 to 10: level 2
// gives 7, level 9 gives 10, a negative level 5.
int SsMapPieceColour(int state, int piece, int level, int playerFloor) {
  if (state != SS_ROOM_CURRENT || piece == 0 || level == playerFloor) return state;
  return std::clamp(int{EL_FLOOR} + level, int{EL_FLOOR}, 10);
}

// The view is used without a null test, so the map number must be one that SsMapViewOf knows.
SsMapCameraKey SsMapOverview(int map) {
  const SsMapView* v = SsMapViewOf(map);
  return SsMapCameraKey{Vec4{v->eyeX, v->eyeHeight, v->eyeZ, 1.0f}, Vec4{v->targetX, 0.0f, v->targetZ, 1.0f}};
}

// Frames a piece of ground from straight above. The usual 9600 by 6400 window gives max(6400,
// 7200) * 1.25 = 9000, which at a tangent of 0.5 is a height of 18000; the result is never above
// the overview's own height.
SsMapCameraKey SsMapCloseView(const SsContext* c, const SsMapWork* w, const Vec4& player) {
  const CamBlock& cam = g_SsMapCamera;
  float minX = player.x - 4800.0f, maxX = player.x + 4800.0f, minZ = player.z - 3200.0f, maxZ = player.z + 3200.0f;
  const bool eventMap = (c->request == SS_REQUEST_MAP && c->requestMode) || (g_SystemWork->roomFlags2 & 0x10000000u);
  const bool small = w->map >= 11 && w->map <= 14;
  if (eventMap && small) {
    minX = player.x - 160.0f;
    maxX = player.x + 160.0f;
    minZ = player.z - 120.0f;
    maxZ = player.z + 120.0f;
  } else if (eventMap) {
    // Here the window spans from the player to the objective. If there is no objective joint, the
    // usual window around the player stays.
    Vec4 p;
    if (w->layer[0] && JointPosition(w->layer[0], ObjectiveJoint(w->map), &p)) {
      minX = std::min(player.x, p.x);
      maxX = std::max(player.x, p.x);
      minZ = std::min(player.z, p.z);
      maxZ = std::max(player.z, p.z);
    }
  }
  const float t = TanHalf(cam) > 0.0f ? TanHalf(cam) : 1.0f;
  float height = 1.25f * std::max(maxZ - minZ, 0.75f * (maxX - minX)) / t;
  const float lowest = LowestHeight(cam);
  // A very small window, such as a player standing right on the objective, would bring the eye
  // down to the ground.
  if (height <= lowest) height = 2.0f * lowest;
  height = std::min(height, SsMapViewOf(w->map)->eyeHeight);
  const float cx = (minX + maxX) / 2.0f, cz = (minZ + maxZ) / 2.0f;
  return SsMapCameraKey{Vec4{cx, height, cz, 1.0f}, Vec4{cx, 0.0f, cz, 1.0f}};
}

// Null when the allocation failed in Enter, and again after Leave.
SsMapWork* SsMapWorkGet(SsContext* c) { return static_cast<SsMapWork*>(c->mapWork); }

// ---- The loader -----------------------------------------------------------------------------------

int SsMapLoader::Enter(SsContext* c) {
  // A direct map request skips the common preparation and goes straight to the file.
  state = c->request == SS_REQUEST_MAP ? 2 : 0;
  if (g_SystemWork->sysFlags & (SYS_FLAG_BONUS | SYS_FLAG_TIMED | SYS_FLAG_SIDE_STORY)) GameProgressFlagSet(PROGRESS_NO_PARTNER);
  return 0;
}

// Advances one step a frame and goes to the screen once the file has been taken. Steps that cannot
// go ahead return and are tried again in the next frame.
int SsMapLoader::Run(SsContext* c) {
  switch (state) {
    case 0:
      if (!SsLoaderBegin(c, COMMON_SLOT_SET17, SET_FRAME, 8, 1)) return 0;
      wait_ = 0;
      state = 1;
      return 0;
    case 1:
      if (--wait_ < 0) state = 2;
      return 0;
    case 2:
      L().SetHidden(M, SET_HUD, true);
      L().SetHidden(M, SET_HUD_B, true);
      request_ = SsRequestFile(c, "ss_map.dat", c->loadBuffer, c->loadCapacity, c->request == SS_REQUEST_MAP);
      // The old pools are kept until the request has been accepted, so a retry leaves them as they
      // were.
      if (request_ < 1) return 0;
      // Release comes before create: the pools are remade in the sizes the map needs, and the
      // light and figure state of the screen before goes with them.
      SsPoolsRelease(c);
      SsPoolsCreate(c, SS_MAP_PART_POOL, SS_MAP_DATA_POOL, SS_MAP_MODEL_SLOTS);
      SsLightsRelease(c);
      g_SsFigures = SsFigures{};
      SsCloseHook();
      c->hideModels = 0;
      state = 3;
      return 0;
    case 3:
      if (SsLoaderTakeFile(c, request_, "ss_map.dat")) state = 4;
      return 0;
    default:
      if (c->request == SS_REQUEST_MAP) H().FadeFromBlack(0, 5, 0);
      SsNodeGoTo(this, 0, c);
      return 0;
  }
}

// ---- The screen -----------------------------------------------------------------------------------

int SsMapScreen::Enter(SsContext* c) {
  // State 2 is waiting for the build, 0 running the inner nodes, 1 the tab row.
  state = 2;
  if (ShopFlag(31)) GameProgressFlagSet(167);
  if (ShopFlag(32)) GameProgressFlagSet(168);
  // The inner graph. All six nodes belong to the screen and are destroyed in Leave; the legend's
  // link 0 set below is a starting value that its openers replace.
  inner[NODE_START] = SsNodeCreate<StartNode>();
  inner[NODE_OVERVIEW] = SsNodeCreate<OverviewNode>();
  inner[NODE_ZOOM_IN] = SsNodeCreate<ZoomNode>(true);
  inner[NODE_ZOOM_OUT] = SsNodeCreate<ZoomNode>(false);
  inner[NODE_BROWSE] = SsNodeCreate<BrowseNode>();
  inner[NODE_LEGEND] = SsNodeCreate<LegendNode>();
  SsNodeLink(inner[NODE_START], 0, inner[NODE_ZOOM_IN]);
  SsNodeLink(inner[NODE_OVERVIEW], 0, inner[NODE_ZOOM_IN]);
  SsNodeLink(inner[NODE_OVERVIEW], 1, inner[NODE_LEGEND]);
  SsNodeLink(inner[NODE_ZOOM_IN], 0, inner[NODE_BROWSE]);
  SsNodeLink(inner[NODE_ZOOM_IN], 1, inner[NODE_ZOOM_OUT]);
  SsNodeLink(inner[NODE_ZOOM_OUT], 0, inner[NODE_OVERVIEW]);
  SsNodeLink(inner[NODE_ZOOM_OUT], 1, inner[NODE_ZOOM_IN]);
  SsNodeLink(inner[NODE_BROWSE], 0, inner[NODE_ZOOM_IN]);
  SsNodeLink(inner[NODE_BROWSE], 1, inner[NODE_ZOOM_OUT]);
  SsNodeLink(inner[NODE_BROWSE], 2, inner[NODE_LEGEND]);
  SsNodeLink(inner[NODE_LEGEND], 0, inner[NODE_OVERVIEW]);
  SsNodeLink(inner[NODE_LEGEND], 1, inner[NODE_BROWSE]);
  current = inner[NODE_START];

  SsScreenTextures(c, MAP_SLOT_TEXTURES);
  // On a direct map request the loader passes over its first step, so the frame set may not be
  // there yet.
  if (!L().IsLoaded(S, SET_FRAME)) SsLoadSet(S, c->commonData, c->commonDataSize, COMMON_SLOT_SET17, SET_FRAME, 8, 1);
  SsLoadSet(S, c->screenData, c->screenDataSize, MAP_SLOT_SET25, SET_COLOURS, 13, 3);
  for (int k = 0; k < 3; ++k)
    SsLoadSet(P, c->screenData, c->screenDataSize, MAP_SLOT_PANELS + static_cast<uint32_t>(k), PANEL_LAYER4 + k, 13, 5);
  SsLoadSet(S, c->screenData, c->screenDataSize, MAP_SLOT_SET20, SET_MARKERS, 13, 6);
  SsLoadSet(S, c->screenData, c->screenDataSize, MAP_SLOT_SET16, SET_LEGEND, 13, 4);
  SsLoadSet(S, c->screenData, c->screenDataSize, MAP_SLOT_SET29, SET_CAPTIONS, 13, 7);
  if (g_SystemWork->game.currentRoom == ROOM_REPORT) L().Show(S, SET_LEGEND, EL_ROOM556, true);
  L().Show(S, SET_LEGEND, EL_LEGEND_HIGHLIGHT, false);
  uint32_t length = 0;
  {
    const void* lights = SsCommonSlot(c, COMMON_SLOT_LIGHTS, &length);
    SsLightsCreate(c, lights, length);
  }

  auto* w = static_cast<SsMapWork*>(MemAllocClear(sizeof(SsMapWork), "ss_map", 0, 0, MEM_AREA_CURRENT, 16));
  // The object is constructed in the cleared block, so Leave has to call the destructor itself
  // before freeing it. When there is no memory the screen still runs, but merely waits for a close
  // request.
  c->mapWork = w ? new (w) SsMapWork() : nullptr;
  if (!w) return 0;
  float x = 0, y = 0, width = 0, height = 0;
  L().GetPosition(S, SET_LEGEND, EL_VIEWPORT, &x, &y);
  L().GetSize(S, SET_LEGEND, EL_VIEWPORT, &width, &height);
  w->viewport = SsMapViewportFrom(x, y, width, height);
  g_viewport = w->viewport;
  // The objects file goes behind the screen's data in the same buffer, from the next multiple of
  // 32: 1001 bytes put it at 1024. If nothing is left there, the objects pointer stays null and
  // BuildStep goes on without it.
  const uint32_t screenEnd = (c->screenDataSize + 31u) & ~31u;
  if (c->loadBuffer && screenEnd < c->loadCapacity) {
    w->objects = c->loadBuffer + screenEnd;
    w->objectsCapacity = c->loadCapacity - screenEnd;
  }
  // A room set in the context takes the place of the current one; 0 means none is set.
  const uint16_t room = c->mapRoom ? c->mapRoom : g_SystemWork->game.currentRoom;
  w->map = SsMapIndex(c, room);
  const SsMapCameraKey overview = SsMapOverview(w->map);
  // The whole camera is copied first so that the fields not set below hold usable values.
  g_SsMapCamera = g_SystemWork->camera;
  g_SsMapCamera.eye = overview.eye;
  g_SsMapCamera.target = overview.target;
  g_SsMapCamera.fov = SsMapViewOf(w->map)->fov;
  g_SsMapCamera.up = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
  CamCalcViewMatrix(&g_SsMapCamera);
  g_SsMapCamera.distance = overview.eye.y - overview.target.y;

  L().Show(S, SET_CAPTIONS, 20, SsMapHasMapItem(w->map));
  if (w->map == 1) {
    L().Show(S, SET_CAPTIONS, 18, Progress(PROGRESS_ICONS));
    L().Show(S, SET_CAPTIONS, 19, CollectiblesAvailable(w->map));
  } else {
    L().Show(S, SET_CAPTIONS, 19, !NoPartnerRule());
  }
  SsTabShow(c, false);
  HideMarkers();
  H().Sound(SE_OPEN);
  return 0;
}

// Frees the nodes and the work at once, while the closing animation, the pools and the layout sets
// are left to the callback.
int SsMapScreen::Leave(SsContext* c) {
  SsMapWork* w = SsMapWorkGet(c);
  for (SsNode*& n : inner) {
    SsNodeDestroy(n);
    n = nullptr;
  }
  current = nullptr;
  if (w) {
    w->~SsMapWork();
    MemFree(w);
  }
  c->mapWork = nullptr;
  c->status |= SS_STATUS_MAP;
  L().SetFrame(S, SET_LEGEND, EL_CLOSING, 0);
  // Called until it returns 1. It captures nothing and takes camera and viewport from the file's
  // globals, because the work is already gone by then.
  c->closeCallback = [](SsContext* context) {
    g_SystemWork->camera = g_SsMapCamera;
    // From frame 15 of the closing animation the models and sets are dropped. The block is entered
    // again on later calls, so its releases must bear being repeated.
    if (MenuLayoutGet().Frame(S, SET_LEGEND, EL_CLOSING) >= 15) {
      SsPoolsRelease(context);
      MenuLayoutGet().Show(S, SET_LEGEND, EL_OPENING, false);
      MenuLayoutGet().Unload(S, LAYOUT_ALL, SET_COLOURS);
      MenuLayoutGet().Unload(S, LAYOUT_ALL, SET_MARKERS);
      SsUnloadPanelSets();
    }
    if (MenuLayoutGet().Ended(S, SET_LEGEND, EL_CLOSING) & 0x1) return 1;
    SsMapApplyProjection(&g_SystemWork->camera, g_viewport);
    return 0;
  };
  return 0;
}

// One frame: input and inner nodes first, then either a build step or the update of models, grid
// and markers, so that these are drawn with the camera the nodes have just moved.
int SsMapScreen::Run(SsContext* c) {
  SsMapWork* w = SsMapWorkGet(c);
  if (!w) {
    if (SsCloseRequested(c)) SsNodeGoTo(this, 4, c);
    return 0;
  }
  g_SystemWork->camera = g_SsMapCamera;
  const uint32_t trg = Trg();
  if (state == 0 && current) {
    SsNode* running = current;
    // Leaving and the tab row are open from browsing alone; in the other nodes the same buttons
    // have their own meaning.
    if (running == inner[NODE_BROWSE]) {
      if (c->request == SS_REQUEST_MAP ? (trg & (PADW_CANCEL | PADW_MAP_BUTTON)) : (trg & PADW_MENU_CLOSE)) {
        c->status |= SS_STATUS_MAP;
        SsNodeGoTo(this, 4, c);
        return 0;
      }
      if (c->request != SS_REQUEST_MAP && (trg & PADW_CANCEL)) {
        state = 1;
        c->tabCursor = SS_TAB_MAP;
        SsTabShow(c, true);
        H().Sound(SE_TAB);
        // Keeps the browse node from also acting on the press that opened the tab row.
        running = nullptr;
      }
    }
    if (running) {
      running->Run(c);
      // A node changes the flow through its next pointer, which takes effect in the following
      // frame.
      current = running->next;
    }
  } else if (state == 1) {
    const SsTabResult tab = SsTabUpdate(c);
    if (tab.confirmed) {
      // The link numbers of the screen: 0 case, 1 items, 3 files, 4 leaving. Choosing the map's
      // own tab just goes back to browsing.
      switch (c->tabSelected) {
        case SS_TAB_ITEMS: SsNodeGoTo(this, 1, c); return 0;
        case SS_TAB_CASE: SsNodeGoTo(this, 0, c); return 0;
        case SS_TAB_MAP:
          state = 0;
          SsTabShow(c, false);
          break;
        case SS_TAB_FILES: SsNodeGoTo(this, 3, c); return 0;
        default: SsNodeGoTo(this, 4, c); return 0;
      }
    }
  } else if (state == 2 && w->built) {
    // Reached in the frame after the build was completed, so the nodes first run one frame later
    // still.
    state = 0;
  }
  if (!w->built) {
    BuildStep(c, w);
  } else {
    // Goes over the whole pool rather than the room and door runs, so the locator is updated too.
    for (uint32_t i = 0; i < g_ScreenModelPool.Capacity(); ++i) {
      ScreenModel* m = ScreenModelAt(i);
      if (!m || !UnitIsLive(m)) continue;
      m->Update();
      H().LightSelect(m);
    }
    ColourDoors(w);
    DrawGrid(c, w);
    PlaceMarkers(c, w);
  }
  // The map camera (which the nodes move) back into SystemWork, turned to fill the viewport.
  g_SystemWork->camera = g_SsMapCamera;
  // Must follow the copy above: the fit is applied to SystemWork's camera and leaves g_SsMapCamera
  // unshifted for the next frame.
  SsMapApplyProjection(&g_SystemWork->camera, w->viewport);
  return 0;
}
