#include "runtime/host_error.h"

namespace tagshift::runtime {

namespace {

const HostErrorRow &rowOf(std::span<const HostErrorRow> table, const HostErrorRow &anyOtherCause,
                          int cause) {
  for (const HostErrorRow &row : table) {
    if (row.cause == cause) {
      return row;
    }
  }
  return anyOtherCause;
}

} // namespace

ErrorNumber hostErrorNumber(std::span<const HostErrorRow> table, const HostErrorRow &anyOtherCause,
                            FileOperation operation, int cause) {
  const HostErrorRow &row = rowOf(table, anyOtherCause, cause);
  switch (operation) {
  case FileOperation::OpenSource:
    return row.openSource;
  case FileOperation::OpenDestination:
    return row.openDestination;
  case FileOperation::Read:
    return row.read;
  case FileOperation::Write:
  case FileOperation::Close:
    return row.writeOrClose;
  }
  return row.read;
}

} // namespace tagshift::runtime
