// libfiu's failure points as the fault tests name them.
#pragma once

#include <string>
#include <string_view>

namespace tagshift::e2e {

// A failure point of libfiu's POSIX wrappers: every call of the function,
// or only the calls made while `caller` is on the stack.
struct FailurePoint {
  std::string_view name;
  std::string_view caller; // empty: every call
};

// The fiu-run command that makes the point fail with errno `cause`.
inline std::string enableCommand(const FailurePoint &point, int cause) {
  const std::string parameters =
      "name=" + std::string(point.name) + ",failinfo=" + std::to_string(cause);
  if (point.caller.empty()) {
    return "enable " + parameters;
  }
  return "enable_stack_by_name " + parameters + ",func_name=" + std::string(point.caller) +
         ",pos_in_stack=-1";
}

} // namespace tagshift::e2e
