/*
 * Simulates hanging cloths as grids of points and turns them into strip nodes for drawing.
 * ClothGridInit splits one allocation into positions, normals and velocities, then alternates
 * ClothGridRelax and ClothGridIntegrate until the grid hangs; its owner repeats that pair
 * afterwards. Relax and ClothGridDisplace change velocities alone and Integrate changes positions
 * alone, so an impulse shows once Integrate has run. ClothRegisterDraw restarts the shared node
 * pool and queues the grids, and the ClothDraw callbacks then take their nodes from it in turn.
 */
#include "prog/world/cloth/cloth.h"

#include <cmath>
#include <memory>

#include "dwr/render/dwr_node_list.h"
#include "dwr/render/sprite/dwr_polygon_node.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/maths/game_math.h"

ClothGrid g_ClothGrids[CLOTH_RECORDS];

namespace {

constexpr float kSpringStrength = 7.5f;
constexpr float kGravityStep = 0.5f;
constexpr float kTimeStep = 0.06f;
constexpr float kSettleDamping = 0.9f;
constexpr float kColourFull = 128.0f;
constexpr float kToPcUnits = 0.01f;
constexpr float kLastRowV = 0.99f;
constexpr uint16_t kRoomsDrawnLate[2] = {0x100, 0x104};

// The strip nodes, made on first use and handed out from the start every frame.
struct NodePool {
  // The node list is handed the address of each node, so the array is made once at full size and
  // does not grow: moving it would leave those addresses dangling.
  std::unique_ptr<DwrPolygonNode[]> nodes;
  uint32_t used = 0;
};
NodePool& Pool() {
  static NodePool pool;
  if (!pool.nodes) pool.nodes = std::make_unique<DwrPolygonNode[]>(CLOTH_DRAW_NODES);
  return pool;
}

Vec4& At(Vec4* a, const ClothGrid* c, int column, int row) { return a[row * c->columns + column]; }

}  // namespace

void ClothResetAll() {
  for (ClothGrid& c : g_ClothGrids) c.flags = 0;
}

// Finds a free record without claiming it: the in-use bit is set at the end of a successful
// ClothGridInit, so two calls with no Init between them give the same record. With a null out it
// tells only whether a record is free.
bool ClothGridAcquire(ClothGrid** out) {
  for (ClothGrid& c : g_ClothGrids)
    if (!(c.flags & CLOTH_IN_USE)) {
      if (out) *out = &c;
      return true;
    }
  return false;
}

bool ClothIsUsed(const ClothGrid* cloth) { return cloth && (cloth->flags & CLOTH_IN_USE); }

int ClothFixedRows(const ClothGrid* cloth) { return cloth->pinFourRows ? 4 : 1; }

void ClothGridSetFrame(ClothGrid* cloth, const Vec4* rotation, const Vec4* position) {
  MtxMakeRotXYZ(&cloth->matrix, rotation);
  MtxSetTrans(&cloth->matrix, position);
}

void ClothGridInit(ClothGrid* cloth, ClothParams p) {
  cloth->columns = p.columns;
  cloth->rows = p.rows;
  cloth->columnSpacing = p.columnSpacing;
  cloth->rowSpacing = p.rowSpacing;
  cloth->scale = p.scale;
  cloth->pinFourRows = p.pinFourRows;
  ClothGridSetFrame(cloth, &p.rotation, &p.position);
  const uint32_t points = uint32_t{p.rows} * p.columns;
  void* buffer = points ? MemAlloc(points * 3 * sizeof(Vec4), nullptr, 0, 0, MEM_AREA_CURRENT, 16) : nullptr;
  if (!buffer) {
    cloth->flags = 0;
    return;
  }
  // The three arrays lie back to back in this one block: 10 columns by 8 rows give 80 points and
  // 240 vectors. Only this first address may be freed.
  cloth->buffer = buffer;
  cloth->positions = static_cast<Vec4*>(buffer);
  cloth->normals = cloth->positions + points;
  cloth->velocities = cloth->normals + points;
  for (int r = 0; r < p.rows; ++r)
    for (int c = 0; c < p.columns; ++c) {
      float z = 0.0f;
      // The pleat repeats every six columns, with z running 0, -1.73, -1.73, 0, 1.73, 1.73.
      // Integrate leaves these four rows alone, so they keep this shape.
      if (p.pinFourRows && r < 4) z = -2.0f * std::sin(static_cast<float>(c % 6) * kMathPi / 3.0f);
      At(cloth->positions, cloth, c, r) = Vec4{c * p.columnSpacing, -r * p.rowSpacing, z, 1.0f};
      At(cloth->normals, cloth, c, r) = Vec4{0, 0, 1, 0};
      At(cloth->velocities, cloth, c, r) = Vec4{0, 0, 0, 0};
    }
  for (uint32_t n = 0; n < CLOTH_SETTLE_STEPS; ++n) {
    ClothGridRelax(cloth, kSettleDamping);
    ClothGridIntegrate(cloth);
  }
  // The centre is the middle of the top edge, taken through the matrix after scaling; the rows
  // enter neither it nor the radius.
  const float half = p.columns * p.columnSpacing * 0.5f * p.scale;
  const Vec4 middle{half, 0, 0, 1};
  MtxApplyPoint(&cloth->matrix, &middle, &cloth->centre);
  cloth->radius = half;
  cloth->flags = CLOTH_FLAGS_NEW;
  for (uint8_t& v : cloth->colour) v = 128;
  cloth->blend = 0;
  cloth->texture = p.texture;
}

void ClothGridRelax(ClothGrid* cloth, float damping) {
  if (!cloth->positions) return;
  const int columns = cloth->columns, rows = cloth->rows;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      // Integrate moves no point of row 0 and springs read positions only, so leaving out its
      // inner points changes no movement.
      if (r == 0 && c > 0 && c < columns - 1) continue;
      const Vec4& p = At(cloth->positions, cloth, c, r);
      Vec4& v = At(cloth->velocities, cloth, c, r);
      auto spring = [&](int nc, int nr, float rest) {
        if (nc < 0 || nc >= columns || nr < 0 || nr >= rows) return;
        const Vec4& q = At(cloth->positions, cloth, nc, nr);
        const float d = MathDistance(&p, &q);
        // The test also turns away two points on the same spot, which would divide by zero below.
        // With rest 10 and distance 12, k is 2 / 12 x 7.5 = 1.25, so the velocity gains 15 towards
        // the neighbour.
        if (!(d > rest)) return;  // springs only pull
        const float k = (d - rest) / d * kSpringStrength;
        v.x += (q.x - p.x) * k, v.y += (q.y - p.y) * k, v.z += (q.z - p.z) * k;
      };
      spring(c - 1, r, cloth->columnSpacing);
      spring(c + 1, r, cloth->columnSpacing);
      spring(c, r - 1, cloth->rowSpacing);
      spring(c, r + 1, cloth->rowSpacing);
      // Gravity goes in before the damping and is damped with the rest: at damping 0.9 a freely
      // falling point levels off at a speed of 4.5, or 0.27 units a step.
      v.y -= kGravityStep;
      v = Vec4{v.x * damping, v.y * damping, v.z * damping, v.w * damping};
    }
}

void ClothGridIntegrate(ClothGrid* cloth) {
  if (!cloth->positions) return;
  for (int r = ClothFixedRows(cloth); r < cloth->rows; ++r)
    for (int c = 0; c < cloth->columns; ++c) {
      Vec4& p = At(cloth->positions, cloth, c, r);
      const Vec4& v = At(cloth->velocities, cloth, c, r);
      p.x += v.x * kTimeStep, p.y += v.y * kTimeStep, p.z += v.z * kTimeStep;
    }
}

// Only the velocity changes, with half the amount as lift; on a fixed row the impulse moves
// nothing, because Integrate passes over that row.
void ClothGridDisplace(ClothGrid* cloth, int column, int row, float amount) {
  if (!cloth->velocities || column < 0 || column >= cloth->columns || row < 0 || row >= cloth->rows) return;
  Vec4& v = At(cloth->velocities, cloth, column, row);
  v.z += amount;
  v.y += amount * 0.5f;
}

// Clearing the pointers makes the step functions and ClothDraw return at once for this record, and
// a second release frees nothing.
void ClothGridRelease(ClothGrid* cloth) {
  if (cloth->buffer) MemFree(cloth->buffer);
  cloth->buffer = nullptr;
  cloth->positions = cloth->normals = cloth->velocities = nullptr;
  cloth->flags = 0;
}

void ClothRegisterDraw() {
  Pool().used = 0;
  const uint16_t room = g_SystemWork->game.currentRoom;
  const uint32_t bucket = room == kRoomsDrawnLate[0] || room == kRoomsDrawnLate[1] ? CLOTH_BUCKET_NEAR : CLOTH_BUCKET;
  for (ClothGrid& c : g_ClothGrids)
    if ((c.flags & CLOTH_DRAWN) && c.positions) DrawRegister(&c, ClothDraw, bucket, 0);
}

void ClothDraw(void* data) {
  auto* cloth = static_cast<ClothGrid*>(data);
  DwrNodeList* list = DrawRunNodeList();
  if (!cloth || !cloth->positions || !list) return;
  NodePool& pool = Pool();
  const int columns = cloth->columns, rows = cloth->rows;
  const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  for (int r = 0; r + 1 < rows; ++r) {
    // Strips are made from the top row down, so a cloth that runs out of nodes loses its lower
    // part, and cloths drawn after it get none this frame.
    if (pool.used >= CLOTH_DRAW_NODES) return;  // the frame's nodes are used up
    DwrPolygonNode& node = pool.nodes[pool.used++];
    node.Reset();
    node.SetColor(cloth->colour[0] / kColourFull, cloth->colour[1] / kColourFull, cloth->colour[2] / kColourFull,
                  cloth->colour[3] / kColourFull);
    node.SetTexture(cloth->texture);
    node.SetBlend(cloth->blend ? DWR_BLEND_ADD : DWR_BLEND_DEFAULT);
    node.SetCull(DWR_CULL_NONE);
    node.SetGlobalColor(1, white);
    node.ClearLights();
    node.SetLightsOverride(1);
    node.SetZWrite(0);
    node.SetZTest(1);
    // Even vertices lie on row r and odd ones on the row below, so the strip zigzags: for r = 2 it
    // begins (0, 2), (0, 3), (1, 2), (1, 3) as column and row.
    for (int i = 0; i < 2 * columns; ++i) {
      const int row = r + (i & 1), column = i / 2;
      const Vec4& s = At(cloth->positions, cloth, column, row);
      const Vec4 scaled{s.x * cloth->scale, s.y * cloth->scale, s.z * cloth->scale, 1.0f};
      Vec4 p, n;
      MtxApplyPoint(&cloth->matrix, &scaled, &p);
      MtxApplyPoint(&cloth->matrix, &At(cloth->normals, cloth, column, row), &n);
      node.SetVertexPosition(i, p.x * kToPcUnits, p.y * kToPcUnits, p.z * kToPcUnits);
      node.SetVertexNormal(i, n.x, n.y, n.z);
      // A single column would divide by zero, hence the test; the loop over r already guarantees
      // two rows. In a cloth of five rows, row 2 gets v = 2 x 0.99 / 4 = 0.495.
      node.SetVertexUV(i, columns > 1 ? static_cast<float>(column) / static_cast<float>(columns - 1) : 0.0f,
                       static_cast<float>(row) * kLastRowV / static_cast<float>(rows - 1));
    }
    list->Add(0, &node);
  }
}
