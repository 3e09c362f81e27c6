// The disc-style reader.
#pragma once

void DvdInit();
void DvdService();
void DvdStop();
void DvdWorkBufferSelect();
