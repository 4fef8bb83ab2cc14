// The rules of POSIX paths that need no file system to hold: joining a name
// to a directory. Plain text work, tested on every host.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tagshift::runtime::posix {

// A path below `directory`, where "" is the current directory and "/" the
// root: "" and "X" give "X", "/" and "X" give "/X", "A" and "X" give "A/X".
std::string pathBelow(std::string_view directory, std::string_view name);

// `directory` as a name that the system opens: "" becomes ".".
std::string openablePath(std::string_view directory);

// The current directory's ancestor `steps` levels up, as "", "..", "../..".
std::string pathUp(std::size_t steps);

} // namespace tagshift::runtime::posix
