// The chapter results screen's and the report viewer's answers to the scenario engine's screen port,
// installed at start-up. The card screen is the least form's own (the runtime's).
#include "prog/menu/option/results_scenario_port.h"

#include "prog/menu/option/report_viewer.h"
#include "prog/menu/option/results.h"
#include "prog/scenario/seam/sce_screen_port.h"

namespace {

class ScreenPort final : public SceScreenLeast {
 public:
  bool ResultsScreenStart(const void* data, uint32_t size, int index) override {
    return ::ResultsScreenStart(data, size, index);
  }
  void ResultsScreenSetFrame(int frame) override { ::ResultsScreenSetFrame(frame); }
  void ResultsScreenEnd() override { ::ResultsScreenEnd(); }
  bool ReportViewerChapterStart(int chapter) override { return ::ReportViewerChapterStart(chapter); }
  int ReportViewerStep() override { return ::ReportViewerStep(); }
  void ReportViewerClose() override { ::ReportViewerClose(); }
};

}  // namespace

void ResultsScenarioPortInstall() {
  static ScreenPort port;
  SceScreenPortInstall(&port);
}
