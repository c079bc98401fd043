// File names in diagnostics, quoted the way GNU coreutils quotes them, so a
// message stays on one line and can be pasted back into a shell.
#pragma once

#include <string>
#include <string_view>

namespace quorix::cli {

// `name` unchanged when it is safe in a shell and holds no ':' (which would
// blur "program: name: reason"); otherwise in single quotes, with each
// control or unprintable byte as $'\n' or $'\ooo' and each ' as '\''.  A
// name whose only trouble is a single quote, among harmless characters, goes
// in double quotes instead.  What counts as printable beyond ASCII follows
// the locale's character type (the program calls setlocale); on Windows,
// whose names are UTF-8 here, it is every valid UTF-8 character but the
// control characters.
std::string quote_name(std::string_view name);

}  // namespace quorix::cli
