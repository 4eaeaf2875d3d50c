/*
 * The process-wide display and the list of wait sources, each kept in a function-local static that
 * is created on first use. Installing a display destroys the one it replaces.
 */
#include "platform/display/display.h"

#include <algorithm>

namespace platform::display {

namespace {

std::unique_ptr<Display>& Slot() {
    static std::unique_ptr<Display> display;
    return display;
}

std::vector<WaitSource*>& SourceList() {
    static std::vector<WaitSource*> sources;
    return sources;
}

}  // namespace

void AddWaitSource(WaitSource* source) {
    // A null pointer is ignored, and a source already in the list isn't added twice.
    if (source && std::find(SourceList().begin(), SourceList().end(), source) == SourceList().end()) {
        SourceList().push_back(source);
    }
}

void RemoveWaitSource(WaitSource* source) { std::erase(SourceList(), source); }

const std::vector<WaitSource*>& WaitSources() { return SourceList(); }

Display* CurrentDisplay() { return Slot().get(); }
void InstallDisplay(std::unique_ptr<Display> display) { Slot() = std::move(display); }
// The slot is empty afterwards, so CurrentDisplay returns null until the next install.
std::unique_ptr<Display> RemoveDisplay() { return std::move(Slot()); }

}  // namespace platform::display
