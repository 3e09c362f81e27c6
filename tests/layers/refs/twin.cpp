// A second definition of the higher fixture library's function: linked member by member, one copy
// would be dropped without a word.
int FixtureHighValue() { return 3; }
