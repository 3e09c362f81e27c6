// The scenario commands: the library that room scripts and the event player call to stage the game.
// Event mode and the nestable play lock, messages and their answers, the scenario words, the room exit
// (the door's exit hook, the leave hook, room jumps), one-time room events on areas, the script camera,
// door animations, chapter ends with their results and save, and lift rides. The commands that wait do
// so frame by frame with EvtWait and so belong in event tasks. What reads characters (counts, removal,
// hiding, the lock's event states) is the enemy framework's (through SceEnemyPort).
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"
#include "prog/runtime/states/ps2scheduler.h"

// Event mode and the play lock.
void SceEventModeOn();
// The same event mode (the same saved state, ended by SceEventModeOff) with the sounds of category 2
// left playing.
void SceEventModeOnKeepSounds();
void SceEventModeOff();
void SceEventLock(int keepWorld);
// Releases one level; the argument goes to the characters' event-end operation.
void SceEventUnlock(uintptr_t argument);
int SceEventLockDepth();
int ScePlayerIsFree();
int SceSkipKeyHeld(int order);

// Messages (window 0, font kind 4). Style bits: 0 question, 1, 5 to 9 window flags, 4 no wait, 10 answer
// choice reset.
enum : uint32_t {
  SCE_STYLE_QUESTION = 0x1,
  SCE_STYLE_NO_WAIT = 0x10,
  SCE_STYLE_CAMERA = 0x20,  // a message under a scripted camera
  SCE_STYLE_RESET_CHOICE = 0x400,
};
// The message window's flags of a question and of a statement.
enum : uint32_t { SCE_WINDOW_QUESTION = 0x1001, SCE_WINDOW_STATEMENT = 0x1002 };
// SceMessageEx's flags (the message record's question, sound bank and options).
enum : uint32_t { SCE_MESSAGE_EX_QUESTION = 0x1, SCE_MESSAGE_EX_CORE_BANK = 0x2 };
void SceMessage(int message, uint32_t style, int cursor, int x, int y);
void SceMessageCam(int message, int camera, int sound);
void SceMessageEx(int message, int camera, int sound, uint32_t flags);
int SceWaitAnswer();
void SceWaitMessage();
void SceSoundCue();
// The standard message place: x 100 and y 335 less the message layout's two offsets.
enum : int { SCE_MESSAGE_X = 100, SCE_MESSAGE_Y = 335 };

// The 64 scenario words of SystemWork.
void SceSetWord(int index, int32_t value);
int32_t SceGetWord(int index);
int32_t* SceWordAddress(int index);
void SceWaitStatusSet();
void SceWaitStatusClear();

// The room exit: the door's exit hook and fade kind as the door hands them over, the leave hook, the
// callbacks the leave-room state runs after its fade (door hook, then leave hook, each once), and a jump
// to another room through the door handler.
using SceExitHook = void (*)(uint32_t argument);
void SceDoorExitSet(SceExitHook hook, uint32_t argument, uint8_t fadeKind);
void SceSetLeaveHook(SceExitHook hook, uint32_t argument);
void RoomExitCallbacksRun();
uint8_t RoomDoorFadeKind();
void SceJumpRoom(uint16_t room, const Vec4* position, const Vec4* rotation, uint8_t option, uint8_t fadeKind);

// One-time room events.
using SceOneShotFunction = void (*)(uint32_t argument);
void SceAreaOneShot(int area, int itemArea, uint32_t roomFlag, int camera, SceOneShotFunction use,
                    SceOneShotFunction done, uint32_t argument, int showItem);
// At room entry: every armed record dropped (their blocks go with the room's memory area).
void SceOneShotTableClear();
// The callback the one-shot areas run (an event task; the argument is the table index).
void SceOneShotRun(uint32_t index);

// The script camera.
void SceCamSetEyeTarget(const Vec4* eye, const Vec4* target, uint32_t parameter);

// Door animations of one or two set objects (-1 none), with the pickup unit of an item area.
void SceDoorAnimate(int kind, int atOnce, int sound, int first, int second, int itemArea);

// Chapter ends and their results (event tasks; the argument of the results is unused).
void SceChapterEnd(int index, int door);
void SceChapterEndB(int index, int door);
void SceChapterResults(uint32_t);
void SceChapterResultsB(uint32_t);
void SceChapterNumber(int index, int* chapter, int* part);
// The chapter results file of an index ("SS/___/chap%02d.dat" with the language folder written in).
void SceChapterResultsName(int index, char* out, uint32_t size);

// Lift rides: the record is registered in a table of the commands, whose index the task takes.
struct SceLiftRecord {
  int32_t kind;  // 0 and 2 arrive (below, above), 1 and 3 depart (down, up)
  int32_t setObject;
  Vec4 stop;
  Vec4 playerPosition;
  Vec4 playerRotation;
  int32_t camera;  // -1 none
  int32_t startSound;
  int32_t stopSound;
  Vec4 nextPosition;
  Vec4 nextRotation;
  uint16_t nextRoom;
};
uint32_t SceLiftRecordIndex(const SceLiftRecord* record);
void SceLiftRide(uint32_t index);
// The shared ride word (bit 0x100 while a ride runs).
extern uint32_t g_SceRideWord;
enum : uint32_t { SCE_RIDE_RUNNING = 0x100 };

// Leaving a room, before its memory goes: the event tasks of levels 7 to 19 killed, every playing
// cut-scene and every armed one-time event dropped.
void SceRoomLeave();
