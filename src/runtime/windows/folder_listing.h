// The names in a folder on Windows, for the file services of both kinds of
// names: the listing of a folder (host_paths.cpp) and the search for a DOS
// name's spelling in a folder marked case-sensitive (dos_name.cpp).
#pragma once

#include <string>
#include <vector>
#include <windows.h>

namespace tagshift::runtime::windows {

struct FolderListing {
  // As WTF-8, "." and ".." left out, in the order the system gives them.
  std::vector<std::string> names;
  // Why the search could not start (ERROR_FILE_NOT_FOUND for a folder
  // with no entry at all, not even "."), or why it stopped before its end;
  // ERROR_SUCCESS for neither.
  DWORD startError = ERROR_SUCCESS;
  DWORD readError = ERROR_SUCCESS;
};

// The entries that `pattern` (a folder's full verbatim path, then \*)
// finds.
FolderListing listFolder(const std::u16string &pattern);

} // namespace tagshift::runtime::windows
