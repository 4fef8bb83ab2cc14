// Placeholder until the Windows session is written.
#include "runtime/session.h"

namespace tagshift::runtime {

Session::Session() = default;
Session::~Session() = default;

} // namespace tagshift::runtime
