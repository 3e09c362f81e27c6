// The 2D primitive list.
#pragma once

void PrimListClear(int buckets);
void PrimListRun(int bucket);
void PrimListReset();
