// A test's form of every scenario port at once. Each operation answers as the owner's installed form does
// (the constructor installs the owners' forms, as the game does at start-up); a test overrides what it
// records or answers and binds the form to all the ports with ScePortsBindAll (null unbinds them).
#pragma once

#include "prog/game/boot/game_boot.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_enemy_port.h"
#include "prog/scenario/seam/sce_game_port.h"
#include "prog/scenario/seam/sce_item_port.h"
#include "prog/scenario/seam/sce_message_port.h"
#include "prog/scenario/seam/sce_object_port.h"
#include "prog/scenario/seam/sce_objem_port.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/seam/sce_screen_port.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/scenario/seam/sce_weapon_port.h"

// Being all eleven ports in one object lets a test follow a scenario step across several owners by
// overriding methods of one class. The class keeps no state: each method fetches its port's
// installed form at the moment of the call and hands the arguments over unchanged, so a form
// installed later is used from the next call on. The Installed functions have to give the owner's
// form and not the bound one, or a forwarded call would come back here and recurse without end. An
// override replaces the owner's action unless it calls the ScePortsBind method itself.
class ScePortsBind : public SceMessagePort,
                     public SceItemPort,
                     public SceScreenPort,
                     public SceSoundPort,
                     public SceEffectPort,
                     public ScePlayerPort,
                     public SceObjectPort,
                     public SceEnemyPort,
                     public SceObjemPort,
                     public SceGamePort,
                     public SceWeaponPort {
 public:
  // The install comes first because the forwarding methods use the installed forms without a
  // check. Construction binds nothing; the ports reach this object only after ScePortsBindAll. No
  // destructor unbinds it either, so a test calls ScePortsBindAll(nullptr) before a bound form
  // goes out of scope.
  ScePortsBind() { GameOwnerPortsInstall(); }
  // ---- SceMessagePort ----
  void MesWindowOpen(int message, int x, int y, uint32_t flags, int window, int colour, int style) override {
    // Most of these arguments are plain integers, so two swapped ones would still compile. Keep
    // the order in step with the port's declaration.
    SceMessagePortInstalled().MesWindowOpen(message, x, y, flags, window, colour, style);
  }
  void MesClose(int window) override { SceMessagePortInstalled().MesClose(window); }
  // Does not go through MesClose of this class, so a test that counts closed windows overrides
  // both.
  void MesCloseAll() override { SceMessagePortInstalled().MesCloseAll(); }
  int MesWindowBusy(int window) override { return SceMessagePortInstalled().MesWindowBusy(window); }
  // A test that plays the player's choice overrides this. MesAnswerCursorSet and
  // MesAnswerSetPending still go to the owner then, and what they set no longer shows in the
  // answer unless the override takes it into account.
  uint8_t MesAnswerGet() override { return SceMessagePortInstalled().MesAnswerGet(); }
  void MesAnswerCursorSet(int cursor) override { SceMessagePortInstalled().MesAnswerCursorSet(cursor); }
  void MesAnswerSetPending() override { SceMessagePortInstalled().MesAnswerSetPending(); }
  uint8_t MesFontHeight(int which) override { return SceMessagePortInstalled().MesFontHeight(which); }
  void MesWindowSetNumber(int value, int digits, int window, int slot) override {
    SceMessagePortInstalled().MesWindowSetNumber(value, digits, window, slot);
  }
  void MesWindowSetItem(int item, int window) override { SceMessagePortInstalled().MesWindowSetItem(item, window); }
  // The bytes are neither copied nor checked on the way. An override that records the bank for a
  // later comparison has to copy it while the caller's buffer still exists.
  void MesEventBankSet(const uint8_t* bank, uint32_t length) override {
    SceMessagePortInstalled().MesEventBankSet(bank, length);
  }
  void MesLoadEventFont(int stage) override { SceMessagePortInstalled().MesLoadEventFont(stage); }
  void MesLoadStageFont() override { SceMessagePortInstalled().MesLoadStageFont(); }
  void MesStageFontAlloc() override { SceMessagePortInstalled().MesStageFontAlloc(); }
  // LayoutUnload takes the same filter and set, while the frame, picture and element calls name
  // the set alone. An override that swallows the load should swallow those too, or the owner gets
  // calls for a set it was never given.
  int LayoutLoad(const void* block, uint32_t length, int filter, int set, int bucket, int priority, int mode) override {
    return SceMessagePortInstalled().LayoutLoad(block, length, filter, set, bucket, priority, mode);
  }
  void LayoutUnload(int filter, int set) override { SceMessagePortInstalled().LayoutUnload(filter, set); }
  void LayoutReset() override { SceMessagePortInstalled().LayoutReset(); }
  // The second argument goes on as it stands; it is not inverted to suit the method's name.
  void LayoutSetHidden(int set, int shown) override { SceMessagePortInstalled().LayoutSetHidden(set, shown); }
  void LayoutFrameSet(int set, int element, int frame) override {
    SceMessagePortInstalled().LayoutFrameSet(set, element, frame);
  }
  void LayoutPictureHold(int set, int element, int picture) override {
    SceMessagePortInstalled().LayoutPictureHold(set, element, picture);
  }
  void LayoutElementShow(int set, int element, int on) override {
    SceMessagePortInstalled().LayoutElementShow(set, element, on);
  }
  void LayoutElementPosSet(int set, int element, float x, float y) override {
    SceMessagePortInstalled().LayoutElementPosSet(set, element, x, y);
  }
  // ---- SceItemPort ----
  int ItemClassGet(int item) override { return SceItemPortInstalled().ItemClassGet(item); }
  // Both counts come back through the pointers, which reach the owner untouched. An override that
  // answers true itself has to fill them, or the caller reads whatever its variables held before.
  bool ItemGetParam(int item, int* defaultCount, int* stackLimit) override {
    return SceItemPortInstalled().ItemGetParam(item, defaultCount, stackLimit);
  }
  int ItemAdd(int item, int count) override { return SceItemPortInstalled().ItemAdd(item, count); }
  int CaseAutoPlace(int item, int count, int slot) override {
    return SceItemPortInstalled().CaseAutoPlace(item, count, slot);
  }
  void ItemUse(int item, int count) override { SceItemPortInstalled().ItemUse(item, count); }
  void ItemUseBitSet(uint32_t n) override { SceItemPortInstalled().ItemUseBitSet(n); }
  void ItemUseBitsClear() override { SceItemPortInstalled().ItemUseBitsClear(); }
  // Item and count are 16 bits wide here but int in ItemAdd, so a count of 65536 would arrive as 0
  // and -1 as 65535. The outcome is asked for separately through SsPickupResult; a test that
  // answers the request itself overrides that as well, since the owner has seen no request.
  bool SsPickupRequest(uint32_t flags, uint16_t item, uint16_t count) override {
    return SceItemPortInstalled().SsPickupRequest(flags, item, count);
  }
  int SsPickupResult() override { return SceItemPortInstalled().SsPickupResult(); }
  void SsSetOpenDelay(int frames) override { SceItemPortInstalled().SsSetOpenDelay(frames); }
  // ---- SceScreenPort ----
  void CardScreenStartOpt(uint32_t mode, uint32_t optionBits) override {
    SceScreenPortInstalled().CardScreenStartOpt(mode, optionBits);
  }
  // A start in its own right that does not pass through CardScreenStartOpt, so an override of one
  // does not notice the other.
  void CardScreenStartEx() override { SceScreenPortInstalled().CardScreenStartEx(); }
  bool ResultsScreenStart(const void* data, uint32_t size, int index) override {
    return SceScreenPortInstalled().ResultsScreenStart(data, size, index);
  }
  void ResultsScreenSetFrame(int frame) override { SceScreenPortInstalled().ResultsScreenSetFrame(frame); }
  void ResultsScreenEnd() override { SceScreenPortInstalled().ResultsScreenEnd(); }
  // A test that stands in for the viewer overrides this together with ReportViewerStep and
  // ReportViewerClose; with only the start replaced, the owner would be stepped without having
  // been started.
  bool ReportViewerChapterStart(int chapter) override {
    return SceScreenPortInstalled().ReportViewerChapterStart(chapter);
  }
  int ReportViewerStep() override { return SceScreenPortInstalled().ReportViewerStep(); }
  void ReportViewerClose() override { SceScreenPortInstalled().ReportViewerClose(); }
  // ---- SceSoundPort ----
  uint32_t SndSeRequest(int category, int index, const float* position, int subBank, int32_t volumeAndFlags,
                        const uint32_t* trackedFlags) override {
    // trackedFlags is an address, not a value, and the word behind it may change after the call.
    // An override that wants the flags as they were at the request reads them at once.
    return SceSoundPortInstalled().SndSeRequest(category, index, position, subBank, volumeAndFlags, trackedFlags);
  }
  int SndSeIsLooping(uint32_t handle) override { return SceSoundPortInstalled().SndSeIsLooping(handle); }
  // The handle is passed on unread. If a test's SndSeRequest gives out handles of its own, this
  // and SndSeIsLooping need overriding too, so that the owner is not asked about sounds it did not
  // start.
  int SndSeStop(uint32_t handle) override { return SceSoundPortInstalled().SndSeStop(handle); }
  void SndSeMute() override { SceSoundPortInstalled().SndSeMute(); }
  void SndSeUnmute() override { SceSoundPortInstalled().SndSeUnmute(); }
  void SndStopCategory(int category) override { SceSoundPortInstalled().SndStopCategory(category); }
  // Forwarded as one call and not split into SndStopCategory calls, so a test that watches for
  // silence overrides both.
  void SndStopGameSe() override { SceSoundPortInstalled().SndStopGameSe(); }
  void SndAmbienceStopBoth(int time) override { SceSoundPortInstalled().SndAmbienceStopBoth(time); }
  void SndRoomEnter(int useAlternate) override { SceSoundPortInstalled().SndRoomEnter(useAlternate); }
  int SndLoaderBusy() override { return SceSoundPortInstalled().SndLoaderBusy(); }
  void SndLoadListsForFile(const char* path, int kind) override {
    SceSoundPortInstalled().SndLoadListsForFile(path, kind);
  }
  int BgmPlay(int type, int index, uint32_t flags, int time, int volume) override {
    return SceSoundPortInstalled().BgmPlay(type, index, flags, time, volume);
  }
  int BgmControl(int channel, int command, int time, int volume) override {
    return SceSoundPortInstalled().BgmControl(channel, command, time, volume);
  }
  void BgmStopEvent(int seconds) override { SceSoundPortInstalled().BgmStopEvent(seconds); }
  void BgmRoomStop(int seconds) override { SceSoundPortInstalled().BgmRoomStop(seconds); }
  void BgmRoomResume() override { SceSoundPortInstalled().BgmRoomResume(); }
  int BgmSetRoomSoundSet(uint16_t room, uint32_t setId) override {
    return SceSoundPortInstalled().BgmSetRoomSoundSet(room, setId);
  }
  // A test that answers true here without a real movie takes over MovieEnd and MovieSkip as well,
  // since both would still go to the owner.
  bool MovieStart(const char* name, uint32_t flags) override { return SceSoundPortInstalled().MovieStart(name, flags); }
  void MovieEnd() override { SceSoundPortInstalled().MovieEnd(); }
  void MovieSkip() override { SceSoundPortInstalled().MovieSkip(); }
  // ---- SceEffectPort ----
  void EffSpawn(ModelObject* owner, int joint, const Vec4* position, const Vec4* rotation, int bank, int number,
                uint32_t effectId, uint32_t group, const void* tag, const void* block) override {
    // effectId, group and tag come back in EffKill, EffKillParticles and EffKillObjects, so an
    // override that records spawns can compare later kills with them by these three values.
    SceEffectPortInstalled().EffSpawn(owner, joint, position, rotation, bank, number, effectId, group, tag, block);
  }
  void EffKill(uint32_t effectId, uint32_t group, const void* tag) override {
    SceEffectPortInstalled().EffKill(effectId, group, tag);
  }
  void EffKillParticles(uint32_t effectId, uint32_t group, const void* tag) override {
    SceEffectPortInstalled().EffKillParticles(effectId, group, tag);
  }
  void EffKillObjects(uint32_t effectId, uint32_t group, const void* tag) override {
    SceEffectPortInstalled().EffKillObjects(effectId, group, tag);
  }
  // An override that hands out its own ids should keep them apart from the owner's, because spawns
  // and kills that are still forwarded carry the id to the owner.
  uint32_t EffIdAlloc() override { return SceEffectPortInstalled().EffIdAlloc(); }
  void EffKillEventEffects() override { SceEffectPortInstalled().EffKillEventEffects(); }
  int EffDataRegister(const uint8_t* block, uint32_t length, int bank, int mode) override {
    return SceEffectPortInstalled().EffDataRegister(block, length, bank, mode);
  }
  int EffDataRelease(int bank, int mode) override { return SceEffectPortInstalled().EffDataRelease(bank, mode); }
  int FadeSet(int slot, uint32_t from, uint32_t to, int frames, uint32_t mode) override {
    return SceEffectPortInstalled().FadeSet(slot, from, to, frames, mode);
  }
  void FadeStop(int slot) override { SceEffectPortInstalled().FadeStop(slot); }
  // If a test swallows FadeSet, it answers here too; otherwise the flags describe the owner's
  // slot, which saw no fade.
  uint32_t FadeSlotFlags(int slot) override { return SceEffectPortInstalled().FadeSlotFlags(slot); }
  void LightGroupEnable(uint32_t group) override { SceEffectPortInstalled().LightGroupEnable(group); }
  void LightGroupDisable(uint32_t group) override { SceEffectPortInstalled().LightGroupDisable(group); }
  int LightSetEnv(int environment, int fadeFlags) override {
    return SceEffectPortInstalled().LightSetEnv(environment, fadeFlags);
  }
  void LightUseTable(const uint8_t* table, uint32_t length) override {
    SceEffectPortInstalled().LightUseTable(table, length);
  }
  void LightTrackApply(const uint8_t* track, uint32_t length, float frame) override {
    // FilterTrackApply has the same parameters, so the compiler would not notice the two forwards
    // being exchanged. The frame stays a float and is not rounded on the way.
    SceEffectPortInstalled().LightTrackApply(track, length, frame);
  }
  void FilterTrackApply(const uint8_t* track, uint32_t length, float frame) override {
    SceEffectPortInstalled().FilterTrackApply(track, length, frame);
  }
  void SysSetDisplayMode(int width, int height) override { SceEffectPortInstalled().SysSetDisplayMode(width, height); }
  // ---- ScePlayerPort ----
  uint32_t PlGetStatus() override { return ScePlayerPortInstalled().PlGetStatus(); }
  bool PlPromptAllowed() override { return ScePlayerPortInstalled().PlPromptAllowed(); }
  void PlSetLeftHand(int pose) override { ScePlayerPortInstalled().PlSetLeftHand(pose); }
  void PlStartTraversal(const Vec4* point, float yaw, int kind) override {
    ScePlayerPortInstalled().PlStartTraversal(point, yaw, kind);
  }
  void PlEnterSubState17() override { ScePlayerPortInstalled().PlEnterSubState17(); }
  bool PlTryAreaAction() override { return ScePlayerPortInstalled().PlTryAreaAction(); }
  // PartnerDamage takes the same five parameters but is forwarded on its own, so a test that adds
  // up all damage overrides both.
  void PlDamage(int kind, int damage, int heavy, int stagger, float direction) override {
    ScePlayerPortInstalled().PlDamage(kind, damage, heavy, stagger, direction);
  }
  int PlSideSpotCheck() override { return ScePlayerPortInstalled().PlSideSpotCheck(); }
  void PlCancelAim() override { ScePlayerPortInstalled().PlCancelAim(); }
  void PlWeaponRebind() override { ScePlayerPortInstalled().PlWeaponRebind(); }
  uint32_t PartnerGetStateBits() override { return ScePlayerPortInstalled().PartnerGetStateBits(); }
  void PartnerHideAt(const Vec4* place, int kind) override { ScePlayerPortInstalled().PartnerHideAt(place, kind); }
  bool PartnerIsFree() override { return ScePlayerPortInstalled().PartnerIsFree(); }
  void PartnerDamage(int kind, int damage, int heavy, int stagger, float direction) override {
    ScePlayerPortInstalled().PartnerDamage(kind, damage, heavy, stagger, direction);
  }
  // To the compiler position[4] is a plain pointer, so a shorter array would compile without a
  // word. PartnerHideAt and PlStartTraversal take a Vec4 instead.
  void PartnerSpawn(int type, const float position[4], float yaw) override {
    ScePlayerPortInstalled().PartnerSpawn(type, position, yaw);
  }
  void PartnerCommand(int command, int flags) override { ScePlayerPortInstalled().PartnerCommand(command, flags); }
  // ---- SceObjectPort ----
  ModelObject* ObjCreatePickupModel(uint16_t item, uint8_t* model, uint32_t modelLength, uint8_t* textures,
                                    uint32_t textureLength, const Vec4* position, const Vec4* rotation) override {
    // Model and texture bytes are not const, so the owner may change them in place. A test gives
    // each call a buffer of its own and does not reuse one that another case compares against.
    return SceObjectPortInstalled().ObjCreatePickupModel(item, model, modelLength, textures, textureLength, position,
                                                         rotation);
  }
  ModelObject* ObjCreateItemProp(uint16_t item, uint8_t* model, uint32_t modelLength, uint8_t* textures,
                                 uint32_t textureLength, const Vec4* position, const Vec4* rotation) override {
    return SceObjectPortInstalled().ObjCreateItemProp(item, model, modelLength, textures, textureLength, position,
                                                      rotation);
  }
  ModelObject* ObjCreateEventModel(uint8_t* model, uint32_t modelLength, uint8_t* textures, uint32_t textureLength,
                                   const Vec4* position, const Vec4* rotation, int variant) override {
    return SceObjectPortInstalled().ObjCreateEventModel(model, modelLength, textures, textureLength, position, rotation,
                                                        variant);
  }
  // When ObjCreateEventModel is overridden to return a model of the test's own, this needs an
  // override too, or the owner is told to end a model it did not create.
  void ObjEventModelEnd(ModelObject* model) override { SceObjectPortInstalled().ObjEventModelEnd(model); }
  ModelObject* ObjCreateHeld(uint8_t* model, uint32_t modelLength, uint8_t* texture, uint32_t textureLength,
                             const char* drawingModel, ModelObject* owner, int joint) override {
    return SceObjectPortInstalled().ObjCreateHeld(model, modelLength, texture, textureLength, drawingModel, owner,
                                                  joint);
  }
  void ObjReleaseOwn(BaseObject* object) override { SceObjectPortInstalled().ObjReleaseOwn(object); }
  void ObjPoolEventBegin() override { SceObjectPortInstalled().ObjPoolEventBegin(); }
  void ObjPoolEventEnd() override { SceObjectPortInstalled().ObjPoolEventEnd(); }
  // The answer has two parts, the return value and *out, and an override has to set both.
  // EtcInstanceLive and EtcUnitDead are asked about the same n in separate calls, so a faked unit
  // needs all three to agree.
  int EtcGetAnyUnit(int n, ModelObject** out) override { return SceObjectPortInstalled().EtcGetAnyUnit(n, out); }
  bool EtcInstanceLive(int n) override { return SceObjectPortInstalled().EtcInstanceLive(n); }
  bool EtcUnitDead(int n) override { return SceObjectPortInstalled().EtcUnitDead(n); }
  void EtcUnitFlagClear(int n, uint32_t mask) override { SceObjectPortInstalled().EtcUnitFlagClear(n, mask); }
  // Create and release belong together: an object made by an override must not reach the owner's
  // SetObjPoolRelease, whose pool does not hold it.
  ModelObject* SetObjPoolCreate() override { return SceObjectPortInstalled().SetObjPoolCreate(); }
  void SetObjPoolRelease(ModelObject* object) override { SceObjectPortInstalled().SetObjPoolRelease(object); }
  void SetObjSetParams(ModelObject* object, const uint8_t* words, uint32_t length, int mode) override {
    SceObjectPortInstalled().SetObjSetParams(object, words, length, mode);
  }
  // ---- SceEnemyPort ----
  bool SceCharacterRead(const ModelObject* unit, SceCharacter* out) override {
    // The character's data comes back through out; an override that answers true fills the whole
    // structure first.
    return SceEnemyPortInstalled().SceCharacterRead(unit, out);
  }
  bool EvtUnitEligible(const ModelObject* unit) override { return SceEnemyPortInstalled().EvtUnitEligible(unit); }
  ModelObject* SceFindBySetNo(int setNumber) override { return SceEnemyPortInstalled().SceFindBySetNo(setNumber); }
  void SceUnitEventBegin(ModelObject* unit) override { SceEnemyPortInstalled().SceUnitEventBegin(unit); }
  // uintptr_t can hold a number or a pointer, and the value goes on uninterpreted. Begins and ends
  // are not counted here, so a test that wants them balanced keeps its own count.
  void SceUnitEventEnd(ModelObject* unit, uintptr_t argument) override {
    SceEnemyPortInstalled().SceUnitEventEnd(unit, argument);
  }
  bool SceUnitHitFree(const ModelObject* unit) override { return SceEnemyPortInstalled().SceUnitHitFree(unit); }
  void SceUnitHitTimer(ModelObject* unit, int timer) override { SceEnemyPortInstalled().SceUnitHitTimer(unit, timer); }
  void SceUnitHitClear(ModelObject* unit) override { SceEnemyPortInstalled().SceUnitHitClear(unit); }
  void SceUnitSetDropItem(ModelObject* unit, int item, int count, int flag, int roomBit, int display) override {
    SceEnemyPortInstalled().SceUnitSetDropItem(unit, item, count, flag, roomBit, display);
  }
  void SceUnitRelease(ModelObject* unit) override { SceEnemyPortInstalled().SceUnitRelease(unit); }
  bool EmUnitDying(const void* unit) override { return SceEnemyPortInstalled().EmUnitDying(unit); }
  // Does not call SceUnitEventBegin for each unit of this form. A test that records which units
  // enter an event overrides this as well as the single-unit call.
  void SceCharactersEventBegin() override { SceEnemyPortInstalled().SceCharactersEventBegin(); }
  void SceCharactersEventEnd(uintptr_t argument) override { SceEnemyPortInstalled().SceCharactersEventEnd(argument); }
  // What is saved stays with the owner, as this class has nowhere to keep it. Overriding only the
  // save or only the restore would break the pair.
  void ScePlayerHitSave() override { SceEnemyPortInstalled().ScePlayerHitSave(); }
  void ScePlayerHitRestore() override { SceEnemyPortInstalled().ScePlayerHitRestore(); }
  // The 32 is a note to the reader: the parameter is a pointer and its length is not checked, so
  // the caller must supply a full entry.
  ModelObject* ScePlaceCharacter(const uint8_t entry[32]) override {
    return SceEnemyPortInstalled().ScePlaceCharacter(entry);
  }
  // For a repeatable run a test overrides this, writes a fixed *item and *count and returns true;
  // forwarded, the choice is the owner's.
  bool SceRandomDrop(int group, int mode, int* item, int* count) override {
    return SceEnemyPortInstalled().SceRandomDrop(group, mode, item, count);
  }
  void EmSpawnRoomSet() override { SceEnemyPortInstalled().EmSpawnRoomSet(); }
  // The returned pointer is handed back as it comes, and nothing here frees or remembers it, so
  // who owns the block is a matter between the caller and the owner.
  void* EmiBlockTake(void* block, uint32_t length) override {
    return SceEnemyPortInstalled().EmiBlockTake(block, length);
  }
  // This query belongs to the enemy port, not the player port. A test that puts the player
  // somewhere writes all four floats and the yaw before it returns true.
  bool PlayerPlacementGet(float position[4], float* yaw) override {
    return SceEnemyPortInstalled().PlayerPlacementGet(position, yaw);
  }
  // ---- SceObjemPort ----
  void SceModuleEventRegister(int moduleType) override { SceObjemPortInstalled().SceModuleEventRegister(moduleType); }
  void SceModuleEventRelease(int moduleType) override { SceObjemPortInstalled().SceModuleEventRelease(moduleType); }
  int SceBreakPropState(const ModelObject* prop) override { return SceObjemPortInstalled().SceBreakPropState(prop); }
  // ---- SceGamePort ----
  void GameOverStart(uint32_t delay, uint32_t kind) override { SceGamePortInstalled().GameOverStart(delay, kind); }
  void ResultsFinalOpen(const uint8_t* pack, uint32_t size, int variant, int hide32) override {
    SceGamePortInstalled().ResultsFinalOpen(pack, size, variant, hide32);
  }
  int ResultsFinalCount() override { return SceGamePortInstalled().ResultsFinalCount(); }
  int ResultsFinalWait() override { return SceGamePortInstalled().ResultsFinalWait(); }
  void ChapterStatsShow() override { SceGamePortInstalled().ChapterStatsShow(); }
  void BonusNotice(int message) override { SceGamePortInstalled().BonusNotice(message); }
  // Load and step report with a bool, show and free with nothing. A test that fakes the card
  // overrides the four together, so that the owner never steps or frees a card it did not load.
  bool ChapterCardLoad() override { return SceGamePortInstalled().ChapterCardLoad(); }
  void ChapterCardShow(int code) override { SceGamePortInstalled().ChapterCardShow(code); }
  bool ChapterCardStep() override { return SceGamePortInstalled().ChapterCardStep(); }
  void ChapterCardFree() override { SceGamePortInstalled().ChapterCardFree(); }
  // The record arrives by reference and may be a temporary. An override that keeps it for later
  // checks stores a copy, not its address.
  void TimedModeStart(const TimedModeStartRecord& record) override { SceGamePortInstalled().TimedModeStart(record); }
  uint32_t TimedModeKills() override { return SceGamePortInstalled().TimedModeKills(); }
  // ---- SceWeaponPort ----
  void WeaponModulesRegister() override { SceWeaponPortInstalled().WeaponModulesRegister(); }
};

// The form bound to every scenario port; null: the installed forms again.
inline void ScePortsBindAll(ScePortsBind* form) {
  // Each call converts form to the base class its port expects, so the ports get different
  // addresses inside the same object. A null form stays null through every one of these
  // conversions, which is what lets one function both bind and unbind.
  SceMessagePortBind(form);
  SceItemPortBind(form);
  SceScreenPortBind(form);
  SceSoundPortBind(form);
  SceEffectPortBind(form);
  ScePlayerPortBind(form);
  SceObjectPortBind(form);
  SceEnemyPortBind(form);
  SceObjemPortBind(form);
  SceGamePortBind(form);
  // This list has to match the base classes above. A port missing here would keep its earlier
  // binding: the test's overrides for it would not be reached, and after a null call it could
  // still point to a form that is gone.
  SceWeaponPortBind(form);
}
