// The rules of the file services that need no call to the system, the same
// on every host.
#include "runtime/host_file.h"

#include "runtime/run_time_error.h"

namespace tagshift::runtime {

void refuseEndOfCutFile(std::uint64_t size, std::uint64_t readPosition) {
  if (size < readPosition) {
    raiseRunTimeError(ErrorNumber::DeviceIoError, ErrorSite::ReadSource);
  }
}

} // namespace tagshift::runtime
