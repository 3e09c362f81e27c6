/*
 * Holds the one table of function pointers through which scenario code calls other subsystems,
 * beside a constant set of defaults that a reset copies back over it.
 */
#include "prog/scenario/neighbours/sce_neighbours.h"

#include "prog/runtime/card/card.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/services/svc_effect.h"
#include "prog/runtime/services/svc_menu.h"
#include "prog/runtime/services/svc_sound.h"
#include "prog/world/world_services.h"

namespace {

// Supplies the 0.0f that FadeSet takes before the mode, since the table's fade entry has no
// parameter for it.
void Fade(int slot, uint32_t from, uint32_t to, int frames, uint32_t mode) { FadeSet(slot, from, to, frames, 0.0f, mode); }

// Filled by position, so the order must follow the struct's members: swapping SndSeIsLooping and
// SndSeStop, which share a signature, would still compile.
constexpr SceNeighbours kDefaults = {
    MesWindowOpen,    MesClose,     MesWindowBusy,   MesAnswerGet,   SndSeRequest,        SndSeIsLooping,
    SndSeStop,        ItemClassGet, ItemGetParam,    ItemAdd,        CaseAutoPlace,       SsPickupRequest, SsPickupResult,
    ItemUse,          ItemUseBitSet, MovieStart,     EffSpawn,       EffKill,             EffIdAlloc,
    Fade,             PlStartTraversal, PlEnterSubState17, PlTryAreaAction, PlDamage,     PlSideSpotCheck,
    PartnerHideAt,    PartnerIsFree, PartnerDamage,  CardScreenStartOpt, ResultsScreenStart, ResultsScreenSetFrame,
    ResultsScreenEnd, ReportViewerChapterStart, ReportViewerStep, ReportViewerClose};

SceNeighbours g_neighbours = kDefaults;

}  // namespace

SceNeighbours& SceNeighboursGet() { return g_neighbours; }
void SceNeighboursReset() { g_neighbours = kDefaults; }

// Goes through the table, so a replaced fade entry receives this call too.
void SceFadeToBlack(int slot, int frames, uint32_t mode) {
  g_neighbours.fade(slot, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, frames, mode);
}
void SceFadeFromBlack(int slot, int frames) {
  g_neighbours.fade(slot, FADE_OPAQUE_BLACK, FADE_TRANSPARENT_BLACK, frames, FADE_MODE_END_OFF);
}
