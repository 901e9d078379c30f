#include "cli/bkwNationNames.h"

#include "files/bkwText.h"
#include "savegame/bkwSaveGameText.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <set>

namespace bkw::cli {
namespace {

// A byte that is not part of a well-formed UTF-8 sequence stands for itself above the code points.
constexpr char32_t StrayByte = 0x110000;

// The code points of `text`; a stray byte b is StrayByte + b.
std::u32string CodePoints(std::string_view text) {
    std::u32string points;
    while (!text.empty()) {
        const files::TUtf8Sequence sequence = files::DecodeUtf8(text);
        if (sequence.Length == 0)
            points += static_cast<char32_t>(StrayByte + static_cast<unsigned char>(text[0]));
        else
            points += sequence.Code;
        text.remove_prefix(sequence.Length != 0 ? sequence.Length : 1);
    }
    return points;
}

char32_t SmallForm(char32_t c) {
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ||
        (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) || (c >= 0x410 && c <= 0x42F))
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    if (c == 0x178)
        return 0xFF;
    // Latin Extended-A: capital and small letter side by side, the capital first; the dotted
    // and dotless i (0x130, 0x131) and the kra (0x138) have no such pair.
    const bool evenCapital =
        (c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    const bool oddCapital = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if ((evenCapital && c % 2 == 0) || (oddCapital && c % 2 == 1))
        return c + 1;
    return c;
}

bool IsUtf8(std::string_view text) {
    const std::u32string points = CodePoints(text);
    return std::none_of(points.begin(), points.end(), [](char32_t c) { return c >= StrayByte; });
}

// The fewest letters added, dropped or changed that make `typed` a beginning of `name`.
std::size_t DistanceToABeginning(const std::u32string& typed, const std::u32string& name) {
    std::vector<std::size_t> row(name.size() + 1);
    std::iota(row.begin(), row.end(), std::size_t{0});
    for (std::size_t i = 1; i <= typed.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= name.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min(
                {above + 1, row[j - 1] + 1, diagonal + (typed[i - 1] == name[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return *std::min_element(row.begin(), row.end());
}

// The readings of a nation's name that typed text is compared with.
struct TNameForms {
    std::string Stored;
    std::u32string Read;  // FoldedCase of the game's code page reading
    std::u32string Shown; // FoldedCase of the --nations field
    std::string ReadText;
    std::string ShownText;
};

bool BeginsWith(const std::u32string& name, const std::u32string& start) {
    return name.compare(0, start.size(), start) == 0;
}

} // namespace

std::u32string FoldedCase(std::string_view text) {
    std::u32string points = CodePoints(text);
    std::transform(points.begin(), points.end(), points.begin(), SmallForm);
    return points;
}

TNationLookup FindNation(const TcmNations& nations, const std::string& typed, TCharset charset) {
    std::vector<TNameForms> names;
    names.reserve(nations.Items.size());
    for (const TNationRecord& nation : nations.Items) {
        TNameForms forms;
        forms.Stored = nation.Name();
        forms.ReadText = Utf8FromSaveGameText(forms.Stored);
        forms.ShownText = NationField(forms.Stored, charset);
        forms.Read = FoldedCase(forms.ReadText);
        forms.Shown = FoldedCase(forms.ShownText);
        names.push_back(std::move(forms));
    }
    std::vector<std::u32string> typedForms = {FoldedCase(typed)};
    if (!IsUtf8(typed))
        typedForms.push_back(FoldedCase(Utf8FromSaveGameText(typed)));

    const auto positionsWhere = [&names](auto&& holds) {
        std::vector<std::int32_t> positions;
        for (std::size_t i = 0; i < names.size(); ++i)
            if (holds(names[i]))
                positions.push_back(static_cast<std::int32_t>(i));
        return positions;
    };
    const auto anyTypedForm = [&typedForms](auto&& holds) {
        return std::any_of(typedForms.begin(), typedForms.end(), holds);
    };

    TNationLookup lookup;
    lookup.Match = TNationMatch::Named;
    lookup.Positions = positionsWhere([&typed](const TNameForms& name) {
        return name.Stored == typed || name.ReadText == typed || name.ShownText == typed;
    });
    if (lookup.Positions.empty())
        lookup.Positions = positionsWhere([&](const TNameForms& name) {
            return anyTypedForm([&name](const std::u32string& form) {
                return name.Read == form || name.Shown == form;
            });
        });
    if (!lookup.Positions.empty())
        return lookup;

    if (!typed.empty())
        lookup.Positions = positionsWhere([&](const TNameForms& name) {
            return anyTypedForm([&name](const std::u32string& form) {
                return BeginsWith(name.Read, form) || BeginsWith(name.Shown, form);
            });
        });
    if (!lookup.Positions.empty()) {
        const std::u32string& first = names[static_cast<std::size_t>(lookup.Positions[0])].Read;
        const bool oneName = std::all_of(
            lookup.Positions.begin(), lookup.Positions.end(), [&](std::int32_t position) {
                return names[static_cast<std::size_t>(position)].Read == first;
            });
        lookup.Match = oneName ? TNationMatch::Begun : TNationMatch::Ambiguous;
        return lookup;
    }

    // The nearest names, each once (its first nation): those that the fewest changes make a
    // beginning of, the first NearestNames of them in table order.
    lookup.Match = TNationMatch::None;
    std::vector<std::pair<std::size_t, std::int32_t>> distances;
    std::set<std::u32string> seen;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!seen.insert(names[i].Read).second)
            continue;
        std::size_t distance = std::numeric_limits<std::size_t>::max();
        for (const std::u32string& form : typedForms)
            distance = std::min(distance, DistanceToABeginning(form, names[i].Read));
        distances.emplace_back(distance, static_cast<std::int32_t>(i));
    }
    std::stable_sort(distances.begin(), distances.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < distances.size() && i < NearestNames; ++i)
        if (distances[i].first == distances.front().first)
            lookup.Positions.push_back(distances[i].second);
    std::sort(lookup.Positions.begin(), lookup.Positions.end());
    return lookup;
}

} // namespace bkw::cli
