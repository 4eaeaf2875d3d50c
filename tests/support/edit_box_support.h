// What the edit-box tests read from a box: its ANSI text, its selection and its font's metrics.
#pragma once

#include <string>
#include <utility>

#include "platform/framework/afxwin.h"

namespace komalore_test {

// The box's text as its ANSI reader gets it: code page 932 bytes.
inline std::string RawText(HWND hwnd) {
    std::string buffer(static_cast<std::size_t>(GetWindowTextLengthA(hwnd)) + 1, '\0');
    buffer.resize(static_cast<std::size_t>(GetWindowTextA(hwnd, buffer.data(), static_cast<int>(buffer.size()))));
    return buffer;
}

// The selection in code page 932 byte offsets, as EM_GETSEL gives it.
inline std::pair<DWORD, DWORD> Selection(HWND hwnd) {
    DWORD start = 0, end = 0;
    SendMessageA(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
}

// The metrics of the font a window draws its text with.
inline TEXTMETRICA FontMetricsOf(HWND hwnd) {
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0)));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return tm;
}

}  // namespace komalore_test
