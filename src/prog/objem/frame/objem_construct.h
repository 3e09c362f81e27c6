// The classes of the built-in object-enemy ids, which register with the character pool from a static
// initializer of objem_construct.cpp.
#pragma once

// The registration's link anchor: the roof names it, so that the classes are linked in.
void ObjemClassesAnchor();
