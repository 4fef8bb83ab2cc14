// DOS's sharing modes on POSIX: flock locks, taken without waiting.
#pragma once

#include "runtime/host_error.h"

namespace tagshift::runtime::posix {

// Takes the lock `mode` (LOCK_SH or LOCK_EX) on `fd` without waiting. A
// lock that another program holds raises what the errno table gives it for
// `operation`; a file system without locks refuses nothing.
void lockWithoutWaiting(int fd, int mode, FileOperation operation, ErrorSite site);

// Raises the run-time error of a lock that another program holds, by the
// errno table, as the program's own finding: the system's words for it
// ("Resource temporarily unavailable") would tell a user nothing.
[[noreturn]] void raiseLockConflict(FileOperation operation, ErrorSite site);

} // namespace tagshift::runtime::posix
