#include "ui/bkwPluginFolders.h"

#include <QCoreApplication>

namespace bkw::ui {

void KeepPluginsLinkedIn() {
    QCoreApplication::setLibraryPaths({});
}

} // namespace bkw::ui
