// Memory-card services used at boot.
#pragma once

#include <cstdint>

void McLoadImage();
void McSequenceClear();
void CardServiceInit();
void CrcTableInit();
void CardBootTask(uint32_t argument);
void CardPlaceholder();
