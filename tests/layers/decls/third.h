// The third fixture header: an unnamed namespace's function, which each header keeps to itself.
#pragma once

namespace {
int Hidden();
}
