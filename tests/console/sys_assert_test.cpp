// The warning line: printed on standard error, once.
#include "console/sys_assert.h"

#include <gtest/gtest.h>

namespace console_sys_assert_test {

namespace {

TEST(SysWarnPrint, EachWarningIsOneLineSaidOnce) {
  testing::internal::CaptureStderr();
  SysWarnPrint("warn test: %s: %u bytes, too short\n", "a.dat", 2u);
  SysWarnPrint("warn test: %s: %u bytes, too short\n", "a.dat", 2u);  // the same file again
  SysWarnPrint("warn test: %s: refused", "b.dat");                    // a line without its newline
  SysWarnPrint("%s", "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "warn test: a.dat: 2 bytes, too short\nwarn test: b.dat: refused\n");
}

}  // namespace

}  // namespace console_sys_assert_test
