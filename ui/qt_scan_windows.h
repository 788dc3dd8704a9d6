#pragma once

#include <QPointer>
#include <QWidget>

#include "scan/scan_windows.h"

namespace vantor::ui {

// The scan points' file dialogs on Qt.
class QtScanWindows final : public ScanWindows {
  public:
    // The window the dialog belongs to.
    void attachMainWindow(QWidget* window) { parent_ = window; }

    std::string chooseSaveFile(const SaveFileRequest& request) override;
    std::string chooseOpenFile(const SaveFileRequest& request) override;

    // "description|pattern|description|pattern" as Qt's "description;;description" (each
    // description names its pattern already).
    static QString qtFilter(const std::string& filter);

  private:
    QPointer<QWidget> parent_;
};

}  // namespace vantor::ui
