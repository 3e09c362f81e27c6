/*
 * Two state machines work as a pair here: ReportViewerStep moves the driver between screens by the
 * host's answers, while RunAs puts the side story viewer in the matching state and runs it for one
 * frame. The List, Replay and Pages functions turn the viewer's next state into the small codes
 * that the driver's switch tests.
 */
#include "prog/menu/option/report_viewer.h"

#include "prog/menu/seam/menu_host.h"
#include "prog/effect/fade/fade.h"
#include "prog/menu/option/ysa_report.h"

ReportViewerDriver g_ReportViewer;

namespace {

enum : int { FADE_SLOT = 0, FADE_FRAMES = 10 };
enum : int { LIST_RUNNING = 0, LIST_CHOSEN = 1, LIST_LEFT = 2 };

// One step of the side story viewer in the given state; the state it is in afterwards.
int RunAs(int state) {
  YsaReport& r = g_YsaReport;
  if (r.state != state) {
    r.state = state;
    // The list enters at step 1, past the fade wait and the intro. When the viewer has already
    // moved itself to the wanted state, its step is left alone.
    r.step = state == YSA_LIST ? 1 : 0;
  }
  YsaReportRun();
  return r.state;
}

}  // namespace

void ReportViewerDriverStart(int mode) {
  g_ReportViewer = ReportViewerDriver{};
  g_ReportViewer.state = mode == 1 ? REPORT_REPLAY : REPORT_LIST;
}

bool ReportViewerChapterStart(int chapter) {
  YsaReportLoad();
  if (!g_YsaReport.file) return false;
  YsaReportOpen(1);
  // This must follow YsaReportOpen, which puts the cursor back to 0.
  YsaReportSetChapter(chapter);
  ReportViewerDriverStart(1);
  for (int slot = 0; slot < static_cast<int>(FADE_SLOTS); ++slot) MenuHostGet().FadeStop(slot);
  return true;
}

void ReportViewerClose() { YsaReportClose(); }

int ReportViewerStep() {
  ReportViewerDriver& v = g_ReportViewer;
  MenuHost& host = MenuHostGet();
  ++v.calls;
  const uint8_t before = v.state;
  int answer = 1;
  switch (v.state) {
    case REPORT_LIST: {
      const int result = host.ReportList();
      if (result == LIST_CHOSEN) {
        v.state = REPORT_REPLAY;
      } else if (result == LIST_LEFT) {
        host.FadeToBlack(FADE_SLOT, FADE_FRAMES, 0);
        v.state = REPORT_CLOSING;
      }
      break;
    }
    case REPORT_REPLAY:
      if (host.ReportReplay() == 1) v.state = REPORT_PAGES;
      break;
    case REPORT_PAGES:
      if (host.ReportPages() == 1) v.state = REPORT_LIST;
      break;
    default:
      // Closing answers 1 until the fade in slot 0 has ended.
      answer = host.FadeRunning(FADE_SLOT) ? 1 : 0;
      break;
  }
  if (v.state != before) v.step = 0;
  return answer;
}

int ReportViewerList() {
  const int after = RunAs(YSA_LIST);
  if (after == YSA_REPLAY) return LIST_CHOSEN;
  if (after == YSA_LEAVE) return LIST_LEFT;
  return LIST_RUNNING;
}

int ReportViewerReplay() { return RunAs(YSA_REPLAY) == YSA_PAGE ? 1 : 0; }
int ReportViewerPages() { return RunAs(YSA_PAGE) == YSA_LIST ? 1 : 0; }
