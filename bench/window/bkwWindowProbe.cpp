#include "bkwWindowProbe.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMetaObject>
#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>

namespace bkw::bench {
namespace {

std::int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

TWindowLoad& Load() {
    static TWindowLoad load;
    return load;
}

[[noreturn]] void Report(const char* name, std::int64_t ns) {
    std::printf("%s=%lld\n", name, static_cast<long long>(ns));
    std::fflush(stdout);
    std::_Exit(0); // the measurement is taken; the teardown is not part of it
}

[[noreturn]] void Fail(const char* message) {
    std::fprintf(stderr, "window probe: %s\n", message);
    std::_Exit(2);
}

// A window's expose and update events go to its QWindow or to its top-level widget.
bool IsWindow(QObject* object) {
    return object->isWindowType() ||
           (object->isWidgetType() && static_cast<QWidget*>(object)->isWindow());
}

QWidget* WidgetOf(QObject* window) {
    if (window->isWidgetType())
        return static_cast<QWidget*>(window);
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowHandle() == window)
            return widget;
    return nullptr;
}

enum class TMeasure { Start, Input, Load };

class TProbe : public QObject {
public:
    TProbe(TMeasure measure, QString file, std::int64_t spawned)
        : FMeasure(measure), FFile(std::move(file)), FSpawned(spawned) {}

protected:
    // The event posted after the first paint, standing for a player's first input.
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        Report("input_ns", MonotonicNs() - FPostedAt);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Paint:
            if (!watched->isWidgetType())
                return false;
            FPainted = true;
            if (FLoadStarted && !Load().FinalText.isEmpty())
                if (const auto* label = qobject_cast<QLabel*>(watched))
                    FFinalTextPainted |= label->text() == Load().FinalText;
            return false;
        case QEvent::Expose:
        case QEvent::UpdateRequest:
            if (FInside || !IsWindow(watched))
                return false;
            // Delivered here, so that the clock is read once the window has painted and
            // flushed what this event asked for.
            FInside = true;
            watched->event(event);
            FInside = false;
            AfterPaintCycle(watched);
            return true;
        default:
            return false;
        }
    }

private:
    void AfterPaintCycle(QObject* window) {
        if (!FPainted)
            return;
        if (FMeasure == TMeasure::Start)
            Report("first_paint_ns", MonotonicNs() - FSpawned);
        if (FMeasure == TMeasure::Input) {
            if (FPostedAt == 0) {
                FPostedAt = MonotonicNs();
                QCoreApplication::postEvent(this, new QEvent(QEvent::User));
            }
            return;
        }
        if (FLoadStarted) {
            if (FFinalTextPainted)
                Report("load_ns", MonotonicNs() - FLoadStartedAt);
            return;
        }
        FLoadStarted = true;
        QWidget* widget = WidgetOf(window);
        if (widget == nullptr)
            Fail("the painted window has no widget");
        QMetaObject::invokeMethod(
            qApp,
            [this, widget] {
                if (!Load().Start)
                    Fail("this program registered no load");
                FLoadStartedAt = MonotonicNs();
                Load().Start(widget, FFile);
                if (Load().FinalText.isEmpty())
                    Report("load_ns", MonotonicNs() - FLoadStartedAt);
            },
            Qt::QueuedConnection);
    }

    const TMeasure FMeasure;
    const QString FFile;
    const std::int64_t FSpawned;
    bool FInside = false;
    bool FPainted = false;
    bool FLoadStarted = false;
    bool FFinalTextPainted = false;
    std::int64_t FLoadStartedAt = 0;
    std::int64_t FPostedAt = 0;
};

// Runs when the application object is made, before the program makes its windows.
void InstallProbe() {
    const char* mode = std::getenv("BKW_WINDOW_PROBE");
    if (mode == nullptr)
        return;
    const std::string text = mode;
    const char* spawned = std::getenv("BKW_WINDOW_SPAWNED_NS");
    const std::int64_t spawnedNs = spawned != nullptr ? std::atoll(spawned) : MonotonicNs();
    const std::string loadPrefix = "load:";
    TProbe* probe;
    if (text == "start")
        probe = new TProbe(TMeasure::Start, QString(), spawnedNs);
    else if (text == "input")
        probe = new TProbe(TMeasure::Input, QString(), spawnedNs);
    else if (text.rfind(loadPrefix, 0) == 0)
        probe = new TProbe(TMeasure::Load, QString::fromLocal8Bit(text.substr(loadPrefix.size())),
                           spawnedNs);
    else
        Fail("BKW_WINDOW_PROBE is none of start, input and load:<file>");
    probe->setParent(qApp);
    qApp->installEventFilter(probe);
}

Q_COREAPP_STARTUP_FUNCTION(InstallProbe)

} // namespace

bool RegisterWindowLoad(TWindowLoad load) {
    Load() = std::move(load);
    return true;
}

} // namespace bkw::bench
