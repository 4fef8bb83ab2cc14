// The floor of a conversion under the buffer rules: the system calls the
// converter makes, and nothing else. Reads SOURCE through 512-byte reads and
// writes DEST_SIZE bytes to DEST through 512-byte writes, the writes spread
// over the reads as the converter's output grows with its input:
//   tagshift_bench_same_calls SOURCE DEST DEST_SIZE
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kBlock = 512;

bool writeAll(int fd, const char *bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = ::write(fd, bytes, count);
    if (written <= 0) {
      return false;
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

} // namespace

int main(int argc, char **argv) {
  std::size_t destinationSize = 0;
  const std::string_view sizeText = argc == 4 ? argv[3] : "";
  const auto parsed =
      std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), destinationSize);
  if (argc != 4 || parsed.ec != std::errc() || parsed.ptr != sizeText.data() + sizeText.size()) {
    std::fputs("usage: tagshift_bench_same_calls SOURCE DEST DEST_SIZE\n", stderr);
    return 1;
  }
  const int source = ::open(argv[1], O_RDONLY);
  const int destination = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
  struct stat status {};
  if (source < 0 || destination < 0 || fstat(source, &status) != 0) {
    std::perror("tagshift_bench_same_calls");
    return 1;
  }
  const auto sourceSize = static_cast<std::size_t>(status.st_size);
  std::array<char, kBlock> buffer{};
  std::size_t read = 0;
  std::size_t written = 0;
  for (;;) {
    const ssize_t count = ::read(source, buffer.data(), buffer.size());
    if (count < 0) {
      std::perror(argv[1]);
      return 1;
    }
    read += static_cast<std::size_t>(count);
    // Whole blocks of output owed for the input read so far; the rest at the end.
    const std::size_t owed =
        count == 0 ? destinationSize
                   : (sourceSize == 0 ? 0 : destinationSize / kBlock * read / sourceSize * kBlock);
    while (written < owed) {
      const std::size_t block = std::min(kBlock, owed - written);
      if (!writeAll(destination, buffer.data(), block)) {
        std::perror(argv[2]);
        return 1;
      }
      written += block;
    }
    if (count == 0) {
      break;
    }
  }
  return ::close(destination) == 0 ? 0 : 1;
}
