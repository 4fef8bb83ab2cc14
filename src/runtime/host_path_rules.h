// The text rules of host paths, for either host's separators: joining a
// name below a folder, the folder and the last component of a path, and a
// path made fit to show. host_paths.h's path functions use them in the
// style that each host's host_paths.cpp names; being plain text work, they
// are tested for both styles everywhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tagshift::runtime {

// POSIX separates with '/'; Windows with '\' and '/' alike, joins with '\',
// and begins a path with a drive ("C:") or a share ("\\server\share").
enum class PathStyle : std::uint8_t { Posix, Windows };

// `name` below `folder`; an empty folder is the current one.
std::string joinedPath(PathStyle style, std::string_view folder, std::string_view name);

// The folder that the last component lies in: "" for a bare name, the root
// or the drive kept as it is ("/", "C:\", "C:").
std::string folderPart(PathStyle style, std::string_view path);

// The last component, separators at the end left out.
std::string lastComponent(PathStyle style, std::string_view path);

// The style of the host the program runs on, which host_paths.h's path
// functions use: each host's host_paths.cpp gives its own.
PathStyle hostPathStyle();

// The path as valid UTF-8: each byte that begins no character (and a
// surrogate carried alone) shown as U+FFFD.
std::string displayablePath(std::string_view path);

} // namespace tagshift::runtime
