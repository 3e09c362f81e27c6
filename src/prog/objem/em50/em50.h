// Em50 (id 0x50): an object enemy that stands and does nothing; it keeps the base unit's empty Move.
#pragma once

#include "prog/enemy/base/enemy_base.h"

class Em50 : public EnemyBase {};
