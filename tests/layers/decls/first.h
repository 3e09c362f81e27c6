// The first fixture header: the function the second declares again, and names it uses in other ways.
#pragma once

namespace fixture {
int Twice(int count, const char* name = "one");
}

int Single(float value);
// int Commented(int value);
struct Holder {
  int Twice(int count, const char* name);
  static int Single(int value);
};
