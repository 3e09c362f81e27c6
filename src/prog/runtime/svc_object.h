// What the runtime calls of the room objects. Defined in prog/object.
#pragma once

void ObjPoolClear();
void SceneryPackageReset();
