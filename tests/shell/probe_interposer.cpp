// Preloaded by a test: stands in for the recording library's probe.
extern "C" __attribute__((visibility("default"))) const char* quorvane_shell_probe() { return "preloaded"; }
