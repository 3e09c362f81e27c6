// The whole-game walk's data set: a test data set, not the demo, built in the game's own formats. The
// walk boots on it and enters every room of the stage tables; the rooms' own files come from the room
// tests' builders, and what they share comes from here: the screens, fonts, player, sub-screens,
// sounds and models of the demo's kinds, the characters' packages the rooms load, the placement lists,
// and the scenes the rooms play, each a short event file with its movie.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "demo_files.h"

namespace demo {

// What every room of the walk shares (the room files and what one room alone needs are the walk's): the
// demo's kinds, with the core package's common model (slots 7 and 8, the rooms' props and pickups), the
// second character's case data, every stage's operator package, the weapons' figures, the chapters'
// results screens and the timed mode's screen.
Files WalkSharedFiles();
// A communicator call's conversation ("SS/cmn/ss_oc<code>.dat"), the code as the call names it ("112").
void AddWalkCall(Files& files, const std::string& code);
// A scene a room plays: "event/evd/<file>.evd" of one cut of `frames` frames whose header names the
// scene `header` (the event player builds its callback's name from it; empty: the file's own name),
// and its movie "movie/<file>.mpg" (the event player plays one beside every scene).
// A scene with a prompt has short cuts up to its prompt's cut (`promptCut`, 90 frames), and one more.
void AddWalkScene(Files& files, const std::string& file, const std::string& header = "", uint32_t frames = 10,
                  int promptCut = -1);
// A movie a room plays by name ("movie/r332s40.sfd" is read as "movie/r332s40.mpg").
void AddWalkMovie(Files& files, const std::string& sfd);
// A character's data package ("em/em2d") with its empty sound set: an enemy type's the package of its
// tests (its slots as its module reads them), the common family's and its variants' the family's, a
// companion's its kind's, a player kind's the player's with the weapon objects' slots, a weapon's the
// weapon tests' one.
void AddWalkCharacter(Files& files, const std::string& name);
// A package whose stand-ins for effect data (16 bytes of 1 to 3, which the tests' builders put where a
// package holds its effect block) are real, empty effect blocks.
std::vector<uint8_t> WalkEffectsFilled(const std::vector<uint8_t>& pack);

}  // namespace demo
