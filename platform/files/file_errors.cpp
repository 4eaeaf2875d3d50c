/*
 * Translates between host errno values and the kernel's last-error codes through one table, and
 * produces the system's text for an error. FormatMessageA takes a last-error code, maps it back to
 * an errno with ErrnoFromError, gets the text from SystemReasonUtf8, and converts it to code page
 * 932 for the caller's buffer. SystemReasonUtf8 keeps a translation from the user's locale only
 * when iconv converts it whole to UTF-8 and every character survives a round trip through code
 * page 932; otherwise it gives the C locale's English text.
 */
#include "platform/files/file_errors.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/files/winbase.h"

namespace platform::files {

namespace {

struct ErrorPair {
    int host;
    DWORD kernel;
};

// The first pair of a code is the errno its text comes from.
constexpr ErrorPair kErrors[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND},      {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES}, {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {EACCES, ERROR_ACCESS_DENIED},       {EPERM, ERROR_ACCESS_DENIED},
    {EBADF, ERROR_INVALID_HANDLE},       {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EROFS, ERROR_WRITE_PROTECT},        {EIO, ERROR_GEN_FAILURE},
    {EBUSY, ERROR_SHARING_VIOLATION},    {ETXTBSY, ERROR_SHARING_VIOLATION},
    {EEXIST, ERROR_FILE_EXISTS},         {EINVAL, ERROR_INVALID_PARAMETER},
    {ENOSPC, ERROR_DISK_FULL},           {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {EFBIG, ERROR_FILE_TOO_LARGE},       {EISDIR, ERROR_DIRECTORY_NOT_SUPPORTED},
    {EDQUOT, ERROR_DISK_QUOTA_EXCEEDED}, {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
};

struct LocaleDeleter {
    void operator()(locale_t locale) const { freelocale(locale); }
};
using UniqueLocale = std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleDeleter>;

struct IconvCloser {
    void operator()(iconv_t cd) const { iconv_close(cd); }
};

// Text in `codeset` to UTF-8; nothing when it can't be converted whole.
std::optional<std::string> ToUtf8(const char* text, const char* codeset) {
    if (std::strcmp(codeset, "UTF-8") == 0) return std::string(text);
    iconv_t cd = iconv_open("UTF-8", codeset);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::unique_ptr<void, IconvCloser> closer(cd);
    std::string in(text);
    // Four output bytes for each input byte plus slack; if iconv still runs out of room, or meets
    // an invalid or cut-off sequence, it fails and nothing is returned.
    std::vector<char> out(in.size() * 4 + 16);
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
    return std::string(out.data(), out.size() - outLeft);
}

bool FitsTheCodePage(const std::string& utf8) {
    const std::u32string text = DecodeUtf8(utf8);
    // A character that code page 932 can't hold doesn't come back unchanged from the round trip,
    // so the comparison fails.
    return DecodeCp932(EncodeCp932(text)) == text;
}

}  // namespace

// Scans the table in order; an errno without a pair becomes ERROR_GEN_FAILURE.
DWORD ErrorFromErrno(int error) {
    for (const ErrorPair& pair : kErrors) {
        if (pair.host == error) return pair.kernel;
    }
    return ERROR_GEN_FAILURE;
}

int ErrnoFromError(DWORD error) {
    // ERROR_WRITE_FAULT has no pair of its own and takes EIO's text.
    if (error == ERROR_WRITE_FAULT) return EIO;
    // The first pair with the code wins: ERROR_ACCESS_DENIED gives EACCES, not EPERM, and
    // ERROR_TOO_MANY_OPEN_FILES gives EMFILE.
    for (const ErrorPair& pair : kErrors) {
        if (pair.kernel == error) return pair.host;
    }
    return 0;
}

std::string SystemReasonUtf8(int error) {
    // The untranslated text is plain ASCII; it stands in wherever a translation can't.
    UniqueLocale plain(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr)));
    // When the C locale can't be made, the text is "error " followed by the number.
    const std::string english = plain ? strerror_l(error, plain.get()) : "error " + std::to_string(error);
    // The whole locale of the environment: the translation's characters are those of its
    // character set. A locale that isn't installed can't be loaded, and English is what the
    // system then speaks to every program.
    UniqueLocale user(newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr)));
    if (!user) return english;
    const std::optional<std::string> translated =
        ToUtf8(strerror_l(error, user.get()), nl_langinfo_l(CODESET, user.get()));
    if (!translated || !FitsTheCodePage(*translated)) return english;
    return *translated;
}

}  // namespace platform::files

using namespace platform::files;

DWORD FormatMessageA(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPSTR buffer, DWORD size, va_list*) {
    // Only FORMAT_MESSAGE_FROM_SYSTEM, with or without FORMAT_MESSAGE_IGNORE_INSERTS, is served;
    // any other flag, or a null buffer, fails with ERROR_INVALID_PARAMETER.
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) ||
        (flags & ~(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS)) || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int host = ErrnoFromError(messageId);
    // A code with no errno pair has no system text to give.
    if (host == 0) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    const std::string text = platform::Cp932FromUtf8(SystemReasonUtf8(host));
    // size counts the terminating zero: a 20-byte text needs a size of 21 or more, or the call
    // fails and writes nothing.
    if (text.size() >= size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    // The count returned leaves out the terminator.
    return static_cast<DWORD>(text.size());
}
