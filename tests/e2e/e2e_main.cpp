// The end-to-end runner: GoogleTest's flags, then the program to run (see
// program_under_test.h).
#include "program_under_test.h"

#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <string>

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (const std::optional<std::string> problem = tagshift::e2e::takeProgramUnderTest(argc, argv)) {
    std::cerr << argv[0] << ": " << *problem << "\n";
    return 2;
  }
  return RUN_ALL_TESTS();
}
