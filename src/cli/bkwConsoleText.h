// Text as bkw-search shows it on the console: messages whose control bytes cannot move the
// cursor or rewrite what the user reads, and --list fields that keep a match on one line; and the
// one question it asks there.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace bkw::cli {

// A message as it is shown on the console. Names in it come from the command line or a file, so
// control bytes become "\xHH" and cannot move the cursor or rewrite what the user reads: 0x00-0x1F,
// 0x7F, the C1 controls U+0080-U+009F in UTF-8 (C2 80-C2 9F), and a byte 0x80-0x9F that is not
// part of a well-formed UTF-8 sequence. Every other byte is kept: all other UTF-8, and 8-bit
// letters (0xA0-0xFF) outside UTF-8.
std::string ShownText(std::string_view message);

// A nation name as a --list field. 0x00-0x1F, 0x7F, C2 80-C2 9F and the backslash become "\xHH",
// so the line keeps its tabs as the only separators and the stored bytes can be read back. Every
// other byte is printed as stored: the game's 8-bit text, where 0x80-0x9F are letters too.
std::string ListField(std::string_view text);

// The character set the console shows text in, as far as the program converts nation names for
// it: UTF-8, ISO-8859-1, or one it has no table for, where only ASCII is known to show as itself.
enum class TCharset { Utf8, Latin1, Other };

// The character set a locale name gives ("de_DE.UTF-8", "en_US.iso88591", "C"): its codeset after
// the ".", in any case and with or without hyphens. A name without one, "C" or "POSIX" among
// them, gives Other: the program cannot know what the system's locale data would say.
TCharset CharsetOfLocale(std::string_view locale);

// A nation's stored name as a --list or --nations field in `charset`. In UTF-8 the name is read
// in the game's code page (Utf8FromSaveGameText); in ISO-8859-1 its bytes 0xA0-0xFF are the same
// letters; elsewhere only ASCII is. What has no form in the charset is shown as "\xHH", and so
// are the bytes that ListField escapes, so a match keeps one line and its tabs.
std::string NationField(std::string_view stored, TCharset charset);

// Writes "bkw-search: <message>" as one line, shown as ShownText.
void Report(std::ostream& err, const std::string& message);

// Where a run talks to the user. `Out` carries the result (the saved message or the listed
// matches), `Err` every other message; `In` answers the overwrite question when `HasTerminal`.
// Nation names are shown in `Charset`.
struct TConsole {
    std::ostream& Out;
    std::ostream& Err;
    std::istream& In;
    bool HasTerminal;
    TCharset Charset = TCharset::Utf8;
};

// Asks `question` (shown as ShownText, then " (y/N) ") on Err and reads one line of In: true for
// "y", "yes" or "ok" in any case, blanks around it aside. A question that did not reach the user,
// or an input that ended, is no.
bool AskOnTerminal(const TConsole& console, const std::string& question);

} // namespace bkw::cli
