// The character set of the console bkw-search writes to, one source per platform.
#pragma once

#include "cli/bkwConsoleText.h"

namespace bkw::cli {

// On Windows UTF-8, which the program sets its console to (files::TUtf8Console) and writes every
// message in. Elsewhere the character set of the locale the environment names: the first of
// LC_ALL, LC_CTYPE and LANG that is set and not empty, as the C library takes them, read by
// CharsetOfLocale; none is the C locale. The system's locale data is not asked, so that the
// program needs none.
TCharset ConsoleCharset();

} // namespace bkw::cli
