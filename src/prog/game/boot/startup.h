// The console start-up sequence of the boot.
#pragma once

void SysStartupChain();

// Start-up steps of the disc name tables and of the colour and lighting state, called by the chain.
void DiscNameTableSetup();
void ColourStateBootReset();
void ColourStateBootDisplay();
void ColourStateBootChannels();
