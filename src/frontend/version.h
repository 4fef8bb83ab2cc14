// The version that the conversion screen and the help screen show, and
// the one that tagshift-batch --version prints. The number is the
// project's (CMakeLists.txt), which the build passes as TAGSHIFT_VERSION.
#pragma once

#include <string_view>

namespace tagshift::frontend {

inline constexpr std::string_view kVersion = "Version " TAGSHIFT_VERSION " Gamma-4";
inline constexpr std::string_view kBatchVersionLine = "tagshift-batch " TAGSHIFT_VERSION;

} // namespace tagshift::frontend
