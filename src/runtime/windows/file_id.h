// Which file a Windows handle holds, for the file services of both kinds
// of names (host_file.cpp, host_paths.cpp).
#pragma once

#include "runtime/file_identity.h"

#include <windows.h>

namespace tagshift::runtime::windows {

// The volume's serial number and the file's 128-bit ID: the 64-bit file
// index of GetFileInformationByHandle need not be unique on ReFS, and its
// serial number is only the low half. A file system that cannot answer
// leaves the identity unknown.
FileIdentity identityOfHandle(HANDLE handle);

} // namespace tagshift::runtime::windows
