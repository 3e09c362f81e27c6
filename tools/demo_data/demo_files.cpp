#include "demo_files.h"

namespace demo {

Files All() {
  Files files;
  AddScreens(files);
  AddFonts(files);
  AddRooms(files);
  AddEnemies(files);
  AddPlayer(files);
  AddSounds(files);
  return files;
}

}  // namespace demo
