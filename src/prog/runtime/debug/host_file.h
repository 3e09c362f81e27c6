// Developer host files: reading and writing files of the developer's machine ("host0:" names under a
// host root), lock files that keep two developers from overwriting each other's data, and a list of
// a folder's files for a file chooser.
//
// The developer's machine is this one: host names map to local paths (a drive letter stands for the
// file-system root, '\' separates). Until HostInit the service is inert, as on a machine without a
// host: reads answer 0 and writes write nothing. Nothing starts it in a normal run (the boot starts
// it only when the developer-host byte is set, which it never is here). Every log line goes to the
// silent logger.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Starts the service (no server to wait for) and routes the XML node list's files through it; 1.
int HostInit();
bool HostIsStarted();
// Back to the inert state: no root, no list, no override, the XML node list on the platform's files.
void HostShutdown();

// The prefix of names that do not start with a drive ("x:"), joined as "%s\%s".
void HostSetRoot(const char* path);
const std::string& HostGetRoot();
// "host0:" and the root-prefixed name; while bit 0 of the system flags is set, a leading "x" or "X"
// becomes "z".
std::string HostOpenName(const std::string& name);
// The local path a host name stands for; empty when it does not exist (or, with `create`, when its
// folder does not).
std::string HostLocalPath(const std::string& name, bool create = false);

// Reads the whole file, at most `capacity` bytes: the count read (a count of `capacity` means the
// file may be longer); 0 when missing or empty.
uint32_t HDread(const char* name, void* buffer, uint32_t capacity);
// From the offset to the end (at most `capacity` bytes); 0 unless offset < size.
uint32_t HDreadFrom(const char* name, void* buffer, uint32_t capacity, uint32_t offset);
// `count` bytes at the offset (fewer at the end of the file); 0 unless offset < size.
uint32_t HDreadPart(const char* name, void* buffer, uint32_t offset, uint32_t count);
enum : int { HOST_ALLOC_WORK = 0, HOST_ALLOC_TOOL = 1 };
// The file in a block allocated first (work memory in `area`, or tool memory); the count read, with
// *out null when nothing was read.
uint32_t HDreadAlloc(const char* name, void** out, int allocator, int area);
uint32_t HDreadAllocFrom(const char* name, uint32_t offset, void** out, int allocator);
// Writes the file whole (through a temporary file beside it); the count written. A count of 0 only
// creates the file. A failed write starts the write-error notice.
uint32_t HDwrite(const char* name, uint32_t count, const void* buffer);
// The file copied to name + ".bak"; 1 when done.
int HDbackup(const char* name);
// Refused (0) while another user holds the lock; else the file is backed up and written.
uint32_t HDwriteLocked(const char* name, const void* buffer, uint32_t count);

// The notice "<<< FILE WRITE ERROR. >>>" is drawn for this many more frames.
int HostWriteErrorFrames();
// Draws the notice (one line lower each frame) and counts its frames down.
void HostDrawWriteError();

// --- Locks -------------------------------------------------------------------------------------------

// The data path with its first "room", "Room" or "ROOM" replaced by "lock", and ".lock" added.
std::string HostLockName(const std::string& data);
// The user name written into lock files.
std::string HostUserName();
// The question screen: the owner and the question (" OVER WRITE?" or " UNLOCKED?"); 1 for yes.
// Without one every question is answered no.
using HostQuestionFn = int (*)(const std::string& owner, const char* question);
void HostSetQuestion(HostQuestionFn question);
// 1 when the lock file names another user who has not been overridden.
int HostLockCheck(const char* name);
// Writes the own name into the lock file, asking first when another user holds it; 1 when taken.
int HostLockTake(const char* name);
// Empties the lock file when it holds the own name (or another user's, when the question is
// answered yes); 1 when emptied.
int HostLockRelease(const char* name);

// --- File list ---------------------------------------------------------------------------------------

enum : int { HOST_LIST_VISIBLE = 24, HOST_LIST_PITCH = 16 };

// The folder pattern and the prefix stripped from each name; null keeps the defaults
// "\zeph\data\*.*" and "/zeph/data/".
void HostFileListSetup(const char* folder, const char* prefix);
// The files below the folder that match its pattern, found by a directory walk (each folder's files
// by name, then its subfolders; links to folders not entered), with '/' separators and the prefix
// stripped. The count of names.
int HostFileListBuild();
int HostFileListFromNames(const char* const* names, int count);
int HostFileListCount();
const char* HostFileListName(int index);
int HostFileListCurrent();
int HostFileListTop();
// Moves the current line with up and down (one line) and L1 and R1 (half a page) of a pad trigger
// word, keeps it in the list and the visible window, draws the visible names; the current name, or
// null for an empty list.
const char* HostFileListDraw(uint32_t trigger, int x, int y);
