// Steps the stage-5 rooms share.
#pragma once

// The fight music of a room, as an endless event-script loop: once an enemy is engaged
// (`ActorNearestToPlayer`) the room music plays (BgmRoomPlay 1, 3, 1) until `live` answers 0, then it
// stops with a fade of 3 and the watch rests 90 frames. Never returns.
[[noreturn]] void St5FightMusic(int (*live)());

// The live counts the rooms' music watches take: the common family (ids 0x10 to 0x20), the late
// members (0x40 to 0x4F) and every hostile of the family.
int St5LiveCommon();
int St5LiveLate();
int St5LiveHostiles();
