/*
 * Forwards message boxes to the current host platform, keeping only the style's button bits.
 */
#include "dwr_api.h"

#include "host/host.h"

int DwrApiMessageBox(const std::string& text, const std::string& caption, uint32_t style) {
  return host::Current().MessageBox(text, caption, style & 0xF);
}
