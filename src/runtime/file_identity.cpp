#include "runtime/file_identity.h"

#include <limits>

namespace tagshift::runtime {

namespace {

constexpr std::uint64_t kAllOnes = std::numeric_limits<std::uint64_t>::max();

bool isNoFileId(std::uint64_t low, std::uint64_t high) {
  const bool none = low == 0 && high == 0;
  const bool notEstablished = low == kAllOnes && (high == kAllOnes || high == 0);
  return none || notEstablished;
}

} // namespace

FileIdentity identityOfInode(std::uint64_t device, std::uint64_t inode) {
  return {device, inode, 0, true};
}

FileIdentity identityOfFileId(std::uint64_t volumeSerial, std::uint64_t fileIdLow,
                              std::uint64_t fileIdHigh) {
  const bool known = volumeSerial != 0 && !isNoFileId(fileIdLow, fileIdHigh);
  return {volumeSerial, fileIdLow, fileIdHigh, known};
}

bool isSameFile(const FileIdentity &a, const FileIdentity &b) {
  return a.known && b.known && a.volume == b.volume && a.fileLow == b.fileLow &&
         a.fileHigh == b.fileHigh;
}

bool hasFileIdOf(const FileIdentity &unnamed, const FileIdentity &other) {
  return unnamed.volume == 0 && !isNoFileId(unnamed.fileLow, unnamed.fileHigh) &&
         unnamed.fileLow == other.fileLow && unnamed.fileHigh == other.fileHigh;
}

} // namespace tagshift::runtime
