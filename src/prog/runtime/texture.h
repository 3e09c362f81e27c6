// The console texture manager.
#pragma once

#include "ps2_dealtim2.h"
