// The host path of a DOS name on Windows: what the file services open.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tagshift::runtime::windows {

// What the resolver of DOS names asks of the folders a name leads through.
// Windows answers, except in a test that stands in a folder of another
// kind (one marked case-sensitive, which wine cannot make).
struct FolderView {
  // Whether no entry of exactly this spelling is there (a full path in the
  // form that Windows takes as it stands). Windows matches a spelling
  // without regard to case, except in a folder marked case-sensitive. A
  // path that cannot be looked at is not missing: the open that follows
  // reports it with the operation's own number.
  std::function<bool(const std::u16string &path)> entryIsMissing;
  // The names in a folder (WTF-8); none when it cannot be listed.
  std::function<std::vector<std::string>(const std::u16string &folder)> namesIn;
};

// Windows' own answers.
const FolderView &systemFolderView();

// The full path of a name, validated as parseDosName does, in the form
// that Windows takes as it stands (\\?\C:\... or \\?\UNC\...). A component
// whose upper-case spelling is missing takes the spelling of the entry
// that stands for it (entryNamingComponent), as on Linux: Windows itself
// finds any spelling, except in a folder marked case-sensitive. Raises 68
// when the drive's current directory cannot be read, 64 when ".." climbs
// above the root and 76 when a directory on the way is missing.
std::wstring hostPathOf(std::string_view dosName, const FolderView &folders = systemFolderView());

} // namespace tagshift::runtime::windows
