#include "GuiTestMain.h"
#include "SaveGameBuilder.h"
#include "TestPaths.h"

#include "savegame/bkwCommon.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <functional>

using namespace bkw::ui;

namespace {

TApplication& Application() {
    return *static_cast<TApplication*>(QCoreApplication::instance());
}

// The real bkw0001.
QString WindowProgram() {
    return QFile::decodeName(bkwtest::TestPath("BKW0001_PATH").string().c_str());
}

// Handles QEvent::User by running Action, which may throw.
class TThrowingReceiver : public QObject {
public:
    std::function<void()> Action;
    int Handled = 0;

protected:
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        ++Handled;
        if (Action)
            Action();
        return true;
    }
};

} // namespace

class TApplicationTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void titleIsBKW();
    void windowsLoadsNoPluginFromAFolder();
    void errorEscapingAHandlerIsShownAndTheLoopGoesOn_data();
    void errorEscapingAHandlerIsShownAndTheLoopGoesOn();
    void programStartsAndKeepsRunning();
    void programIgnoresTheFileSizeSignal();
};

void TApplicationTest::init() {
    Application().Dialogs().SetTestMode(true);
    Application().Dialogs().ClearShown();
}

void TApplicationTest::titleIsBKW() {
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("BKW"));
    QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("BKW"));
}

// Windows: every plugin is linked in, and Qt searches no folder for others (its build prefix on
// the current drive would be one that any user may make).
void TApplicationTest::windowsLoadsNoPluginFromAFolder() {
#ifdef _WIN32
    QVERIFY2(QCoreApplication::libraryPaths().isEmpty(),
             qPrintable(QCoreApplication::libraryPaths().join(QLatin1Char(';'))));
#else
    QSKIP("the system's Qt loads its plugins from its own folders");
#endif
}

void TApplicationTest::errorEscapingAHandlerIsShownAndTheLoopGoesOn_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shown");
    QTest::newRow("file error") << 0 << "Cannot read \"x.sav\": the file ends early.";
    QTest::newRow("standard exception") << 1 << "vector::at";
    QTest::newRow("anything else") << 2 << "Unknown error.";
}

void TApplicationTest::errorEscapingAHandlerIsShownAndTheLoopGoesOn() {
    QFETCH(int, kind);
    QFETCH(QString, shown);
    TThrowingReceiver receiver;
    receiver.Action = [kind, &shown] {
        if (kind == 0)
            throw bkw::TReadError(shown.toStdString());
        if (kind == 1)
            throw std::out_of_range(shown.toStdString());
        throw 42;
    };
    QEvent event(QEvent::User);
    QCOMPARE(QCoreApplication::sendEvent(&receiver, &event), false);
    QCOMPARE(Application().Dialogs().Shown().size(), std::size_t(1));
    const TShownMessage& message = Application().Dialogs().Shown().front();
    QCOMPARE(message.Kind, TMessageKind::Error);
    QCOMPARE(message.Caption, QStringLiteral("BKW"));
    QCOMPARE(message.Text, shown);

    receiver.Action = nullptr;
    QEvent next(QEvent::User);
    QVERIFY(QCoreApplication::sendEvent(&receiver, &next));
    QCOMPARE(receiver.Handled, 2);
    QCOMPARE(Application().Dialogs().Shown().size(), std::size_t(1));
}

void TApplicationTest::programStartsAndKeepsRunning() {
    bkwtest::TTempDir dir;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The platform this test runs on: offscreen on Linux, windows under Wine.
    environment.insert("QT_QPA_PLATFORM", QGuiApplication::platformName());
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(QString::fromStdString(dir.Path().string()));
    program.start(WindowProgram(), {});
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    const bool ended = program.waitForFinished(1000);
    QVERIFY2(!ended, program.readAllStandardError().constData());
    QCOMPARE(program.state(), QProcess::Running);
    program.terminate();
    QVERIFY(program.waitForFinished(10000));
}

// A write past the file-size limit must fail with the error box, not end the program: the
// program ignores SIGXFSZ itself, whatever it inherited.
void TApplicationTest::programIgnoresTheFileSizeSignal() {
#if defined(__linux__) && defined(SIGXFSZ)
    bkwtest::TTempDir dir;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(QString::fromStdString(dir.Path().string()));
    program.setChildProcessModifier([] { std::signal(SIGXFSZ, SIG_DFL); });
    program.start(WindowProgram(), {});
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    // The mask of ignored signals, from the kernel's view of the process.
    const auto ignored = [&program] {
        QFile status(QStringLiteral("/proc/%1/status").arg(program.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("SigIgn:"))
                return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGXFSZ - 1) & 1) != 0;
        return false;
    };
    QTRY_VERIFY(ignored());
    program.terminate();
    QVERIFY(program.waitForFinished(10000));
#else
    QSKIP("needs Linux's /proc");
#endif
}

BKW_GUI_TEST_MAIN(TApplicationTest)
#include "tst_application.moc"
