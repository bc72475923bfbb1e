#include "core/Reentrancy.h"

namespace ale::reentrancy {
namespace {
int g_depth = 0; // main thread only
}

bool busy() { return g_depth > 0; }
BusyScope::BusyScope() { ++g_depth; }
BusyScope::~BusyScope() { --g_depth; }

} // namespace ale::reentrancy
