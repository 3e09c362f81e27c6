// The lower fixture library calls the higher one, which it does not depend on.
int FixtureHighValue();

int FixtureLowValue() { return FixtureHighValue() + 1; }
