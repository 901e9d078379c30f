// Times a window program from the inside, for bench/window.py. Linked into the program, the probe
// watches the application's events and prints one result line on standard output, then ends the
// process:
//   BKW_WINDOW_PROBE=start           first_paint_ns: from BKW_WINDOW_SPAWNED_NS (the monotonic
//                                    clock when the process was started) to the end of the
//                                    first paint of the window, flushed to the screen.
//   BKW_WINDOW_PROBE=input           input_ns: from the end of the first paint, flushed, to the
//                                    moment the event loop takes an event posted then, as it
//                                    would take a player's first click or key: what the first
//                                    input waits for.
//   BKW_WINDOW_PROBE=load:<file>     load_ns: after the first paint, the program's load of <file>
//                                    is started from the event loop, as a menu command is; timed
//                                    to the end of the paint that shows the load's final text,
//                                    or to the load's return when it shows none.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace bkw::bench {

// The program's load: `start` begins it in `window`; the load ends with the paint of a label
// showing `finalText`, or, when that is empty, when `start` returns.
struct TWindowLoad {
    std::function<void(QWidget* window, const QString& file)> Start;
    QString FinalText;
};

// Called once, before main, by the program's own part of the probe.
bool RegisterWindowLoad(TWindowLoad load);

} // namespace bkw::bench
