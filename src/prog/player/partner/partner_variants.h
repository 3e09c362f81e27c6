// The partner variants, each in a code module of its own whose start routine stores its create entry
// in EnemyCreateHook: PartnerVariantA ("rel/pl10.rel", character id 2 outside player kind 2),
// PartnerEscorted ("rel/pl11.rel", ids 3, 5 and 12: the escorted partner in her three costumes) and
// PartnerVariantC ("rel/pl12.rel", which no id table names). They add no fields to PartnerBase.
#pragma once

#include "prog/player/chain/pl_chain.h"
#include "prog/player/partner/partner_base.h"
#include "prog/runtime/draw/shadow.h"

class PartnerVariantA : public PartnerBase {
 public:
  void LoadBody() override;
  void ChainInit() override;
  void ChainMove() override;
  PlChainSlot chains[PL_CHAIN_SLOTS];
};

class PartnerEscorted : public PartnerBase {
 public:
  PartnerEscorted();
  void LoadBody() override;
  void SetFace(int expression) override;
  void SetHands(int pose) override;
  void ChainInit() override;
  void ChainMove() override;
  PlChainSlot chains[PL_CHAIN_SLOTS];
  ShadowCaster shadowCaster{};
  ModelData* rightHand = nullptr;
  ModelData* leftHand = nullptr;
  ModelData* secondBody = nullptr;
  // The drawing models she attached: body, second body, right hand, left hand.
  char models[4][40] = {};
};

class PartnerVariantC : public PartnerBase {
 public:
  PartnerVariantC();
  void LoadBody() override;
  ShadowCaster shadowCaster{};
};

// The shadow points the player characters share (joint, fill, chain, shade, radius).
enum : uint32_t { PL_CHARACTER_SHADOW_POINTS = 6 };
extern const ShadowPoint PlCharacterShadow[PL_CHARACTER_SHADOW_POINTS];

// The create entries the modules register (creator, LoadBody, PartnerInit, the ducking request
// cleared); 1 when built, 0 for a null slot.
int PartnerVariantACreate(void* slot);
int PartnerEscortedCreate(void* slot);
int PartnerVariantCCreate(void* slot);
// Registers the three modules with the module registry.
void PartnerModulesRegister(bool replace = true);
