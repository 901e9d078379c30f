// Where the window program differs between Windows and the POSIX systems: the activation after
// the system's open dialog, the folders Qt loads plugins from, and the last resort's message box
// (ShowLastResortBox, declared with the last resort in bkwLastResort.h).
#pragma once

namespace bkw::ui {

// Whether the system's open dialog, once closed, gives the activation back to the window that
// opened it. Where it does not, the window uses Qt's own dialog, which does.
bool SystemFileDialogReturnsActivation();

// On Windows every plugin the window needs is linked into the program, so Qt is given no folder
// to load others from: not the program's folder, nor Qt's build prefix on the current drive,
// such as C:\opt\..., a folder that any user of the machine may make and fill. Elsewhere the
// system's Qt keeps its own folders, which only the administrator writes. Called before the
// application object is made, when Qt loads the platform plugin, and again after it.
void KeepPluginsLinkedIn();

} // namespace bkw::ui
