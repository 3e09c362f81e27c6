/*
 * Carries the menus' layout and message calls to the layout managers and the message windows, and
 * turns element positions into text positions. MenuLayoutGet picks the bound seam or, without one,
 * the static ServiceLayout, which adapts argument forms such as bool to int. Apart from the bound
 * pointer it keeps no state that changes. MenuTextPosition goes through the same getter, so it
 * follows a test's seam too.
 */
#include "prog/menu/seam/menu_layout.h"

#include "prog/menu/mes/mes.h"
#include "prog/menu/mes/mes_bank.h"
#include "prog/menu/mes/mes_service.h"

namespace {

class ServiceLayout final : public MenuLayout {
 public:
  void Reset(int m) override { LayoutMgrReset(m); }
  void Load(int m, const void* block, uint32_t length, int filter, int set, int bucket, int priority) override {
    // A null block is dropped here, so a caller may pass on the result of a failed lookup and the
    // set is simply not loaded.
    if (block) LayoutMgrLoad(m, block, length, filter, set, bucket, priority);
  }
  void Unload(int m, int element, int set) override { LayoutMgrUnload(m, element, set); }
  bool IsLoaded(int m, int set) override { return LayoutMgrIsLoaded(m, set); }
  // The sense is turned round: hidden passes 0 and visible passes 1, matching the on value of Show
  // below. Passing the bool straight through would swap hiding and showing.
  void SetHidden(int m, int set, bool hidden) override { LayoutMgrSetHidden(m, set, hidden ? 0 : 1); }
  void Show(int m, int set, int e, bool on) override { LayoutMgrShow(m, set, e, on ? 1 : 0); }
  bool Shown(int m, int set, int e) override { return LayoutMgrShown(m, set, e); }
  void SetFrame(int m, int set, int e, int frame) override { LayoutMgrSetFrame(m, set, e, frame); }
  int Frame(int m, int set, int e) override { return LayoutMgrFrame(m, set, e); }
  int EndTime(int m, int set, int e) override { return LayoutMgrEndTime(m, set, e); }
  uint8_t Ended(int m, int set, int e) override { return LayoutMgrEnded(m, set, e); }
  void SetTracks(int m, int set, int e, uint8_t bits) override { LayoutMgrSetTracks(m, set, e, bits); }
  uint8_t Tracks(int m, int set, int e) override { return LayoutMgrTracks(m, set, e); }
  void SetReverse(int m, int set, int e, uint8_t bits) override { LayoutMgrSetReverse(m, set, e, bits); }
  void SetActive(int m, int set, int e, bool on) override { LayoutMgrSetActive(m, set, e, on ? 1 : 0); }
  void GetPosition(int m, int set, int e, float* x, float* y) override { LayoutMgrGetPosition(m, set, e, x, y); }
  void SetPosition(int m, int set, int e, float x, float y) override { LayoutMgrSetPosition(m, set, e, x, y); }
  void GetSize(int m, int set, int e, float* w, float* h) override { LayoutMgrGetSize(m, set, e, w, h); }
  void SetSize(int m, int set, int e, float w, float h) override { LayoutMgrSetSize(m, set, e, w, h); }
  void GetColour(int m, int set, int e, uint8_t rgba[4]) override { LayoutMgrGetColour(m, set, e, rgba); }
  void SetColour(int m, int set, int e, const uint8_t rgba[4]) override { LayoutMgrSetColour(m, set, e, rgba); }
  void SetPicture(int m, int set, int e, int picture) override { LayoutMgrSetPicture(m, set, e, picture); }
  void SetRotation(int m, int set, int e, float degrees) override { LayoutMgrSetRotation(m, set, e, degrees); }
  void Attach(int m, int childSet, int child, int parentSet, int parent) override {
    LayoutMgrAttach(m, childSet, child, parentSet, parent);
  }
  void MesOpen(int message, int x, int y, uint32_t flags, int window, int colour, int font) override {
    MesWindowOpen(message, x, y, flags, window, colour, font);
  }
  void MesClose(int window) override { ::MesClose(window); }
  void MesStyle(int window, int style) override { MesSetStyle(window, style); }
  void MesCharSize(int window, int width, int height) override { MesSetCharSize(window, width, height); }
  void MesResume(int window) override { ::MesResume(window); }
  void MesCursor(int window, int answer) override { MesSetCursor(window, answer); }
  uint8_t MesAnswer() override { return MesAnswerGet(); }
  // No window and a window without choices both answer -1. Since 0 is the first answer, callers
  // have to test for a negative value, not for zero.
  int MesChoiceCursor(int window) override {
    const MesWindow* w = MesWindowGet(window);
    return w && w->choiceCount > 0 ? w->choiceCursor : -1;
  }
  uint8_t MesRunFlags(int window) override { return ::MesRunFlags(window); }
  int MesFontHeight(int which) override { return ::MesFontHeight(which); }
  void MesBank(int bank, const void* table, uint32_t length) override { MesBankSet(bank, table, length, 0); }
  int MesBankCount(int bank) override { return static_cast<int>(::MesBankCount(bank)); }
  void MesLangReplace(int type, int kind) override { ::MesLangReplace(type, kind); }
  void MesColour(int index, const uint8_t rgba[4]) override { MesColourTableSet(index, rgba); }
};

ServiceLayout g_services;
MenuLayout* g_bound = nullptr;

}  // namespace

// Looked up on each call, so a bind also reaches code that has already used the seam, provided it
// kept no reference.
MenuLayout& MenuLayoutGet() { return g_bound ? *g_bound : g_services; }
// The seam is borrowed, not owned: it has to stay alive until another one or null is bound.
void MenuLayoutBind(MenuLayout* layout) { g_bound = layout; }

// The vertical sign flips because layout positions grow upwards from the centre and text positions
// grow downwards from the top. An element at (-147, 100) gives 173 x 0.8 = 138.4, cut to 138, and
// 140 x 0.8 = 112.
void MenuTextPosition(const MenuElement& e, int* x, int* y) {
  // Starting from zero gives a defined result, (256, 192), should the lookup write nothing.
  float ex = 0.0f, ey = 0.0f;
  MenuLayoutGet().GetPosition(e.manager, e.set, e.element, &ex, &ey);
  *x = static_cast<int>((ex + 320.0f) * 0.8f);
  *y = static_cast<int>((240.0f - ey) * 0.8f);
}
