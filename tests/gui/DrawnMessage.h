// What a message box shows of its message, found as assistive technology finds it: the box's
// static text, the message that it reads there, and the lines that Qt's word wrap draws of it.
#pragma once

#include <QAccessible>
#include <QLabel>
#include <QMessageBox>
#include <QStringList>
#include <QTextLayout>

namespace bkwtest {

struct TDrawnMessage {
    QLabel* Label = nullptr; // the box's static text; null when it has none
    QString Read;            // what assistive technology reads there
    QStringList Lines;       // the lines drawn, without the marks that steer the wrap
    bool Fits = false;       // every line within the label's width, the lines within its height
};

// A line of the drawn text as the user reads it: a no-break space is a blank, and the marks that
// only steer where a line ends are nothing.
inline QString Unmarked(QString text) {
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    for (const QChar mark : {QChar(0x200B), QChar(0x2060), QChar(QChar::LineSeparator)})
        text.remove(mark);
    return text;
}

inline TDrawnMessage DrawnMessage(QMessageBox& box) {
    TDrawnMessage shown;
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&box);
    for (int i = 0; access != nullptr && i < access->childCount(); ++i) {
        QAccessibleInterface* child = access->child(i);
        if (child->role() == QAccessible::StaticText && !child->text(QAccessible::Name).isEmpty()) {
            shown.Label = qobject_cast<QLabel*>(child->object());
            shown.Read = child->text(QAccessible::Name);
            break;
        }
    }
    if (shown.Label == nullptr)
        return shown;
    // Laid out as QLabel draws plain text that wraps: a QTextLayout of its font and width.
    const QLabel& label = *shown.Label;
    const bool plain = label.textFormat() == Qt::PlainText ||
                       (label.textFormat() == Qt::AutoText && !Qt::mightBeRichText(label.text()));
    const int width = label.contentsRect().width();
    QTextLayout layout(QString(label.text()).replace(QLatin1Char('\n'), QChar::LineSeparator),
                       label.font());
    QTextOption option;
    option.setWrapMode(label.wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
    shown.Fits = plain;
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height += line.height();
        shown.Fits = shown.Fits && line.naturalTextWidth() <= width;
        shown.Lines << Unmarked(layout.text().mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    shown.Fits = shown.Fits && height <= label.contentsRect().height() &&
                 box.rect().contains(label.geometry());
    return shown;
}

} // namespace bkwtest
