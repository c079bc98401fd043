// What the Windows units share: names converted between UTF-8, which the
// programs hold, and UTF-16, which the wide calls take; the errno of a
// failed Windows call; and fresh letters for a new file's name.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace quorix::support::platform {

// `text` in UTF-16; false, with errno EILSEQ, when it is not valid UTF-8.
bool to_utf16(std::string_view text, std::wstring &out);

// `text` in UTF-8 (an unpaired surrogate becomes U+FFFD).
std::string to_utf8(std::wstring_view text);

// The errno closest to the Windows error `error` (GetLastError()).
int errno_of(DWORD error);

// Six letters and digits for a new name, different on each call.
void fill_random_name(char *six);

}  // namespace quorix::support::platform
