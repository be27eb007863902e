// A function the recording application library calls from a library it
// needs, which a preloaded library of the tests may stand in for.
extern "C" __attribute__((visibility("default"))) const char* quorvane_shell_probe() { return "own"; }
