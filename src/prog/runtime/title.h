// The title screen: its routines, selected by the signed first byte of the title work record.
#pragma once

#include <cstdint>

enum : uint32_t { TITLE_WORK_SIZE = 108 };

void TitleDispatch(uint8_t* work);
