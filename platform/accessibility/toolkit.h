// The program as the accessibility toolkit's implementor: the root object it hands out, its
// name, and the global event listeners the bridge registers (signal emission hooks).
#pragma once

#include <string>

namespace platform::accessibility {

void InstallToolkit(const std::string& applicationName);

}  // namespace platform::accessibility
