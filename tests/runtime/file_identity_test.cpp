// When two opens are known to hold one file, with the IDs that real file
// systems report.
#include "runtime/file_identity.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tagshift::runtime {
namespace {

constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};

// A Windows file as FILE_ID_INFO gives it.
struct WindowsFile {
  std::uint64_t serial;
  std::uint64_t low;
  std::uint64_t high;
};

FileIdentity identityOf(const WindowsFile &file) {
  return identityOfFileId(file.serial, file.low, file.high);
}

TEST(FileIdentity, WindowsFilesAreTheSameOnlyWhenBothIdsAreKnownAndEqual) {
  struct Case {
    const char *what;
    WindowsFile a;
    WindowsFile b;
    bool same;
  } const cases[] = {
      // NTFS: a 64-bit file reference, widened, on a volume's serial number.
      {"an NTFS file and its hard link",
       {0x1c2d3e4f, 0x000500000000a1b2, 0},
       {0x1c2d3e4f, 0x000500000000a1b2, 0},
       true},
      {"two NTFS files",
       {0x1c2d3e4f, 0x000500000000a1b2, 0},
       {0x1c2d3e4f, 0x000500000000a1b3, 0},
       false},
      {"one file number on two volumes", {0x1c2d3e4f, 0xa1b2, 0}, {0x5a6b7c8d, 0xa1b2, 0}, false},
      // ReFS: 128-bit IDs whose low halves may repeat.
      {"two ReFS files differing in the high half",
       {0x7788, 0x41, 0x0000000000000003},
       {0x7788, 0x41, 0x0000000000000004},
       false},
      {"one ReFS file", {0x7788, 0x41, 0x3}, {0x7788, 0x41, 0x3}, true},
      // A share whose server reports no serial number and no ID for any file.
      {"two files on a share that reports zeros", {0, 0, 0}, {0, 0, 0}, false},
      {"no serial number, IDs given", {0, 0xa1b2, 0}, {0, 0xa1b2, 0}, false},
      {"a serial number, no ID", {0x1c2d3e4f, 0, 0}, {0x1c2d3e4f, 0, 0}, false},
      // An ID that the file system could not establish.
      {"all ones", {0x1c2d3e4f, kAllOnes, kAllOnes}, {0x1c2d3e4f, kAllOnes, kAllOnes}, false},
      {"all ones of a 64-bit ID, widened",
       {0x1c2d3e4f, kAllOnes, 0},
       {0x1c2d3e4f, kAllOnes, 0},
       false},
      // An ID whose high half alone is all ones is an ID like any other.
      {"high half all ones", {0x1c2d3e4f, 0x41, kAllOnes}, {0x1c2d3e4f, 0x41, kAllOnes}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(isSameFile(identityOf(c.a), identityOf(c.b)), c.same);
    EXPECT_EQ(isSameFile(identityOf(c.b), identityOf(c.a)), c.same);
  }
}

TEST(FileIdentity, AnUnknownIdentityIsNoOtherFileEither) {
  const FileIdentity known = identityOf({0x1c2d3e4f, 0xa1b2, 0});
  EXPECT_FALSE(isSameFile(known, FileIdentity{}));
  EXPECT_FALSE(isSameFile(FileIdentity{}, FileIdentity{}));
}

// wine's handle for a Linux descriptor names no volume; its ID alone can
// only point to a file, never stand for one with a serial number.
TEST(FileIdentity, AFileOfAnUnnamedVolumeHasTheIdOfAnotherOnlyWhenItsIdIsReal) {
  struct Case {
    const char *what;
    WindowsFile unnamed;
    WindowsFile other;
    bool sameId;
  } const cases[] = {
      {"the inode that wine reports as the ID", {0, 0xa72092, 0}, {0x5a000000, 0xa72092, 0}, true},
      {"another inode", {0, 0xa72092, 0}, {0x5a000000, 0xa72093, 0}, false},
      {"IDs that differ in the high half", {0, 0x41, 3}, {0x7788, 0x41, 4}, false},
      {"no ID", {0, 0, 0}, {0x5a000000, 0, 0}, false},
      {"an ID not established", {0, kAllOnes, kAllOnes}, {0x5a000000, kAllOnes, kAllOnes}, false},
      // With a serial number the identity itself is the answer.
      {"a named volume", {0x5a000000, 0xa72092, 0}, {0x5a000000, 0xa72092, 0}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(hasFileIdOf(identityOf(c.unnamed), identityOf(c.other)), c.sameId);
  }
}

TEST(FileIdentity, PosixFilesAreTheSameByDeviceAndInode) {
  EXPECT_TRUE(isSameFile(identityOfInode(2049, 131), identityOfInode(2049, 131)));
  EXPECT_FALSE(isSameFile(identityOfInode(2049, 131), identityOfInode(2049, 132)));
  EXPECT_FALSE(isSameFile(identityOfInode(2049, 131), identityOfInode(2050, 131)));
  // Every device and inode number is a real one, 0 among them.
  EXPECT_TRUE(isSameFile(identityOfInode(0, 0), identityOfInode(0, 0)));
}

} // namespace
} // namespace tagshift::runtime
