// Draw registrations and the ordering tables.
#pragma once

void DrawRegisterInit();
void DrawRegisterReset();
void DrawClearColourSet(int black);
void DrawPacketFlush();
