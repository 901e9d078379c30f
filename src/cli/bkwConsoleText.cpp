#include "cli/bkwConsoleText.h"

#include "cli/bkwArguments.h"
#include "files/bkwText.h"
#include "savegame/bkwSaveGameText.h"

#include <algorithm>
#include <cctype>
#include <istream>
#include <ostream>

namespace bkw::cli {
namespace {

void AppendEscaped(std::string& out, unsigned char c) {
    constexpr char Hex[] = "0123456789abcdef";
    out += "\\x";
    out += Hex[c >> 4];
    out += Hex[c & 0x0F];
}

// `text` with the bytes of each control as "\xHH": C0 and DEL, the C1 controls U+0080-U+009F in
// UTF-8 (C2 80-C2 9F), with `strayC1` a byte 0x80-0x9F outside UTF-8, with `backslash` the
// backslash. Every other byte is kept.
std::string Escaped(std::string_view text, bool strayC1, bool backslash) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const files::TUtf8Sequence sequence = files::DecodeUtf8(text);
        const std::size_t length = std::max<std::size_t>(sequence.Length, 1);
        const char32_t code = sequence.Code;
        const bool escaped = sequence.Length == 0
                                 ? strayC1 && static_cast<unsigned char>(text[0]) <= 0x9F
                                 : code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F) ||
                                       (backslash && code == U'\\');
        for (const char byte : text.substr(0, length)) {
            if (escaped)
                AppendEscaped(out, static_cast<unsigned char>(byte));
            else
                out += byte;
        }
        text.remove_prefix(length);
    }
    return out;
}

} // namespace

std::string ShownText(std::string_view message) {
    // 0x80-0x9F outside UTF-8 is a C1 control on an 8-bit terminal (0x9B opens an escape
    // sequence there); 0xA0-0xFF is an 8-bit letter.
    return Escaped(message, true, false);
}

std::string ListField(std::string_view text) {
    // In the game's 8-bit text 0x80-0x9F are letters too.
    return Escaped(text, false, true);
}

TCharset CharsetOfLocale(std::string_view locale) {
    const std::size_t dot = locale.find('.');
    if (dot == std::string_view::npos)
        return TCharset::Other;
    std::string_view codeset = locale.substr(dot + 1);
    codeset = codeset.substr(0, codeset.find('@'));
    std::string name;
    for (const char c : codeset)
        if (c != '-' && c != '_')
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "utf8")
        return TCharset::Utf8;
    if (name == "iso88591" || name == "latin1")
        return TCharset::Latin1;
    return TCharset::Other;
}

std::string NationField(std::string_view stored, TCharset charset) {
    if (charset == TCharset::Utf8)
        return ListField(Utf8FromSaveGameText(stored));
    std::string field = ListField(stored);
    std::string shown;
    shown.reserve(field.size());
    for (const char c : field) {
        const auto code = static_cast<unsigned char>(c);
        const bool hasForm = code < 0x80 || (charset == TCharset::Latin1 && code >= 0xA0);
        if (hasForm)
            shown += c;
        else
            AppendEscaped(shown, code);
    }
    return shown;
}

void Report(std::ostream& err, const std::string& message) {
    err << ProgramName << ": " << ShownText(message) << std::endl;
}

bool AskOnTerminal(const TConsole& console, const std::string& question) {
    if (!(console.Err << ShownText(question) << " (y/N) " << std::flush))
        return false;
    std::string answer;
    if (!std::getline(console.In, answer)) {
        console.Err << "\n";
        return false;
    }
    const auto isBlank = [](unsigned char c) { return std::isspace(c) != 0; };
    answer.erase(answer.begin(), std::find_if_not(answer.begin(), answer.end(), isBlank));
    answer.erase(std::find_if_not(answer.rbegin(), answer.rend(), isBlank).base(), answer.end());
    std::transform(answer.begin(), answer.end(), answer.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return answer == "y" || answer == "yes" || answer == "ok";
}

} // namespace bkw::cli
