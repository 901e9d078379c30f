#include "files/bkwFileNames.h"

#include <algorithm>
#include <string>

namespace bkw::files {
namespace {

constexpr std::u16string_view WindowsNameBreakers(u"/\\:<>\"|?*\0", 10);
constexpr std::string_view PosixNameBreakers("/\\\0", 3);

bool IsControlCharacter(char16_t c) {
    return c >= 1 && c <= 31;
}

// COM0 to COM9 and LPT0 to LPT9, and the superscript digits Windows takes for 1, 2 and 3.
bool IsPortNumber(char16_t digit) {
    return (digit >= u'0' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' ||
           digit == u'\u00B3';
}

bool IsDeviceName(std::u16string_view name) {
    // The part before the first dot names the device ("con.pls" is the console); Windows also
    // ignores the spaces at its end.
    std::u16string base(name.substr(0, name.find(u'.')));
    while (!base.empty() && base.back() == u' ')
        base.pop_back();
    for (char16_t& c : base)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    if (base == u"CON" || base == u"PRN" || base == u"AUX" || base == u"NUL")
        return true;
    const std::u16string_view port = std::u16string_view(base).substr(0, 3);
    return base.size() == 4 && (port == u"COM" || port == u"LPT") && IsPortNumber(base[3]);
}

} // namespace

bool IsWindowsFileName(std::u16string_view name) {
    if (name.find_first_of(WindowsNameBreakers) != std::u16string_view::npos)
        return false;
    if (std::any_of(name.begin(), name.end(), IsControlCharacter))
        return false;
    return !IsDeviceName(name);
}

bool IsPosixFileName(std::string_view name) {
    return name.find_first_of(PosixNameBreakers) == std::string_view::npos;
}

} // namespace bkw::files
