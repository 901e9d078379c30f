#include "cli/bkwConsoleCharset.h"

namespace bkw::cli {

TCharset ConsoleCharset() {
    return TCharset::Utf8;
}

} // namespace bkw::cli
