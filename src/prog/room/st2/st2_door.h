// The doors several stage-2 rooms arm alike.
#pragma once

class EnemyBase;

// The door of scenery instance n with a barricade bar from two room blocks (side 0, bar model and
// collision variant as given); null, and a fault line naming the instance, when there is no door. With
// the bar's blocks missing the door is answered without a bar and the fault names the blocks. The door
// keeps out a bar its record says was removed. The bar goes on the back side, or the front with `front` 1.
EnemyBase* St2DoorBar(int instance, int modelBlock, int textureBlock, int barModel = 0, int heavy = 0, int front = 0);
