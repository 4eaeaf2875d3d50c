// What the framework attaches to a window. The window manager knows it only through this
// interface, so the window tree stays below the framework classes built on it.
#pragma once

#include "platform/base/windef.h"

namespace platform::win {

class AttachedObject {
public:
    virtual ~AttachedObject() = default;
    // The window's messages reach the attached object before the window's class.
    virtual LRESULT DispatchFromWindowManager(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // The window is going; the object outlives it and must no longer reach it.
    virtual void DetachFromDestroyedWindow() = 0;
};

}  // namespace platform::win
