// Which file is open, whatever name led to it, and when two opens can be
// known to hold the same file: the rule that keeps the program from
// cutting its own source under another name. Plain data, tested on every
// host.
#pragma once

#include <cstdint>

namespace tagshift::runtime {

// A volume and a file number on it; each host fills it from its own
// calls. An identity that the file system could not give is unknown, and
// an unknown identity is never the same file as any other.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t fileLow = 0;  // the file number's low 64 bits
  std::uint64_t fileHigh = 0; // and its high 64 bits, where it has 128
  bool known = false;
};

// A POSIX file: its device and inode number, which every file has.
FileIdentity identityOfInode(std::uint64_t device, std::uint64_t inode);

// A Windows file: the volume's 64-bit serial number and the 128-bit file
// ID, as the file system reports them for an open handle. A file system
// that has no ID to give reports 0, one that cannot establish it all ones
// (in 128 bits, or in the 64 of an older ID widened), and some network
// file systems report a serial number of 0 for every volume: each of these
// leaves the identity unknown.
FileIdentity identityOfFileId(std::uint64_t volumeSerial, std::uint64_t fileIdLow,
                              std::uint64_t fileIdHigh);

// Whether the two are known to be one file.
bool isSameFile(const FileIdentity &a, const FileIdentity &b);

// Whether `unnamed`, a Windows file whose volume has no serial number but
// whose ID is known, has the ID of `other`. wine reports no serial number
// for a handle that it made from a Linux descriptor, such as the standard
// output that a POSIX shell redirects; the two may then be one file, which
// what both handles show of it (its size and times) must settle.
bool hasFileIdOf(const FileIdentity &unnamed, const FileIdentity &other);

} // namespace tagshift::runtime
