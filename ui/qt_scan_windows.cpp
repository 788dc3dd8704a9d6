/*
 * Turns the scan code's file requests into Qt's non-native file dialogs, converting their filter
 * string into Qt's format first.
 */
#include "ui/qt_scan_windows.h"

#include <QFileDialog>
#include <QStringList>

namespace vantor::ui {

QString QtScanWindows::qtFilter(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList descriptions;
    // Only the even parts are kept. For example, "Text (*.txt)|*.txt|All (*.*)|*.*" becomes "Text
    // (*.txt);;All (*.*)". An empty filter gives one empty description.
    for (qsizetype i = 0; i < parts.size(); i += 2)
        descriptions << parts[i];
    return descriptions.join(";;");
}

std::string QtScanWindows::chooseSaveFile(const SaveFileRequest& request) {
    // The name is taken as typed: no extension is added, the ending alone picks the format.
    const QString chosen = QFileDialog::getSaveFileName(
        parent_, QString::fromStdString(request.title), QString::fromStdString(request.folder),
        qtFilter(request.filter), nullptr, QFileDialog::DontUseNativeDialog);
    return chosen.toStdString();
}

std::string QtScanWindows::chooseOpenFile(const SaveFileRequest& request) {
    const QString chosen = QFileDialog::getOpenFileName(
        parent_, QString::fromStdString(request.title), QString::fromStdString(request.folder),
        qtFilter(request.filter), nullptr, QFileDialog::DontUseNativeDialog);
    return chosen.toStdString();
}

}  // namespace vantor::ui
