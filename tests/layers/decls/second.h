// The second fixture header: one declaration repeated (other parameter names, no default value), and
// names that are other functions: an overload, the same name in another namespace, a member.
#pragma once

namespace fixture {
[[nodiscard]] int Twice(int n,
                        const char* label);
}
int Single(int value);
int Twice(int count, const char* name);
inline int Commented(int value) { return value; }
namespace {
int Hidden();
}
