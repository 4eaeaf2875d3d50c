// The program as the accessibility toolkit's implementor: the root object it hands out, its
// name, and the global event listeners the bridge registers (signal emission hooks).
#pragma once

#include <string>

namespace platform::accessibility {

void InstallToolkit(const std::string& applicationName);

// Whether any reader hears the toolkit's signals: the bridge adds its listeners once an assistive
// technology asks for events (and keeps one for its cache from then on). Without any, the signals
// would go nowhere, and the program neither makes objects nor emits anything for its changes.
bool AnyoneListens();

}  // namespace platform::accessibility
