#pragma once

#include <QWidget>

#include "preview/preview_document.h"
#include "preview/toolpath_view.h"

class QLabel;

namespace vantor::preview {

// The viewer's window: the 3D view, and beside it the program's facts, the view buttons and
// the legend.
class PreviewWindow : public QWidget {
    Q_OBJECT
  public:
    explicit PreviewWindow(QWidget* parent = nullptr);

    // Shows a document (kept by the caller while the window lives).
    void showDocument(PreviewDocument& document);
    // The run-time estimate has been planned: shown with the other facts.
    void showRunTime(const RunTimeEstimate& estimate);
    // Shown while the program is read.
    void showReading(const std::filesystem::path& program);

    ToolpathView* view() { return view_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void showFacts();

    PreviewDocument* document_ = nullptr;
    ToolpathView* view_ = nullptr;
    QLabel* facts_ = nullptr;
    QLabel* legend_ = nullptr;
};

}  // namespace vantor::preview
