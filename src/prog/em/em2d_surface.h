// Type 0x2D's wall and ceiling states (move sub-states 0, 16, 17 and 19 to 25, 39 to 41): clinging,
// getting onto a surface, crawling over it, its attacks from there and the drops. On a surface the
// module builds the body's matrix (its up axis along the surface's normal) and the motion keeps it.
#pragma once

class Em2d;

void Em2dHang(Em2d* unit);
void Em2dJumpToCeiling(Em2d* unit);
void Em2dJumpToCeilingSide(Em2d* unit);
void Em2dClimbWall(Em2d* unit);
void Em2dCeilingWait(Em2d* unit);
void Em2dCrawl(Em2d* unit);
void Em2dSurfaceSwipe(Em2d* unit);
void Em2dCeilingSpit(Em2d* unit);
void Em2dSurfaceShift(Em2d* unit);
void Em2dDrop(Em2d* unit);
void Em2dHangWait(Em2d* unit);
void Em2dDropFromHang(Em2d* unit);
void Em2dSurfaceIdle(Em2d* unit);
