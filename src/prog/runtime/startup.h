// The console start-up sequence of the boot.
#pragma once

void SysStartupChain();
