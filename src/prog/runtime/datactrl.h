// Data control.
#pragma once

void DataCtrlUpdate();
void DataCtrlReset();
