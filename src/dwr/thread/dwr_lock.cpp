/*
 * Supplies one shared lock, built once on the first call.
 */
#include "dwr/thread/dwr_lock.h"

DwrCriticalSection& DwrGlobalLock() {
  static DwrCriticalSection lock;
  return lock;
}
