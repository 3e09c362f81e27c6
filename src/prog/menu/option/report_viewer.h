// The driver of the second playable character's chapter report viewer: the list of unlocked chapters,
// the replay of the chosen chapter's scenes and its report pages, then the list again, until the list's
// exit fades the screen to black. The three screens are the side story's viewer (menu/option/ysa_report),
// one step of it a frame.
#pragma once

#include <cstdint>

enum : uint8_t { REPORT_LIST = 0, REPORT_REPLAY = 1, REPORT_PAGES = 2, REPORT_CLOSING = 3 };

struct ReportViewerDriver {
  uint8_t state = REPORT_LIST;
  uint8_t step = 0;
  uint32_t calls = 0;
};
extern ReportViewerDriver g_ReportViewer;

// Starts the driver in the side story viewer's mode: 0 at the list, 1 at the replay.
void ReportViewerDriverStart(int mode);
// One frame (ReportViewerStep): 1 while the viewer runs, 0 once it has finished on black.
// The side story viewer's screens: the list (1 a chapter chosen, 2 left, 0 running), the replay and the
// pages (1 done, 0 running).
int ReportViewerList();
int ReportViewerReplay();
int ReportViewerPages();

// The second character's report viewer at her chapter end: its package read and the viewer started at
// the replay of the finished chapter (0 to 4) with every fade stopped, false (with a line naming the
// file) when the package cannot be read; stepped once a frame (1 while it runs, 0 once it has finished
// on black); closed.
bool ReportViewerChapterStart(int chapter);
int ReportViewerStep();
void ReportViewerClose();
