/*
 * Runs byte strings through FromSaveGameText and compares each result with the exact QString a
 * Windows-1252 reading gives, with codes that have no character there kept as the control
 * character of the same number. The _data slot fills a table of named rows, and Qt Test calls the
 * slot of the same name once per row.
 */
#include "ui/bkwCoreText.h"

#include <QTest>

#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace bkw::ui;

class TSaveGameTextTest : public QObject {
    Q_OBJECT
private slots:
    void bytesShowAsTheGamesCodePage_data();
    void bytesShowAsTheGamesCodePage();
};

void TSaveGameTextTest::bytesShowAsTheGamesCodePage_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("plain letters") << QByteArray("England") << "England";
    QTest::newRow("Š, š and the euro sign")
        << QByteArray("\x8Aibenik \x9A \x80") << QString::fromUtf16(u"Šibenik š €");
    QTest::newRow("every code of 0x80-0x9F")
        << QByteArray("\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F"
                      "\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9D\x9E\x9F")
        << QString::fromUtf16(u"€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008DŽ\u008F\u0090‘’“”•–—˜™š›œ\u009DžŸ");
    // The literals are split because a hex escape takes every hex digit after it: "\xC7e" would be
    // one escape of three digits, not the byte C7 and the letter e.
    QTest::newRow("Latin-1 letters") << QByteArray("\xC7"
                                                   "e\xE9 M\xFC"
                                                   "ller \xD8\xFF")
                                     << QString::fromUtf16(u"Çeé Müller Øÿ");
    QTest::newRow("the unassigned codes") << QByteArray("\x81\x8D\x8F\x90\x9D")
                                          << QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D");
    QTest::newRow("each byte one character") << QByteArray("A\x80\x7F\xA0"
                                                           "B")
                                             << QString::fromUtf16(u"A€\u007F\u00A0B");
}

void TSaveGameTextTest::bytesShowAsTheGamesCodePage() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
#ifdef _WIN32
    // On Windows the result is comparable only where the system's own ANSI code page is 1252.
    if (GetACP() != 1252)
        QSKIP("the system's ANSI code page is not Windows-1252");
#endif
    QCOMPARE(
        FromSaveGameText(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()))),
        shown);
}

QTEST_APPLESS_MAIN(TSaveGameTextTest)
#include "tst_savegametext.moc"
