// Whether the captions of a window's labels and check boxes fit their rectangles in the font
// each control really uses, measured with QFontMetrics: every line's width, and the height of
// the lines together.
#pragma once

#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QStringList>
#include <QStyle>

namespace bkwtest {

// One entry for each caption that does not fit: name, first line, font, what overflows.
inline QStringList CaptionsThatDoNotFit(const QWidget& window) {
    QStringList overflows;
    const auto check = [&overflows](const QWidget* control, const QString& text, QSize room) {
        const QFontMetrics metrics(control->font());
        const QStringList lines = text.split(QLatin1Char('\n'));
        QStringList problems;
        for (const QString& line : lines)
            if (metrics.horizontalAdvance(line) > room.width())
                problems << QStringLiteral("\"%1\" is %2 px wide in %3")
                                .arg(line)
                                .arg(metrics.horizontalAdvance(line))
                                .arg(room.width());
        // Laid out as QLabel and QCheckBox lay out their text: each line as high as the font.
        const int height =
            metrics.boundingRect(QRect(0, 0, room.width(), 4 * room.height() + 100), 0, text)
                .height();
        if (height > room.height())
            problems << QStringLiteral("%1 lines are %2 px high in %3")
                            .arg(lines.size())
                            .arg(height)
                            .arg(room.height());
        if (!problems.isEmpty()) {
            const QFontInfo font(control->font());
            overflows << QStringLiteral("%1 \"%2\" (%3 %4 px): %5")
                             .arg(control->objectName(), lines.front(), font.family())
                             .arg(font.pixelSize())
                             .arg(problems.join(QStringLiteral("; ")));
        }
    };
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (!label->text().isEmpty() && label->isVisibleTo(&window))
            check(label, label->text(), label->contentsRect().size());
    for (const QCheckBox* box : window.findChildren<QCheckBox*>()) {
        if (!box->isVisibleTo(&window))
            continue;
        const int indicator =
            box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
            box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
        check(box, box->text(), box->contentsRect().size() - QSize(indicator, 0));
    }
    return overflows;
}

} // namespace bkwtest
