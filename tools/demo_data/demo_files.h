// The demo data set, built by code in the game's own formats: each kind of content adds its files
// (a path under the data folder and the bytes) to the list. The demo-data program writes the list,
// and the demo-data test reads every file back through the game's readers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace demo {

struct File {
  std::string path;  // under the data folder, '/' between folders
  std::vector<uint8_t> bytes;
};
using Files = std::vector<File>;

// "SetupTool.ini", the title and option packages of every language, the core package (system
// messages, HUD) and the memory-card screen data.
void AddScreens(Files& files);
// "Font/common_p.fnt", "Font/common_j.fnt" and "Font/system_j.fnt": glyphs drawn with FreeType
// from the system's free face.
void AddFonts(Files& files);
// The rooms of a new game ("st1/r120.dat", "st1/r100.dat"), their scenes and sound companions.
void AddRooms(Files& files);
// The names of the rooms' scenes ("r120s99" ...): each has its event file and its movie.
std::vector<std::string> SceneNames();
// The way through r100 that the demo's play follows: from where r100's first-entry scene leaves the
// player (kR100WayX, kR100WayZ) facing kR100WayYaw, door 5 stands across it 2000 ahead, the item lies
// 3800 ahead, the save point is 5500 ahead and the common enemy waits 6500 ahead, facing back.
constexpr float kR100WayX = -99685.0f, kR100WayZ = -1343.0f, kR100WayYaw = 2.246f, kR100Floor = -520.0f;
constexpr float kR100DoorAhead = 2000.0f, kR100ItemAhead = 3800.0f, kR100SaveAhead = 5500.0f, kR100EnemyAhead = 6500.0f;
constexpr uint16_t kR100ItemId = 20;  // the item lying on the way
struct WayPoint {
  float x, z;
};
// The point `ahead` along the way and `across` to its side (+x of the way's frame).
WayPoint R100Way(float ahead, float across = 0.0f);
// The enemy placement list and the data of the one common enemy it places in r100.
void AddEnemies(Files& files);
// The player's package.
void AddPlayer(Files& files);
// The sound sets, the music table and its music.
void AddSounds(Files& files);
// The drawing models of the rooms' scenery, the characters and the placements.
void AddModels(Files& files);
// The movies: r100's area movie, one for every scene, and the title's attract clip.
void AddMovies(Files& files);
// The effect data blocks of the fight: the handgun's muzzle flash (the weapon package's bank), the
// common enemy's blood where a shot meets it (its package's bank) and the core package's bank 0 (the
// blood of blows and the dust where shots meet the scenery).
std::vector<uint8_t> WeaponEffects();
std::vector<uint8_t> EnemyEffects();
std::vector<uint8_t> CoreEffects();
// The sub-screens' files (the case, the shop and the communicator).
void AddSubScreens(Files& files);
// The items whose pieces the case data holds (those a new game holds and r100's), with their names.
struct CasePieceItem {
  uint16_t id;
  const char* name;
};
const std::vector<CasePieceItem>& CasePieceItems();
// The item names, message n the name of item n: those of the pieces and of the two documents a new
// game holds (the case data's names and the core package's item bank).
std::vector<uint8_t> ItemNameBank();

// Every file of the set, in the order above.
Files All();

// For the fuzz targets' seeds: the bytes of the set's file at the path (empty when there is none), and
// the first block of the tag from each room file of the set.
std::vector<uint8_t> FileBytes(const std::string& path);
std::vector<std::vector<uint8_t>> RoomBlocks(const char* tag);

}  // namespace demo
