// The fight music of a room, as an endless event-script loop: once an enemy is engaged
// (`ActorNearestToPlayer`) the room music plays (BgmRoomPlay 1, 3, 1) until no enemy of the types
// first..last lives (`SceCountEnemies`), then it stops with a fade of 3 and the watch rests 90 frames.
// A room may start the music with another fade and rest another number of frames (at least one, so
// that a turn whose count is already 0 never spins).
#pragma once

// Never returns; call it from the room's own music script.
[[noreturn]] void St3FightMusic(int first, int last, int startFade = 3, int rest = 90);
