// A decoder library with only two of the eight entry points, for the loader's
// missing-entry test.
#include <cstdint>

extern "C" {
__attribute__((visibility("default"))) int64_t set_debug_build(int64_t on) { return on + 41; }
__attribute__((visibility("default"))) int64_t IsReadDataThreadFinished(void) { return 7; }
}
