// The run-time error that an action raises, as its number: what the tests
// of names and files compare.
#pragma once

#include "runtime/run_time_error.h"

namespace tagshift::runtime::test {

// The run-time error number that `action` raises, or 0.
template <typename Action> int errorOf(Action action) {
  try {
    action();
  } catch (const RunTimeError &error) {
    return static_cast<int>(error.number());
  }
  return 0;
}

} // namespace tagshift::runtime::test
