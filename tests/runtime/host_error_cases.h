// What the host error tables are checked by: a table of causes, each with
// the run-time error it must raise. The causes are the host's own (errno
// values on POSIX, Win32 error codes on Windows).
#pragma once

#include "runtime/host_error.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

namespace tagshift::runtime {

struct HostErrorCase {
  FileOperation operation;
  int cause;  // the host's error code
  int number; // the run-time error
};

// Raises each cause and checks its number and that the site given is kept;
// `causeName` says which cause a failure is about.
inline void expectEachCauseRaisesItsNumber(std::span<const HostErrorCase> cases,
                                           std::string (*causeName)(int cause)) {
  for (const HostErrorCase &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "operation " << static_cast<int>(c.operation) << ", " << causeName(c.cause));
    try {
      raiseHostError(c.operation, c.cause, ErrorSite::CloseSource);
      ADD_FAILURE() << "nothing raised";
    } catch (const RunTimeError &error) {
      EXPECT_EQ(static_cast<int>(error.number()), c.number);
      EXPECT_EQ(error.site(), ErrorSite::CloseSource);
    }
  }
}

} // namespace tagshift::runtime
