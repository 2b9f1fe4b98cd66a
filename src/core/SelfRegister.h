#pragma once
// Runs a statement once at program start from a static initialiser: how a
// family's source adds itself to a registry without a hand-kept list. The
// libraries holding such sources are linked whole (see src/CMakeLists.txt),
// or the linker would drop objects that nothing refers to.
#define ORVENT_CONCAT_(a, b) a##b
#define ORVENT_CONCAT(a, b) ORVENT_CONCAT_(a, b)
#define ORVENT_AT_STARTUP(...)                                                 \
  namespace {                                                                  \
  const bool ORVENT_CONCAT(orventAtStartup, __LINE__) = [] {                   \
    __VA_ARGS__;                                                               \
    return true;                                                               \
  }();                                                                         \
  }
