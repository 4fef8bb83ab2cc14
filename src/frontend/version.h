// The version that the conversion screen and the help screen show.
#pragma once

#include <string_view>

namespace tagshift::frontend {

inline constexpr std::string_view kVersion = "Version 2.01 Gamma-4";

} // namespace tagshift::frontend
