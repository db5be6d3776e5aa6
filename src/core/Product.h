#pragma once
// The product's names and version, used for file headers, the pipe name and
// the settings "version" key.

namespace Product {
inline constexpr const char* kName = "Korvander";
inline constexpr int kVersionMajor = 0;
inline constexpr int kVersionMinor = 1;
inline constexpr int kVersionBuild = 0;
// The version as one number, major * 10000 + minor * 100 + build.
inline constexpr int kVersionNumber = kVersionMajor * 10000 + kVersionMinor * 100 + kVersionBuild;
} // namespace Product
