// The higher fixture library: what the lower one calls without the arrow.
int FixtureHighValue() { return 2; }
