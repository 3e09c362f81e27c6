// The playable characters: six PlayerBase subclasses selected by the player-kind byte of SystemWork,
// the outfit by the costume byte. Kinds 0 (PlayerMain) and 1 (PlayerPartner) are built in; kinds 2
// to 5 are code modules ("rel/pl02.rel", "rel/pl06.rel", "rel/pl0a.rel", "rel/pl0d.rel") whose start
// routine stores their creator in PlayerKindCreateHook.
#pragma once

#include <cstdint>

#include "prog/player/base/player_base.h"
#include "prog/player/chain/pl_chain.h"

// Package slots the kinds share.
enum : uint32_t {
  PL_SLOT_BODY = 3,
  PL_SLOT_BODY_TEXTURES = 4,
  PL_SLOT_FACE_KEYS = 7,
  PL_SLOT_EFFECTS = 25,
  PL_SLOT_FACE_SMILE = 97,
  PL_SLOT_FACE_PAIN = 98,
};
enum : int { PL_HAND_EMPTY = 0, PL_HAND_WEAPON = 1, PL_HAND_KEEP = 11, PL_HAND_PREVIOUS = 99 };
enum : int { PL_EFFECT_BANK_PLAYER = 3 };

// The effect data of package slot 25 registered as bank 3 (the body's common set-up of every kind).
void PlRegisterEffects();

// The body operations every kind fills.
#define PL_KIND_BODY_OPERATIONS                                         \
  void LoadBody() override;                                             \
  void BindMotions() override;                                          \
  void SetRightHand(int pose) override;                                 \
  void SetLeftHand(int pose) override;                                  \
  void SetRightHandData(const PlBlock& data) override;                  \
  void SetLeftHandData(const PlBlock& data) override;                   \
  void HeadVariant(const PlBlock& data, const PlBlock& texture) override; \
  void HeadVariant2(int flag) override

class PlayerMain : public PlayerBase {
 public:
  PlayerMain();
  void RoomEffects() override;
  int FreeStateHook() override;
  PL_KIND_BODY_OPERATIONS;
  void SetFaceAnim(int kind) override;
  void ExtraModel() override;
  void ChainInit() override;
  void ChainMove() override;

  PlChainSlot chains[PL_CHAIN_SLOTS];

 private:
  void RightHand(const PlBlock& data, int pose, int model);
  void LeftHand(const PlBlock& data, int pose);
};

class PlayerPartner : public PlayerBase {
 public:
  PlayerPartner();
  void Move() override;
  void LoadBody() override;
  void SetRightHand(int pose) override;
  void SetLeftHand(int pose) override;
  void SetRightHandData(const PlBlock& data) override;
  void SetLeftHandData(const PlBlock& data) override;
  void ChainInit() override;
  void ChainMove() override;
  // The motion-table binding of the constructor.
  void BindTable();

  PlChainSlot chains[PL_CHAIN_SLOTS];
  Vec4 restPositions[3]{};  // joints 29, 30 and 26
  uint8_t bobPhase = 0;
  float bobAmplitude = 0.0f;

 private:
  void RightHand(const PlBlock& data, uint32_t textureSlot, int model, int pose);
  void LeftHand(uint32_t slot, int pose);
};

class PlayerKind2 : public PlayerBase {
 public:
  PlayerKind2();
  void RoomEffects() override;
  PL_KIND_BODY_OPERATIONS;
  void SetFaceAnim(int kind) override;
  void ChainInit() override;
  void ChainMove() override;

  PlChainSlot chains[PL_CHAIN_SLOTS];

 private:
  void RightHand(const PlBlock& data, int pose, int row);
  void LeftHand(const PlBlock& data, uint32_t slot, int pose);
};

class PlayerKind3 : public PlayerBase {
 public:
  PlayerKind3();
  PL_KIND_BODY_OPERATIONS;
};

class PlayerKind4 : public PlayerBase {
 public:
  PlayerKind4();
  void Move() override;
  int FreeStateHook() override;
  PL_KIND_BODY_OPERATIONS;
  void FrameExtra() override;
  void ArmLayerStep();

  int32_t coolDown = 0;
  int32_t armState = 0;
  MotWork armLayer{};
  float armWeight = 1.0f;
  int8_t armNodes[2] = {PL_NODE_NONE, PL_NODE_NONE};
  uint8_t armVisible[2] = {1, 0};
};

class PlayerKind5 : public PlayerBase {
 public:
  PlayerKind5();
  PL_KIND_BODY_OPERATIONS;
  void SetFaceAnim(int kind) override;
  void ChainInit() override;
  void ChainMove() override;
};

// Kind 4's special attack (normal sub-state 10), and its end by PlStopAction (the attack flag
// cleared, the arm layer and a running cool-down reset).
void PlKind4Attack(EnemyBase* unit);
void PlKind4StopAttack(PlayerBase* player);
// Kind 5's chain slot from the current memory area (null when none could be had).
extern PlChainSlot* PlKind5Chain;
// The classes of kinds 0 and 1, which this library registers with the character pool at start-up
// (1 when built), and the creators the modules store (2 to 5).
int PlayerClassConstruct(void* slot, uint8_t playerKind);
int PlayerKind2Create(void* slot);
int PlayerKind3Create(void* slot);
int PlayerKind4Create(void* slot);
int PlayerKind5Create(void* slot);

// The main player's rooms with breath effects.
bool PlBreathRoom(uint16_t room);

// The player classes' link anchor: the roof names it, so that their registration with the character
// pool (a static initializer of pl_kinds.cpp) is linked in.
void PlKindsAnchor();
