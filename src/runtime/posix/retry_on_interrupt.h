// A system call that a signal handler interrupts before it has done
// anything fails with EINTR; the program's handlers return, so the call is
// made again. close() is the one call not to repeat: on Linux its
// descriptor is gone even when it reports EINTR.
#pragma once

#include <cerrno>

namespace tagshift::runtime::posix {

// Makes `call` until it does not fail with EINTR, and returns what it
// returned last: a call that fails returns a negative number and sets errno.
template <typename Call> auto retryOnInterrupt(Call call) -> decltype(call()) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) {
      return result;
    }
  }
}

} // namespace tagshift::runtime::posix
