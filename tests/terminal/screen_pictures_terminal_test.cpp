// The README's pictures of the program's screens are the screens the
// program shows today: each is drawn again from a run in an 80 by 25
// terminal and compared with the picture checked in. With
// TAGSHIFT_WRITE_SCREEN_PICTURES set, the runs write the pictures instead
// (the build's target screen_pictures does that).
#include "screen_picture.h"
#include "terminal_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace tagshift::terminal {
namespace {

const std::filesystem::path kPictures = TAGSHIFT_SCREEN_PICTURES_DIR;

bool writingPictures() {
  const char *write = std::getenv("TAGSHIFT_WRITE_SCREEN_PICTURES");
  return write != nullptr && *write != '\0';
}

// The first line where two pictures differ, for the failure message.
std::string firstDifference(const std::string &drawn, const std::string &checkedIn) {
  std::size_t start = 0;
  while (start < drawn.size() && start < checkedIn.size()) {
    const std::size_t end = drawn.find('\n', start);
    const std::size_t length = end == std::string::npos ? std::string::npos : end - start + 1;
    if (drawn.compare(start, length, checkedIn, start, length) != 0) {
      const std::size_t otherEnd = checkedIn.find('\n', start);
      return "drawn now:  " + drawn.substr(start, length) + "checked in: " +
             checkedIn.substr(start,
                              otherEnd == std::string::npos ? otherEnd : otherEnd - start + 1);
    }
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
  return "one picture ends where the other goes on";
}

class ScreenPictures : public TerminalTest {
protected:
  // Writes the picture, or checks it against the one checked in.
  void matchPicture(const TerminalModel &screen, const std::string &name, std::string_view title) {
    const std::string drawn = screenPicture(screen, title);
    const std::filesystem::path file = kPictures / (name + ".svg");
    if (writingPictures()) {
      e2e::writeFile(file, drawn);
      return;
    }
    ASSERT_TRUE(std::filesystem::exists(file)) << file << " is missing";
    const std::string checkedIn = e2e::readFile(file);
    EXPECT_TRUE(drawn == checkedIn)
        << file << " no longer shows the program's screen:\n"
        << firstDifference(drawn, checkedIn) << "The screen now:\n"
        << describe(screen)
        << "Draw the pictures again with: cmake --build build/test --target screen_pictures";
  }
};

TEST_F(ScreenPictures, ConversionScreenIsThePictureCheckedIn) {
  putExample();
  PtyRun &run = start({"LF", "WELCOME"});
  const Ending ending = run.waitForEnd();
  ASSERT_TRUE(ending.exited && ending.exitStatus == 0) << ending;
  matchPicture(run.screen(), "conversion",
               "tagshift LF WELCOME: the conversion screen, ending in Done!");
}

TEST_F(ScreenPictures, RunTimeErrorReportIsThePictureCheckedIn) {
  PtyRun &run = start({"LF", "WELCOME"});
  ASSERT_TRUE(run.waitForText(text::kPressAnyKey)) << describe(run.screen());
  matchPicture(run.screen(), "run-time-error",
               "tagshift LF WELCOME without WELCOME.ANS: the run-time error report, "
               "waiting for a key");
  // A key typed during the pause before the wait is thrown away.
  run.readFor(std::chrono::milliseconds(800));
  run.type("x");
  const Ending ending = run.waitForEnd();
  EXPECT_TRUE(ending.exited && ending.exitStatus == 3) << ending;
}

} // namespace
} // namespace tagshift::terminal
