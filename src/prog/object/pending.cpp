// Least bodies of the room objects, until they are built.
#include "prog/runtime/svc_object.h"

void ObjPoolClear() {}
void SceneryPackageReset() {}
