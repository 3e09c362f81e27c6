// The console texture manager.
#pragma once

void TexVramReset();
