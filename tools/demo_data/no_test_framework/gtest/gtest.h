// Seen first by the demo-data builder's compile only: the builder is built where the test framework
// is not installed (scripts/run.sh on a fresh machine), so a header of it that reaches the builder
// stops the build here, with or without the framework on the machine.
#error "the demo-data builder includes gtest/gtest.h: give the builder it uses a header of its own, free of the test framework"
