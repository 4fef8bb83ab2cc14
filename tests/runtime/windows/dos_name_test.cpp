// DOS names on Windows: the drives are Windows' own.
#include "runtime/dos_name.h"

#include <gtest/gtest.h>

namespace tagshift::runtime {
namespace {

TEST(HostDrives, TheSystemDriveIsThere) {
  EXPECT_TRUE(hostHasDrive('C'));
}

} // namespace
} // namespace tagshift::runtime
