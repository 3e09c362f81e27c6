// Type 0x32's remains: two room models that stand in for the killed player (his body, of up to six
// pieces, and his head), built hidden at the set-up from the creature's models and the player's textures
// by his costume; the beheading that shows them falling, the devour that shows them in its jaws, and the
// knife the devour's escape puts in the player's hand.
#include "prog/em/em32.h"
#include "prog/em/em_knife.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"

namespace {

constexpr float kPi = kMathPi;
enum : uint32_t { kPlayerTexture = 4, kPieceTexture = 6, kTailTexture = 16 };
enum : uint32_t { kBeheadedBody = 155, kBeheadedHead = 156, kBeheaded = 157, kEatenBody = 160, kEatenHead = 161 };
enum : uint32_t { kKnifeModel = 171, kKnifeTexture = 170 };
constexpr float kRemainsSize = 300.0f;
// The beheaded player's motion: root motion without the motion's camera.
constexpr uint16_t kBeheadedPlay = MOT_PLAY_ROOT_MOTION | MOT_PLAY_NO_CAMERA;

// The pieces of the body: the common set, and costume 4's, which takes the last two of the common one.
const uint32_t kPieces[5] = {149, 150, 151, 152, 153}, kPiecesOwn[5] = {178, 179, 180, 152, 153};
const char* const kPieceDraws[5] = {"XFile\\Obj\\obm\\obm6000b.pmd", "XFile\\Obj\\obm\\obm6000c.pmd",
                                    "XFile\\Obj\\obm\\obm6000d.pmd", "XFile\\Obj\\obm\\obm6000e.pmd",
                                    "XFile\\Obj\\obm\\obm6000f.pmd"};
const char* const kPieceDrawsOwn[5] = {"XFile\\Obj\\obm\\obma6000b.pmd", "XFile\\Obj\\obm\\obma6000c.pmd",
                                       "XFile\\Obj\\obm\\obma6000d.pmd", "XFile\\Obj\\obm\\obma6000e.pmd",
                                       "XFile\\Obj\\obm\\obma6000f.pmd"};
const Em32RemainsSet kRemains[4] = {
    {173, 174, kPieces, "XFile\\Obj\\obm\\obm9700a.pmd", "XFile\\Obj\\obm\\obm9800.pmd", kPieceDraws},
    {175, 176, kPieces, "XFile\\Obj\\obm\\obm9900a.pmd", "XFile\\Obj\\obm\\obm9a00.pmd", kPieceDraws},
    {177, 181, kPiecesOwn, "XFile\\Obj\\obm\\obma6000a.pmd", "XFile\\Obj\\obm\\obma700.pmd", kPieceDrawsOwn},
    {148, 154, kPieces, "XFile\\Obj\\obm\\obm6000a.pmd", "XFile\\Obj\\obm\\obm6100.pmd", kPieceDraws},
};


// The player's texture block of a slot (one line for an absent one, the piece left out).
EmBlock PlayerTexture(Em32* u, uint32_t slot) { return EmTypePlayerSlot(u, slot, "the remains go without its textures"); }

// A hidden static room model of the creature's block with the player's textures, drawn by its model.
ModelObject* Remains(Em32* u, uint32_t slot, uint32_t textures, const char* draw) {
  const EmBlock model = EmPackSlot(u, slot), texture = PlayerTexture(u, textures);
  if (!model) EmTypeReport(u, slot, "(a remains model) is absent: the remains are left out");
  if (!model || !texture) return nullptr;
  ModelObject* o = EmObjectPortGet().ObjCreateModel(model, texture, &u->position, &u->rotation);
  if (!o) return nullptr;
  ModelPmdAttach(draw, o, nullptr, MODEL_PMD_CLASS_ROOM);
  o->flags &= ~EM_OBJ_DRAWN;
  return o;
}

void AddPiece(Em32* u, ModelObject* body, uint32_t slot, uint32_t textures, const char* draw) {
  const EmBlock model = EmPackSlot(u, slot), texture = PlayerTexture(u, textures);
  if (!model) EmTypeReport(u, slot, "(a remains piece) is absent: the piece is left out");
  if (!model || !texture) return;
  if (ModelData* d = ModelDataCreate(g_DataPool, model.data, model.length, texture.data, texture.length)) {
    ModelAddData(body, d);
    ModelPmdAttach(draw, body, d, MODEL_PMD_CLASS_ROOM);
  }
}

// A remains model shown at the player's place on its motion of the slot, posed at once.
void Show(Em32* u, ModelObject* o, const EnemyBase* p, uint32_t slot, MotionData* data) {
  o->flags |= EM_OBJ_DRAWN;
  o->position = o->prevPosition = p->position;
  o->rotation = p->rotation;
  o->CalcMatrix();
  EmObjectPortGet().ObjSetMotion(o, EmTypeBindMotion(u, slot, data), 0, nullptr);
}
void Pose(ModelObject* o) {
  MotUpdate(o);
  ModelLinkPartMatrices(o);
}

}  // namespace

const Em32RemainsSet& Em32RemainsFor(uint8_t costume) {
  return costume >= 2 && costume <= 4 ? kRemains[costume - 2] : kRemains[3];
}

void Em32LoadRemains(Em32* u) {
  const Em32RemainsSet& set = Em32RemainsFor(g_SystemWork->game.costume);
  ModelObject* body = Remains(u, set.body, kPlayerTexture, set.bodyDraw);
  u->remainsBody.Set(body);
  if (body)
    for (int i = 0; i < 5; ++i) AddPiece(u, body, set.pieces[i], i < 3 ? kPieceTexture : kTailTexture, set.pieceDraws[i]);
  u->remainsHead.Set(Remains(u, set.head, kPlayerTexture, set.headDraw));
}

void Em32ShowRemains(Em32* u) {
  const EnemyBase* p = EmTypePlayer();
  if (!p) return;
  if (ModelObject* body = u->remainsBody.Get()) Show(u, body, p, kEatenBody, &u->remainsMotion[0]);
  if (ModelObject* head = u->remainsHead.Get()) {
    Show(u, head, p, kEatenHead, &u->remainsMotion[1]);
    EmEffectSpawn(head, -1, nullptr, nullptr, EM32_BANK, 15, 0, u->effGroupB, u);
  }
  EmTypeVibrate(11);
}

void Em32HideRemains(Em32* u) {
  for (UnitRef<ModelObject>* r : {&u->remainsBody, &u->remainsHead})
    if (ModelObject* o = r->Get()) o->flags &= ~EM_OBJ_DRAWN;
}

void Em32BeheadPlayer(Em32* u) {
  EnemyBase* p = EmTypePlayer();
  if (!p) return;
  EmPlayerPortGet().PlSetExtRoutine(u, Em32PlBeheaded);
  g_SystemWork->game.playerHp = 0;
  p->flags &= ~EM_OBJ_DRAWN;
  p->rotation.y = MathYawTo(&u->position, &p->position);
  p->CalcMatrix();
  EmObjectPort& objects = EmObjectPortGet();
  const uint32_t slots[2] = {kBeheadedBody, kBeheadedHead};
  UnitRef<ModelObject>* remains[2] = {&u->remainsBody, &u->remainsHead};
  for (int i = 0; i < 2; ++i) {
    ModelObject* o = remains[i]->Get();
    if (!o) continue;
    objects.ObjSetCollision(o, kRemainsSize);
    Show(u, o, p, slots[i], &u->remainsMotion[i]);
    Pose(o);
  }
  if (ModelObject* body = u->remainsBody.Get()) EmEffectSpawn(body, -1, nullptr, nullptr, EM32_BANK, 16, 0, 0, u);
  Em32Effect(u, 17);
  EmTypeVibrate(11);
}

void Em32PlBeheaded(EnemyBase* player) {
  Em32* u = EmTypeRoutineHolder<Em32>(player);
  if (!u) return;
  if (player->routine[2] == 0) {
    EmTypePlayOn(u, player, kBeheaded, EM_NO_KEYS, 3, kBeheadedPlay);
    EmTypeCollision(player, false);
    player->routine[2] = 1;
  }
  EmTypeStepOn(u, player);
  EmTypeRoutineEnd(player);
}

void Em32TakeEscapeKnife(Em32* u, EnemyBase* player) {
  ModelObject* knife = EmKnifeMakeInHand(u, EmPackSlot(u, kKnifeModel), EmPackSlot(u, kKnifeTexture),
                                         "XFile\\Em\\wep\\wep1600.pmd", player, 10,
                                         EmKnifeVolume{1, 0, Vec4{500, 0, 0, 1}, 1});
  if (!knife) return;
  if (ModelPart* part = ModelGetJoint(knife, 1)) part->rotation.y += kPi;
}

void Em32DropEscapeKnife(Em32* u) { EmKnifeRelease(u); }
