#include "cli/bkwConsoleText.h"

#include "cli/bkwArguments.h"
#include "files/bkwText.h"
#include "savegame/bkwSaveGameText.h"

#include <cctype>
#include <ostream>

namespace bkw::cli {
namespace {

unsigned char ByteAt(std::string_view text, std::size_t i) {
    return static_cast<unsigned char>(text[i]);
}

bool IsC0OrDelete(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

void AppendEscaped(std::string& out, unsigned char c) {
    constexpr char Hex[] = "0123456789abcdef";
    out += "\\x";
    out += Hex[c >> 4];
    out += Hex[c & 0x0F];
}

// C2 80 ... C2 9F: the UTF-8 form of the C1 controls U+0080 ... U+009F.
bool IsUtf8C1(std::string_view text, std::size_t i) {
    const char32_t code = files::DecodeUtf8(text.substr(i)).Code;
    return code >= 0x80 && code <= 0x9F;
}

} // namespace

std::string ShownText(std::string_view message) {
    std::string shown;
    shown.reserve(message.size());
    for (std::size_t i = 0; i < message.size();) {
        const unsigned char c = ByteAt(message, i);
        if (c < 0x80) {
            if (IsC0OrDelete(c))
                AppendEscaped(shown, c);
            else
                shown += static_cast<char>(c);
            ++i;
        } else if (IsUtf8C1(message, i)) {
            AppendEscaped(shown, c);
            AppendEscaped(shown, ByteAt(message, i + 1));
            i += 2;
        } else if (const std::size_t length = files::DecodeUtf8(message.substr(i)).Length) {
            shown += message.substr(i, length);
            i += length;
        } else {
            // A byte outside UTF-8: an 8-bit letter is kept, 0x80-0x9F is a C1 control on an
            // 8-bit terminal (0x9B opens an escape sequence there).
            if (c <= 0x9F)
                AppendEscaped(shown, c);
            else
                shown += static_cast<char>(c);
            ++i;
        }
    }
    return shown;
}

std::string ListField(std::string_view text) {
    std::string field;
    field.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = ByteAt(text, i);
        if (IsC0OrDelete(c) || c == '\\') {
            AppendEscaped(field, c);
        } else if (IsUtf8C1(text, i)) {
            AppendEscaped(field, c);
            AppendEscaped(field, ByteAt(text, i + 1));
            ++i;
        } else {
            field += static_cast<char>(c);
        }
    }
    return field;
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

} // namespace bkw::cli
