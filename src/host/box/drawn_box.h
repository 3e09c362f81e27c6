// A modal message box drawn by the program itself: a window of its own with SDL's software renderer,
// the text in the program's font, one button per answer. The SDL platform shows it where SDL's own box
// cannot be shown on the display (on X11 that box needs core fonts a server may lack).
#pragma once

#include <string>
#include <vector>

namespace host {

struct BoxChoice {
  int answer;
  std::string label;
};

// Shows the box until a button is chosen: by a click, by Return (the first button, or the one
// Tab and the arrow keys moved to) or by Escape and the window's close (the last button). Answers that
// button's answer; 0 when no window could be shown (`error` says why). The video subsystem must be up.
int ShowDrawnBox(const std::string& text, const std::string& caption, const std::vector<BoxChoice>& choices,
                 std::string& error);

}  // namespace host
