// Files and memory: the kernel services the program uses.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/base/windef.h"

// Global memory. Blocks are fixed: the handle is the block's address.
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
HGLOBAL GlobalFree(HGLOBAL block);
std::size_t GlobalSize(HGLOBAL block);

// Files.
constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

struct SECURITY_ATTRIBUTES;
struct OVERLAPPED;

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD shareMode, SECURITY_ATTRIBUTES* security, DWORD disposition,
                   DWORD flags, HANDLE templateFile);
BOOL WriteFile(HANDLE file, LPCVOID data, DWORD bytes, DWORD* written, OVERLAPPED* overlapped);
BOOL ReadFile(HANDLE file, LPVOID data, DWORD bytes, DWORD* read, OVERLAPPED* overlapped);
BOOL CloseHandle(HANDLE handle);
DWORD GetLastError();
void SetLastError(DWORD error);

constexpr DWORD MAX_PATH = 260;

// The full path of a program path. The full path of a file on drive C: is the host file it stands
// for: the entry of the drive folder in its own letter case and, where that is a symbolic link,
// the file at the end of the link's chain, which is the file a save replaces. In code page 932.
// Returns the length without the terminating NUL, or the size needed (NUL included) when the
// buffer is too small, or 0 with the reason in the last-error slot.
DWORD GetFullPathNameA(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart);

// The system's text for a last-error code, in the user's language where the system has it (in
// English otherwise), in code page 932 and without a line end. Only FORMAT_MESSAGE_FROM_SYSTEM
// (with FORMAT_MESSAGE_IGNORE_INSERTS) into the caller's buffer. Returns the text's length, or
// 0 with the reason in the last-error slot.
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                     va_list* arguments);

namespace platform {

// The memory block of the layer's allocator that contains [p, p + 1), or an empty span. Readers
// of program memory that the platform's signatures pass without a length (the DIB drawing
// service) take their bounds from here.
std::span<const std::uint8_t> FindMemoryBlock(const void* p);

// The allocator keeps the largest block released lately (of a megabyte or more) for the next
// allocation of about its size, so that a big page read on every paint reuses memory that is
// already faulted in. These give it back.
std::size_t KeptMemoryBytes();  // the capacity of the kept block, 0 when none is kept
void ReleaseKeptMemory();
// Milliseconds from `nowMs` until the kept block has lain unused long enough to go back, 0 when it
// has, -1 when none is kept. The first call after a block is kept starts its clock.
int KeptMemoryReleaseDelayMs(std::uint64_t nowMs);
// Gives the kept block back once it has lain unused long enough.
void ReleaseIdleKeptMemory(std::uint64_t nowMs);

}  // namespace platform
