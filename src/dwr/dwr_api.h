// Window, text and box calls of the platform layer, with UTF-8 text.
#pragma once

#include <cstdint>
#include <string>

enum : uint32_t {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_ABORTRETRYIGNORE = 0x2,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5,
  MB_ICONHAND = 0x10,
  MB_ICONSTOP = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_SYSTEMMODAL = 0x1000,
};

enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// A modal message box; the answer is one of the ID values. With no display the text goes to standard
// error and GAME_BOX_ANSWER (or the first button) answers.
int DwrApiMessageBox(const std::string& text, const std::string& caption, uint32_t style);
