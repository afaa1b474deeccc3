#include "app/ModalRun.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDialog>

namespace torvane {

int execModal(QDialog& dialog) {
    int result = dialog.exec();
    // A completion list is a window of its own that can outlive the dialog and take the
    // next keys.
    for (QCompleter* completer : dialog.findChildren<QCompleter*>())
        if (completer->popup())
            completer->popup()->hide();
    if (QWidget* owner = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr)
        owner->activateWindow();
    return result;
}

} // namespace torvane
