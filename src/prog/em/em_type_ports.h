// The enemy-type modules' form of the enemy code's type port (prog/enemy/seam/em_type_port.h): the
// common family's hosts reach type 0x25's operations through it. The roof installs it at start-up.
#pragma once

void EmTypePortsInstall();
