// The probe's load for bkw0001: File > Load SaveGame with the file chosen, as the user does it.
#include "bkwWindowProbe.h"

#include "savegame/bkwLoad.h"
#include "ui/bkwMainForm.h"

namespace {

void LoadFromMenu(QWidget* window, const QString& file) {
    auto* form = qobject_cast<bkw::ui::TMainForm*>(window);
    if (form == nullptr)
        qFatal("window probe: the painted window is not the main window");
    form->Dialogs().SetNextOpenFileName(file); // answers the file dialog
    form->LoadItem->trigger();
}

const bool Registered = bkw::bench::RegisterWindowLoad(
    {LoadFromMenu,
     QString::fromLatin1(bkw::LoadedText.data(), static_cast<qsizetype>(bkw::LoadedText.size()))});

} // namespace
