// The rules of POSIX paths that need no file system to hold: joining a name
// to a directory, and which directory entry a DOS component names. Plain
// text work, tested on every host.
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

// Whether the host entry `entry` (UTF-8) stands for the DOS component
// `component` (code page bytes, upper-cased): the same characters, with
// the entry's letters a to z taken as capitals. An entry that is not UTF-8
// or holds a character the code page lacks names no component.
bool entryNamesComponent(std::string_view entry, std::string_view component);

} // namespace tagshift::runtime::posix
