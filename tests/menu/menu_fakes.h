// Recording forms of the menus' two seams: a layout of plain element records (per manager, set and
// element) with message windows that log what opens, and a host that logs sounds, fades, music and the
// other services and answers as the test scripts it (fade slots running, sounds playing, the load
// screen's answer, the report viewer's screens).
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "prog/menu/seam/menu_host.h"
#include "prog/menu/seam/menu_layout.h"

namespace menu_test {

// These fakes stand in for the layout and the host while menu code runs without a renderer or
// sound. Calls that change an element are stored in a table and read back by the matching getters,
// while most other calls become text lines or list entries that a test compares. Answers come from
// public fields, which the test sets before running the menu code. No time passes in here: frames,
// ended bits and fades change only when a test or the menu code writes them. BoundFakes installs
// both objects for one scope.
struct Element {
  bool shown = false;
  int frame = 0;
  int endTime = 0;
  uint8_t ended = 0;
  uint8_t tracks = 0;
  uint8_t reverse = 0;
  bool active = false;
  float x = 0, y = 0, width = 0, height = 0;
  uint8_t colour[4] = {};
  int picture = -1;
  float rotation = 0;
};

// MesOpen fills this by position, so the fields must stay in the order of its parameters.
struct MesOpened {
  int message, x, y;
  uint32_t flags;
  int window, colour, font;
};

class FakeLayout : public MenuLayout {
 public:
  std::map<std::tuple<int, int, int>, Element> elements;
  std::set<std::pair<int, int>> loaded;
  // Kept for tests to inspect; Shown does not consult it and Reset does not empty it.
  std::set<std::pair<int, int>> hidden;
  std::vector<std::string> log;
  std::vector<MesOpened> opened;  // every MesOpen, in order
  std::map<int, int> styles;
  std::set<int> closed;           // windows closed since the last Clear
  uint8_t answer = 0;
  int choiceCursor = -1;
  // One value answers for all windows, as answer and choiceCursor do.
  uint8_t runFlags = 0x2;
  int bankCount = 0;
  int fontHeight[2] = {20, 4};
  std::vector<std::string> replaced;

  // Looking up an unknown key creates a default element, so even a getter adds an entry. Nothing
  // needs loading first: an untouched element reads as not shown, at 0, 0, with picture -1.
  Element& At(int m, int set, int e) { return elements[{m, set, e}]; }
  // Forgets what was recorded but keeps the state: elements, loaded and hidden sets, styles and
  // scripted answers carry on into the next step of a test.
  void Clear() {
    log.clear();
    opened.clear();
    closed.clear();
    replaced.clear();
  }
  // The whole line must match, so a test has to spell out each number in the format of the call
  // that logs it.
  bool Logged(const std::string& line) const {
    for (const std::string& l : log)
      if (l == line) return true;
    return false;
  }
  // The last message opened in a window (-1 none).
  int LastIn(int window) const {
    // Searches from the newest entry back. Closing a window does not remove its messages, so a
    // closed window still answers with its last one.
    for (auto it = opened.rbegin(); it != opened.rend(); ++it)
      if (it->window == window) return it->message;
    return -1;
  }

  void Reset(int m) override {
    // Erasing invalidates the iterator, so the loop goes on from the one erase returns and steps
    // by itself only when the entry is kept.
    for (auto it = elements.begin(); it != elements.end();) it = std::get<0>(it->first) == m ? elements.erase(it) : ++it;
    for (auto it = loaded.begin(); it != loaded.end();) it = it->first == m ? loaded.erase(it) : ++it;
    Log("reset " + std::to_string(m));
  }
  void Load(int m, const void* block, uint32_t length, int filter, int set, int bucket, int priority) override {
    // The set counts as loaded even when the block is null, and no elements are made from the
    // block.
    loaded.insert({m, set});
    // Manager 1, set 20, bucket 5, priority 2 and 300 bytes give "load 1 20 5 2 300". A null block
    // puts "null" in place of the length, and a filter other than 255 is added at the end, as in "
    // filter 7".
    Log("load " + std::to_string(m) + " " + std::to_string(set) + " " + std::to_string(bucket) + " " +
        std::to_string(priority) + (block ? " " + std::to_string(length) : " null") +
        (filter == 255 ? "" : " filter " + std::to_string(filter)));
  }
  void Unload(int m, int element, int set) override {
    // 255 stands for the whole set. Unloading one element leaves the set marked as loaded, and the
    // logged line is the same in both cases. The element records stay.
    if (element == 255) loaded.erase({m, set});
    Log("unload " + std::to_string(m) + " " + std::to_string(set));
  }
  bool IsLoaded(int m, int set) override { return loaded.count({m, set}) != 0; }
  void SetHidden(int m, int set, bool h) override {
    if (h)
      hidden.insert({m, set});
    else
      hidden.erase({m, set});
  }
  void Show(int m, int set, int e, bool on) override { At(m, set, e).shown = on; }
  bool Shown(int m, int set, int e) override { return At(m, set, e).shown; }
  void SetFrame(int m, int set, int e, int frame) override { At(m, set, e).frame = frame; }
  int Frame(int m, int set, int e) override { return At(m, set, e).frame; }
  int EndTime(int m, int set, int e) override { return At(m, set, e).endTime; }
  uint8_t Ended(int m, int set, int e) override { return At(m, set, e).ended; }
  void SetTracks(int m, int set, int e, uint8_t bits) override { At(m, set, e).tracks = bits; }
  uint8_t Tracks(int m, int set, int e) override { return At(m, set, e).tracks; }
  void SetReverse(int m, int set, int e, uint8_t bits) override { At(m, set, e).reverse = bits; }
  void SetActive(int m, int set, int e, bool on) override { At(m, set, e).active = on; }
  void GetPosition(int m, int set, int e, float* x, float* y) override {
    *x = At(m, set, e).x;
    *y = At(m, set, e).y;
  }
  void SetPosition(int m, int set, int e, float x, float y) override {
    At(m, set, e).x = x;
    At(m, set, e).y = y;
  }
  void GetSize(int m, int set, int e, float* w, float* h) override {
    *w = At(m, set, e).width;
    *h = At(m, set, e).height;
  }
  void SetSize(int m, int set, int e, float w, float h) override {
    At(m, set, e).width = w;
    At(m, set, e).height = h;
  }
  void GetColour(int m, int set, int e, uint8_t rgba[4]) override { std::memcpy(rgba, At(m, set, e).colour, 4); }
  void SetColour(int m, int set, int e, const uint8_t rgba[4]) override { std::memcpy(At(m, set, e).colour, rgba, 4); }
  void SetPicture(int m, int set, int e, int picture) override {
    At(m, set, e).picture = picture;
    // Setting a picture also shows the element, as the layout manager does, so menu code need not
    // call Show after it.
    At(m, set, e).shown = true;
  }
  void SetRotation(int m, int set, int e, float degrees) override { At(m, set, e).rotation = degrees; }
  // Only logged, as in "attach 2 64:0 21:1" with the child first. Positions are not combined, so a
  // child still reads back its own.
  void Attach(int m, int childSet, int child, int parentSet, int parent) override {
    Log("attach " + std::to_string(m) + " " + std::to_string(childSet) + ":" + std::to_string(child) + " " +
        std::to_string(parentSet) + ":" + std::to_string(parent));
  }
  void MesOpen(int message, int x, int y, uint32_t flags, int window, int colour, int font) override {
    opened.push_back({message, x, y, flags, window, colour, font});
  }
  // Opening the window again does not take it out of the set: an entry means it was closed at some
  // point since Clear, not that it is closed now.
  void MesClose(int window) override { closed.insert(window); }
  void MesStyle(int window, int style) override { styles[window] = style; }
  void MesCharSize(int, int, int) override {}
  void MesResume(int window) override { Log("resume " + std::to_string(window)); }
  void MesCursor(int window, int a) override { Log("cursor " + std::to_string(window) + " " + std::to_string(a)); }
  uint8_t MesAnswer() override { return answer; }
  int MesChoiceCursor(int) override { return choiceCursor; }
  uint8_t MesRunFlags(int) override { return runFlags; }
  // The mask keeps the index inside the two entries: 2 reads the first and 3 the second.
  int MesFontHeight(int which) override { return fontHeight[which & 1]; }
  void MesBank(int bank, const void* table, uint32_t length) override {
    Log("bank " + std::to_string(bank) + (table ? " " + std::to_string(length) : " null"));
  }
  int MesBankCount(int) override { return bankCount; }
  // Goes to its own list as "type,kind", such as "1,2", and not to the log.
  void MesLangReplace(int type, int kind) override { replaced.push_back(std::to_string(type) + "," + std::to_string(kind)); }
  void MesColour(int, const uint8_t[4]) override {}

 private:
  void Log(const std::string& line) { log.push_back(line); }
};

class FakeHost : public MenuHost {
 public:
  std::vector<int> sounds;
  std::vector<std::string> log;
  // Set by the test alone: the fade calls below log themselves but do not start a slot running.
  bool fadeRunning[4] = {};
  bool soundPlaying = false;
  bool loadAnswer = false;
  int reportList = 0, reportReplay = 0, reportPages = 0;
  uint32_t nextHandle = 100;

  bool Logged(const std::string& line) const {
    for (const std::string& l : log)
      if (l == line) return true;
    return false;
  }
  int Count(const std::string& line) const {
    int n = 0;
    // Each comparison adds 1 for an equal line and 0 otherwise.
    for (const std::string& l : log) n += l == line;
    return n;
  }
  bool Played(int sound) const {
    for (int s : sounds)
      if (s == sound) return true;
    return false;
  }
  // Handles keep counting and drawn keeps its total, as do the scripted answers.
  void Clear() {
    sounds.clear();
    log.clear();
  }

  uint32_t Sound(int index) override {
    sounds.push_back(index);
    // Handles run 100, 101, 102 and so on, so two sounds can be told apart.
    return nextHandle++;
  }
  // The handle is ignored: soundPlaying speaks for all sounds at once, and by default each has
  // already ended.
  bool SoundEnded(uint32_t) override { return !soundPlaying; }
  void SoundStopCategory(int category) override { Log("stop category " + std::to_string(category)); }
  int MusicPlay(int type, int index, uint32_t flags) override {
    Log("music " + std::to_string(type) + " " + std::to_string(index) + " " + std::to_string(flags));
    // A fixed handle, so a later fade of this music logs "music fade 7".
    return 7;
  }
  void MusicFadeOut(int handle) override { Log("music fade " + std::to_string(handle)); }
  void MusicStop(int handle) override { Log("music stop " + std::to_string(handle)); }
  void FadeToBlack(int slot, int frames, uint32_t) override { Log("fade to black " + std::to_string(slot) + " " + std::to_string(frames)); }
  void FadeFromBlack(int slot, int frames, uint32_t) override {
    Log("fade from black " + std::to_string(slot) + " " + std::to_string(frames));
  }
  void FadeSet(int slot, uint32_t from, uint32_t to, int frames, uint32_t) override {
    // Colours are written in decimal: 0xFF000000 appears as 4278190080.
    Log("fade " + std::to_string(slot) + " " + std::to_string(from) + " " + std::to_string(to) + " " + std::to_string(frames));
  }
  void FadeStop(int slot) override { Log("fade stop " + std::to_string(slot)); }
  // A slot outside 0 to 3 counts as not running, and the range is tested before the array is read.
  bool FadeRunning(int slot) override { return slot >= 0 && slot < 4 && fadeRunning[slot]; }
  void Vibrate(int frames, int level) override { Log("vibrate " + std::to_string(frames) + " " + std::to_string(level)); }
  void* LightFromTable(const void* table, uint32_t, int light) override {
    Log("light " + std::to_string(light));
    // The table's own address serves as the light, so a caller gets a non-null pointer exactly
    // when it passed a table. It owns nothing, and LightRelease only logs.
    return table ? const_cast<void*>(table) : nullptr;
  }
  void LightRelease(void*) override { Log("light release"); }
  void LightGroupOff(int group) override { Log("light group off " + std::to_string(group)); }
  void LightUpdate() override {}
  void LightSelect(ModelObject*) override {}
  void SpriteQuad(int slot, float x, float y, float w, float h) override {
    // Coordinates are cut toward zero: 12.9 is logged as 12 and -0.5 as 0.
    Log("sprite " + std::to_string(slot) + " " + std::to_string(static_cast<int>(x)) + " " +
        std::to_string(static_cast<int>(y)) + " " + std::to_string(static_cast<int>(w)) + " " +
        std::to_string(static_cast<int>(h)));
  }
  // A null pack is the request to release, and the two cases log different lines.
  void SpriteLoadPack(void* pack, uint32_t) override { Log(pack ? "sprites load" : "sprites release"); }
  void SpriteLoadFile(int slot, const char* name) override { Log("sprite file " + std::to_string(slot) + " " + name); }
  void ShowcaseBegin(uint16_t item, ModelObject*, int mode) override {
    Log("showcase begin " + std::to_string(item) + " " + std::to_string(mode));
  }
  void ShowcaseFrame() override { Log("showcase frame"); }
  void ShowcaseDraw() override {}
  void ShowcaseEnd() override { Log("showcase end"); }
  void ShowcaseParams(const uint8_t p[4]) override {
    // The four levels are joined without spaces: 1, 0, 2, 3 reads "showcase levels 1023".
    Log("showcase levels " + std::to_string(p[0]) + std::to_string(p[1]) + std::to_string(p[2]) + std::to_string(p[3]));
  }
  void HudFade(int out) override { Log("hud fade " + std::to_string(out)); }
  void HudShowNow() override { Log("hud show now"); }
  void HudShowAnimated() override { Log("hud animated"); }
  void HudRebuild() override { Log("hud rebuild"); }
  void HudOverlaySave() override { Log("overlay save"); }
  void HudOverlayRestore() override { Log("overlay restore"); }
  void ScreenFrame() override {}
  // Counted and not logged, so tests compare drawn before and after.
  void ModelDraw(ModelObject*) override { ++drawn; }
  void RestartRoom() override { Log("restart room"); }
  bool LoadScreen() override {
    Log("load screen");
    return loadAnswer;
  }
  void DisplayMode(int w, int h) override { Log("display " + std::to_string(w) + "x" + std::to_string(h)); }
  void EventReplay(int row) override { Log("replay " + std::to_string(row)); }
  void SceneMessage(int message, uint32_t style, int answer, int x, int y) override {
    Log("scene message " + std::to_string(message) + " " + std::to_string(style) + " " + std::to_string(answer) + " " +
        std::to_string(x) + " " + std::to_string(y));
  }
  int ReportList() override { return reportList; }
  int ReportReplay() override { return reportReplay; }
  int ReportPages() override { return reportPages; }
  int drawn = 0;

 private:
  void Log(const std::string& line) { log.push_back(line); }
};

// Binds both fakes for the scope.
struct BoundFakes {
  FakeLayout layout;
  FakeHost host;
  // Both members are fully built before this body runs, so the bound pointers refer to finished
  // objects.
  BoundFakes() {
    MenuLayoutBind(&layout);
    MenuHostBind(&host);
  }
  // Unbinds before the members are destroyed. It binds null and not whatever was bound before, so
  // two of these must not overlap: the inner one would leave the outer one unbound.
  ~BoundFakes() {
    MenuLayoutBind(nullptr);
    MenuHostBind(nullptr);
  }
  // A copy would not be bound itself, yet its destructor would unbind the original.
  BoundFakes(const BoundFakes&) = delete;
  BoundFakes& operator=(const BoundFakes&) = delete;
};

}  // namespace menu_test
