/*
 * Keeps a table of rows that point at live variables and moves values both ways between a
 * variable, its edit text and its trackbar position. Values flow out through the refresh
 * functions, which only read the variables. They flow in by one path: a typed text or a trackbar
 * move ends as a WM_COMMAND to the panel's window, where OnCommand parses, clamps and stores it.
 * Both directions share the single Panel, whose updating flag shuts the inward path while the code
 * itself rewrites the texts.
 */
#include "dwr/tweak/dwr_tweak.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dwr/entry/dwr_window.h"
#include "dwr/shell/dwr_api.h"
#include "dwr/text/dwr_string.h"
#include "dwr/tweak/dwr_tweak_view.h"

namespace {

// Holds a limit in the type of the row's variable; the row's kind decides which member may be
// read.
union TweakValue {
  int32_t i;
  uint32_t u;
  float f;
  double d;
};

struct Row {
  std::string label;
  uint32_t kind = 0;
  int idBase = 0;
  // Not owned: refreshes read through this pointer and edits write through it, so the variable
  // must outlive the row.
  void* variable = nullptr;
  uint32_t steps = 0;
  TweakValue minimum{}, maximum{};
  bool hasTrackbar = false;
  // Both writers clamp it to the range 0 to steps. OnHScroll reads the position from here, since
  // its message names only the control.
  int trackbarPos = 0;
};

bool EnvEnabled() {
  const char* v = std::getenv("GAME_TWEAK_PANEL");
  return v && std::strcmp(v, "1") == 0;
}

struct Panel {
  DwrWindow window;
  bool created = false;
  std::vector<Row> rows;
  int nextIdBase = 0;
  // While set, OnCommand stores nothing, so texts written by the panel itself are not parsed back
  // into the variables.
  bool updating = false;
  bool focusInside = false;
  int width = CW_USEDEFAULT, height = CW_USEDEFAULT;
};

// Built on first use, so code that runs during static initialisation still finds a constructed
// panel.
Panel& ThePanel() {
  static Panel panel;
  return panel;
}

bool g_enabled = EnvEnabled();

// Null for an index out of range, which callers treat as nothing to do. The pointer holds only
// until the row table grows or is cleared.
Row* RowAt(int row) {
  Panel& p = ThePanel();
  if (row < 0 || row >= static_cast<int>(p.rows.size())) return nullptr;
  return &p.rows[static_cast<size_t>(row)];
}

// The 64-bit argument lets a parsed number beyond int32_t arrive whole: 5000000000 against a
// maximum of 65536 gives 65536, where narrowing first would change the number. If lo exceeds hi,
// the result is hi.
int32_t ClampI(int64_t v, int32_t lo, int32_t hi) {
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return static_cast<int32_t>(v);
}

uint32_t ClampU(uint64_t v, uint32_t lo, uint32_t hi) {
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return static_cast<uint32_t>(v);
}

template <typename F>
F ClampF(F v, F lo, F hi) {
  // A NaN fails both comparisons below and would pass through unclamped; strtod accepts "nan" as
  // input.
  if (std::isnan(v)) return lo;
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return v;
}

// The value of the row's variable as the edit box shows it.
std::string ValueText(const Row& r) {
  switch (r.kind) {
    case DWR_TWEAK_TEXT: return static_cast<const char*>(r.variable);
    case DWR_TWEAK_INT: return DwrStringFormat("%d", *static_cast<const int32_t*>(r.variable));
    case DWR_TWEAK_UINT: return DwrStringFormat("%u", *static_cast<const uint32_t*>(r.variable));
    case DWR_TWEAK_FLOAT: return DwrStringFormat("%f", static_cast<double>(*static_cast<const float*>(r.variable)));
    case DWR_TWEAK_DOUBLE: return DwrStringFormat("%f", *static_cast<const double*>(r.variable));
    default: return {};
  }
}

// WM_COMMAND: an edit box changed; its text is parsed, clamped and stored.
int OnCommand(DwrWindow* window, uint32_t, uintptr_t wParam, intptr_t) {
  Panel& p = ThePanel();
  if (p.updating) return 0;
  const int id = static_cast<int>(wParam & 0xFFFF);
  for (size_t i = 0; i < p.rows.size(); ++i) {
    Row& r = p.rows[i];
    // Text rows are left alone: a row holds no buffer size to write within.
    if (r.idBase + 1 != id || r.kind == DWR_TWEAK_TEXT) continue;
    const std::string text = DwrApiGetDlgItemText(window, id);
    switch (r.kind) {
      // Base 0 takes decimal, 0x hex and leading-zero octal, so 0x10 is 16 and 010 is 8. Text
      // without a number parses as 0 and is then clamped: with limits 5 to 10 it stores 5.
      case DWR_TWEAK_INT:
        *static_cast<int32_t*>(r.variable) = ClampI(std::strtoll(text.c_str(), nullptr, 0), r.minimum.i, r.maximum.i);
        break;
      case DWR_TWEAK_UINT: {
        // A minus sign or a number past the range clamps; strtoull would wrap "-1" to the top.
        const char* s = text.c_str();
        while (*s == ' ' || *s == '\t') ++s;
        const uint64_t v = *s == '-' ? 0 : std::strtoull(s, nullptr, 0);
        *static_cast<uint32_t*>(r.variable) = ClampU(v, r.minimum.u, r.maximum.u);
        break;
      }
      case DWR_TWEAK_FLOAT:
        *static_cast<float*>(r.variable) =
            ClampF(static_cast<float>(std::strtod(text.c_str(), nullptr)), r.minimum.f, r.maximum.f);
        break;
      case DWR_TWEAK_DOUBLE:
        *static_cast<double*>(r.variable) = ClampF(std::strtod(text.c_str(), nullptr), r.minimum.d, r.maximum.d);
        break;
      default: break;
    }
    // The trackbar follows the stored value, not the typed one: 200 typed against a maximum of 100
    // puts it at its end.
    DwrTweakPanelSetTrackbar(static_cast<int>(i));
  }
  return 0;
}

// WM_HSCROLL: a trackbar moved (lParam: the trackbar's control id); the value it stands for goes
// into the edit box, whose change notification stores it.
int OnHScroll(DwrWindow* window, uint32_t, uintptr_t, intptr_t lParam) {
  Panel& p = ThePanel();
  for (size_t i = 0; i < p.rows.size(); ++i) {
    const Row& r = p.rows[i];
    // Without steps there is no scale to divide by, so the row is passed over.
    if (!r.hasTrackbar || r.idBase + 3 != lParam || r.steps == 0) continue;
    const int64_t pos = r.trackbarPos;
    std::string text;
    switch (r.kind) {
      case DWR_TWEAK_INT:
        // Linear from the minimum at 0 to the maximum at steps. The span is taken in 64 bits
        // because two int32_t limits can lie further apart than int32_t holds. For -65536 to 65536
        // in 256 steps, position 64 gives -65536 + 131072 * 64 / 256 = -32768.
        text = DwrStringFormat("%d", static_cast<int32_t>(r.minimum.i + (int64_t{r.maximum.i} - r.minimum.i) * pos /
                                                                            static_cast<int64_t>(r.steps)));
        break;
      case DWR_TWEAK_UINT:
        text = DwrStringFormat("%u", static_cast<uint32_t>(r.minimum.u + (uint64_t{r.maximum.u} - r.minimum.u) *
                                                                             static_cast<uint64_t>(pos) / r.steps));
        break;
      case DWR_TWEAK_FLOAT:
        // OnCommand parses this text back, so the stored value keeps only the six decimals that %f
        // prints.
        text = DwrStringFormat("%f", static_cast<double>(r.minimum.f + (r.maximum.f - r.minimum.f) *
                                                                           static_cast<float>(pos) / static_cast<float>(r.steps)));
        break;
      case DWR_TWEAK_DOUBLE:
        text = DwrStringFormat("%f", r.minimum.d + (r.maximum.d - r.minimum.d) * static_cast<double>(pos) /
                                         static_cast<double>(r.steps));
        break;
      default: continue;
    }
    DwrApiSetDlgItemText(window, r.idBase + 1, text);
    // Runs OnCommand directly; the control id travels in the low 16 bits, where OnCommand looks
    // for it.
    window->WindowProc(WM_COMMAND, (uintptr_t{EN_CHANGE} << 16) | static_cast<uint32_t>(r.idBase + 1), 0);
  }
  return 1;
}

}  // namespace

void DwrTweakPanelSetSize(int width, int height) {
  // The window takes the size once, in DwrTweakPanelCreate, while the view is handed it on every
  // draw.
  ThePanel().width = width;
  ThePanel().height = height;
}

int DwrTweakPanelCreate() {
  Panel& p = ThePanel();
  // Repeat calls stop here, so the handlers are added once; DwrTweakPanelReset removes them before
  // it clears the flag.
  if (p.created) return 1;
  p.window.SetTitle("ManipulateWindow");
  p.window.SetClassName(DwrWindowClassNameFromTitle("ManipulateWindow"));
  p.window.SetSize(p.width, p.height);
  p.window.SetStyle(0);
  p.window.AddHandler(WM_COMMAND, OnCommand);
  p.window.AddHandler(WM_HSCROLL, OnHScroll);
  p.created = true;
  return 1;
}

void DwrTweakPanelAdd(const std::string& label, void* variable, const void* minimum, const void* maximum,
                      uint32_t steps, uint32_t kind) {
  if (!variable || kind > DWR_TWEAK_DOUBLE) return;
  Panel& p = ThePanel();
  DwrTweakPanelCreate();
  p.updating = true;
  Row r;
  r.label = label;
  r.kind = kind;
  r.idBase = p.nextIdBase;
  r.variable = variable;
  r.steps = steps;
  switch (kind) {
    case DWR_TWEAK_INT:
      // Limits are copied now, so the caller's minimum and maximum need not outlive the call.
      r.minimum.i = minimum ? *static_cast<const int32_t*>(minimum) : -65536;
      r.maximum.i = maximum ? *static_cast<const int32_t*>(maximum) : 65536;
      break;
    case DWR_TWEAK_UINT:
      r.minimum.u = minimum ? *static_cast<const uint32_t*>(minimum) : 0u;
      r.maximum.u = maximum ? *static_cast<const uint32_t*>(maximum) : 65536u;
      break;
    case DWR_TWEAK_FLOAT:
      r.minimum.f = minimum ? *static_cast<const float*>(minimum) : -1.0f;
      r.maximum.f = maximum ? *static_cast<const float*>(maximum) : 1.0f;
      break;
    case DWR_TWEAK_DOUBLE:
      r.minimum.d = minimum ? *static_cast<const double*>(minimum) : -1.0;
      r.maximum.d = maximum ? *static_cast<const double*>(maximum) : 1.0;
      break;
    default: break;
  }
  r.hasTrackbar = kind != DWR_TWEAK_TEXT;
  p.rows.push_back(r);
  DwrApiSetDlgItemText(&p.window, r.idBase, label);
  DwrApiSetDlgItemText(&p.window, r.idBase + 1, "");
  // The row must already be in the table, since it is looked up by index.
  DwrTweakPanelRefreshRow(static_cast<int>(p.rows.size() - 1));
  // Rows take ids 0, 4, 8 and so on. The spacing must stay above 3, the trackbar's offset, or ids
  // of neighbouring rows would collide.
  p.nextIdBase += 4;
  p.updating = false;
}

void DwrTweakPanelRefresh() {
  if (!g_enabled) return;
  Panel& p = ThePanel();
  if (p.rows.empty()) return;
  // With the focus inside, rewriting the texts would replace a half-typed number at the next
  // frame; drawing goes on regardless.
  if (!p.focusInside) {
    p.updating = true;
    for (size_t i = 0; i < p.rows.size(); ++i) DwrTweakPanelRefreshRow(static_cast<int>(i));
    p.updating = false;
  }
  DwrTweakViewDraw(p.width, p.height);
}

void DwrTweakPanelRefreshRow(int row) {
  Row* r = RowAt(row);
  if (!r) return;
  // The text shows the variable as it is while the trackbar clamps: 70000 against a maximum of
  // 65536 reads 70000 with the trackbar at its end.
  DwrApiSetDlgItemText(&ThePanel().window, r->idBase + 1, ValueText(*r));
  DwrTweakPanelSetTrackbar(row);
}

void DwrTweakPanelSetTrackbar(int row) {
  Row* r = RowAt(row);
  if (!r || r->kind == DWR_TWEAK_TEXT || !r->hasTrackbar) return;
  int64_t pos = 0;
  switch (r->kind) {
    case DWR_TWEAK_INT: {
      const int32_t v = ClampI(*static_cast<const int32_t*>(r->variable), r->minimum.i, r->maximum.i);
      // The inverse of OnHScroll's sum; the test keeps an empty range from dividing by zero.
      // Division drops the fraction: 7 in 0 to 10 with 4 steps gives 28 / 10, so position 2.
      if (r->minimum.i < r->maximum.i)
        pos = (int64_t{v} - r->minimum.i) * r->steps / (int64_t{r->maximum.i} - r->minimum.i);
      break;
    }
    case DWR_TWEAK_UINT: {
      const uint32_t v = ClampU(*static_cast<const uint32_t*>(r->variable), r->minimum.u, r->maximum.u);
      if (r->minimum.u < r->maximum.u)
        pos = static_cast<int64_t>((uint64_t{v} - r->minimum.u) * r->steps / (uint64_t{r->maximum.u} - r->minimum.u));
      break;
    }
    case DWR_TWEAK_FLOAT: {
      const float v = ClampF(*static_cast<const float*>(r->variable), r->minimum.f, r->maximum.f);
      if (r->minimum.f < r->maximum.f)
        pos = static_cast<int64_t>((v - r->minimum.f) * static_cast<float>(r->steps) / (r->maximum.f - r->minimum.f));
      break;
    }
    case DWR_TWEAK_DOUBLE: {
      const double v = ClampF(*static_cast<const double*>(r->variable), r->minimum.d, r->maximum.d);
      if (r->minimum.d < r->maximum.d)
        pos = static_cast<int64_t>((v - r->minimum.d) * r->steps / (r->maximum.d - r->minimum.d));
      break;
    }
    default: break;
  }
  // Keeps the position on the scale whatever rounding the floating-point cases brought in.
  if (pos < 0) pos = 0;
  if (pos > r->steps) pos = r->steps;
  r->trackbarPos = static_cast<int>(pos);
}

bool DwrTweakPanelEnabled() { return g_enabled; }
void DwrTweakPanelEnable(bool on) { g_enabled = on; }

void* DwrTweakPanelWindow() { return &ThePanel().window; }
int DwrTweakPanelRowCount() { return static_cast<int>(ThePanel().rows.size()); }

DwrTweakRowInfo DwrTweakPanelRow(int row) {
  const Row* r = RowAt(row);
  if (!r) return {};
  return {r->label, r->kind, r->idBase, r->steps, r->hasTrackbar};
}

std::string DwrTweakPanelEditText(int row) {
  const Row* r = RowAt(row);
  return r ? DwrApiGetDlgItemText(&ThePanel().window, r->idBase + 1) : std::string();
}

int DwrTweakPanelTrackbarPos(int row) {
  const Row* r = RowAt(row);
  return r ? r->trackbarPos : 0;
}

void DwrTweakPanelType(int row, const std::string& text) {
  Row* r = RowAt(row);
  if (!r) return;
  Panel& p = ThePanel();
  DwrApiSetDlgItemText(&p.window, r->idBase + 1, text);
  p.window.WindowProc(WM_COMMAND, (uintptr_t{EN_CHANGE} << 16) | static_cast<uint32_t>(r->idBase + 1), 0);
}

void DwrTweakPanelMoveTrackbar(int row, int position) {
  Row* r = RowAt(row);
  if (!r || !r->hasTrackbar) return;
  // Negatives are caught first, because the unsigned comparison would see them as huge and send
  // them to the far end. With 10 steps, -3 becomes 0 and 25 becomes 10.
  r->trackbarPos = position < 0 ? 0 : (static_cast<uint32_t>(position) > r->steps ? static_cast<int>(r->steps) : position);
  ThePanel().window.WindowProc(WM_HSCROLL, 0, r->idBase + 3);
}

void DwrTweakPanelSetFocus(bool inside) { ThePanel().focusInside = inside; }

// Dropping the rows also drops the pointers to the variables, and ids start at 0 again. The on/off
// switch keeps its setting.
void DwrTweakPanelReset() {
  DwrTweakViewShutdown();
  Panel& p = ThePanel();
  DwrApiDestroyDlgItems(&p.window);
  p.window.RemoveHandler(WM_COMMAND, OnCommand);
  p.window.RemoveHandler(WM_HSCROLL, OnHScroll);
  p.created = false;
  p.rows.clear();
  p.nextIdBase = 0;
  p.updating = false;
  p.focusInside = false;
  p.width = p.height = CW_USEDEFAULT;
}

bool DwrTweakPanelViewActive() { return DwrTweakViewActive(); }
