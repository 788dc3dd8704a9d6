#pragma once

#include "platform/operator_interface.h"

class QWidget;

namespace vantor::ui {

// The window a placement is relative to: the main window, or the modal dialog in front when the
// placement names it (the main window when none is open). Null when there is no main window.
QWidget* placementReference(const WindowPlacement& placement, QWidget* mainWindow);

// Moves the top-level `dialog` (its size already set) to where `placement` puts it over
// `reference`. Returns false, leaving the dialog where it is, when the reference is not shown.
bool placeDialog(QWidget& dialog, const WindowPlacement& placement, const QWidget* reference);

}  // namespace vantor::ui
