// The folders Qt searches for plugins to load, where the platforms differ.
#pragma once

namespace bkw::ui {

// On Windows every plugin the window needs is linked into the program, so Qt is given no folder
// to load others from: not the program's folder, nor Qt's build prefix on the current drive,
// such as C:\opt\..., a folder that any user of the machine may make and fill. Elsewhere the
// system's Qt keeps its own folders, which only the administrator writes. Called before the
// application object is made, when Qt loads the platform plugin, and again after it.
void KeepPluginsLinkedIn();

} // namespace bkw::ui
