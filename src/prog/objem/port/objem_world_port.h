// The object enemies' answer to the world's object-enemy port: the door's facing.
#pragma once

// Installs the owner's form of WorldObjemPort (prog/world/seam/world_objem_port.h).
void ObjemWorldPortInstall();
