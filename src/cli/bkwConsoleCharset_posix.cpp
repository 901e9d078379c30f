#include "cli/bkwConsoleCharset.h"

#include <cstdlib>

namespace bkw::cli {

TCharset ConsoleCharset() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* locale = std::getenv(variable);
        if (locale != nullptr && *locale != '\0')
            return CharsetOfLocale(locale);
    }
    return TCharset::Other;
}

} // namespace bkw::cli
