/*
 * Positions dialogs relative to the main window or to the modal dialog in front. placeDialog turns
 * the placement's across and down fractions into a point on the reference window, then aligns the
 * dialog's centre, top-left or bottom-left corner to that point.
 */
#include "ui/window_placement.h"

#include <QApplication>
#include <QWidget>

namespace vantor::ui {

QWidget* placementReference(const WindowPlacement& placement, QWidget* mainWindow) {
    if (placement.reference == WindowPlacement::Reference::DialogInFront) {
        if (QWidget* front = QApplication::activeModalWidget()) return front;
    }
    return mainWindow;
}

bool placeDialog(QWidget& dialog, const WindowPlacement& placement, const QWidget* reference) {
    if (reference == nullptr || !reference->isVisible()) return false;
    const QRect r = reference->geometry();
    // The fraction is truncated: across 0.5 on a window at left 100 and 800 wide gives x = 500.
    const int x = r.left() + static_cast<int>(r.width() * placement.across);
    const int y = r.top() + static_cast<int>(r.height() * placement.down);
    switch (placement.anchor) {
        case WindowPlacement::Anchor::Centre:
            dialog.move(x - dialog.width() / 2, y - dialog.height() / 2);
            break;
        case WindowPlacement::Anchor::TopLeft:
            dialog.move(x, y);
            break;
        case WindowPlacement::Anchor::BottomLeft:
            // For BottomLeft, the point is the bottom-left corner, so the dialog's top sits one
            // dialog height above it.
            dialog.move(x, y - dialog.height());
            break;
    }
    return true;
}

}  // namespace vantor::ui
