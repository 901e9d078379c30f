#include "ui/bkwPluginFolders.h"

namespace bkw::ui {

void KeepPluginsLinkedIn() {}

} // namespace bkw::ui
