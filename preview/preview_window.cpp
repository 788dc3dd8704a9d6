/*
 * Builds the preview window, with the toolpath view on the left and a fixed-width column on the
 * right holding facts, view buttons and a colour legend. The caller first calls showReading while
 * the program loads, then showDocument with a document it keeps alive. document_ points to that
 * document, and showRunTime later writes the estimate into it and rebuilds the facts text. Buttons
 * and keys only forward to the ToolpathView, which owns the camera and the drawing.
 */
#include "preview/preview_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantor::preview {

namespace {

// Returns a coloured run of box-drawing dashes followed by the text. rgb is written as six hex
// digits padded with zeros, so 0x00FF00 becomes #00ff00, and dashed uses spaced dashes to match
// how rapids are drawn.
QString swatch(unsigned rgb, const QString& text, bool dashed = false) {
    return QString("<span style='color:#%1'>%2</span> %3")
        .arg(rgb, 6, 16, QChar('0'))
        .arg(dashed ? "&#9472; &#9472;" : "&#9472;&#9472;&#9472;")
        .arg(text);
}

}  // namespace

PreviewWindow::PreviewWindow(QWidget* parent) : QWidget(parent) {
    setObjectName("preview");
    setWindowTitle("Preview");
    view_ = new ToolpathView(this);

    auto* side = new QWidget(this);
    side->setFixedWidth(300);
    auto* column = new QVBoxLayout(side);
    facts_ = new QLabel(side);
    facts_->setObjectName("facts");
    facts_->setWordWrap(true);
    facts_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    facts_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    column->addWidget(facts_, 1);

    auto* buttons = new QGridLayout;
    struct Choice {
        const char* caption;
        const char* name;
        int row;
        int column;
    };
    // Each button gets an object name so that the connections below can find it with findChild,
    // and the ampersand marks each caption's keyboard mnemonic.
    const Choice choices[] = {{"&Fit", "fitButton", 0, 0},     {"&Top", "topButton", 0, 1},
                              {"F&ront", "frontButton", 1, 0}, {"&Side", "sideButton", 1, 1},
                              {"&Iso", "isoButton", 2, 0},     {"Close", "closeButton", 2, 1}};
    for (const Choice& c : choices) {
        auto* b = new QPushButton(c.caption, side);
        b->setObjectName(c.name);
        buttons->addWidget(b, c.row, c.column);
    }
    column->addLayout(buttons);
    // These lookups depend on the names in choices matching exactly. Fit connects straight to the
    // view's slot, while the presets need lambdas to pass their ViewPreset.
    connect(side->findChild<QPushButton*>("fitButton"), &QPushButton::clicked, view_,
            &ToolpathView::fit);
    connect(side->findChild<QPushButton*>("topButton"), &QPushButton::clicked, this,
            [this] { view_->showPreset(ViewPreset::Top); });
    connect(side->findChild<QPushButton*>("frontButton"), &QPushButton::clicked, this,
            [this] { view_->showPreset(ViewPreset::Front); });
    connect(side->findChild<QPushButton*>("sideButton"), &QPushButton::clicked, this,
            [this] { view_->showPreset(ViewPreset::Side); });
    connect(side->findChild<QPushButton*>("isoButton"), &QPushButton::clicked, this,
            [this] { view_->showPreset(ViewPreset::Iso); });
    connect(side->findChild<QPushButton*>("closeButton"), &QPushButton::clicked, this,
            &QWidget::close);

    legend_ = new QLabel(side);
    legend_->setObjectName("legend");
    legend_->setWordWrap(true);
    // On the view's own background, so that its colours read as they do in the view.
    legend_->setStyleSheet("QLabel { background: #15191E; color: #E0E0E0; padding: 6px; }");
    column->addWidget(legend_);

    // With zero margins, the view takes all spare width through its stretch of 1, while the side
    // column keeps its fixed 300 pixels.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(view_, 1);
    row->addWidget(side);
    resize(1100, 720);
}

void PreviewWindow::showReading(const std::filesystem::path& program) {
    setWindowTitle("Preview - " + QString::fromStdString(program.filename().string()));
    facts_->setText("Reading " + QString::fromStdString(program.string()) + " ...");
}

void PreviewWindow::showFacts() {
    QString facts;
    // Each fact line is HTML-escaped before markup is added. A line starting with "Error:" (rfind
    // at position 0 acts as a starts-with test) becomes a bold red paragraph, and every other line
    // ends with a break.
    for (const std::string& line : documentFacts(*document_)) {
        const QString text = QString::fromStdString(line).toHtmlEscaped();
        facts += line.rfind("Error:", 0) == 0 ? "<p style='color:#c62828'><b>" + text + "</b></p>"
                                              : text + "<br>";
    }
    facts_->setText(facts);
}

void PreviewWindow::showRunTime(const RunTimeEstimate& estimate) {
    // An estimate that arrives before any document is shown is dropped.
    if (document_ == nullptr) return;
    document_->runTime = estimate;
    showFacts();
}

void PreviewWindow::showDocument(PreviewDocument& document) {
    document_ = &document;
    setWindowTitle("Preview - " + QString::fromStdString(document.program.filename().string()));
    showFacts();

    QString legend = swatch(kFeedColour, "feed moves") + "<br>" +
                     swatch(kRapidColour, "rapid moves (G0)", true) + "<br>";
    // Both the flag and data are needed, just as the view is given the plot pointer only when
    // hasPlot is set.
    if (document.hasPlot && !document.plot.empty()) {
        const bool metric = document.settings.metric();
        const QString unit = metric ? " mm" : " in";
        legend += swatch(kCommandedColour, "commanded (plot)") +
                  "<br>actual (plot), following "
                  "error:<br>";
        for (int k = 0; k < kErrorClasses; ++k) {
            // Classes split the range from zero to maxError evenly. For example, with maxError
            // 0.008 and 8 classes, class 3 starts at 0.003.
            const double from = document.plot.maxError * k / kErrorClasses;
            legend += swatch(errorColour(k),
                             QString("from %1%2").arg(from, 0, 'f', metric ? 3 : 4).arg(unit)) +
                      (k % 2 == 1 ? "<br>" : "&nbsp;&nbsp;");
        }
    }
    if (!document.surface.empty()) {
        const bool metric = document.settings.metric();
        const ScannedSurface& s = document.surface;
        legend += "scanned surface (" + QString::fromStdString(s.scanName) + "), height:<br>";
        for (int k = 0; k < kSurfaceClasses; ++k) {
            // Height classes divide the scan's Z range evenly from its lowest node, the same way
            // drawScene colours the mesh lines.
            const double from =
                s.extents.low[2] + (s.extents.high[2] - s.extents.low[2]) * k / kSurfaceClasses;
            legend +=
                swatch(surfaceColour(k), QString("from %1").arg(from, 0, 'f', metric ? 3 : 4)) +
                (k % 2 == 1 ? "<br>" : "&nbsp;&nbsp;");
        }
        legend += "<br>";
    }
    legend +=
        "<br><small>Left drag turns, right drag pans, the wheel zooms, a double click "
        "fits.</small>";
    legend_->setText(legend);
    // The view keeps these pointers, so the document must stay alive for as long as the view draws
    // them.
    view_->setToolpath(&document.path, document.hasPlot ? &document.plot : nullptr,
                       &document.surface);
}

void PreviewWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            close();
            return;
        case Qt::Key_Home:
            view_->fit();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

}  // namespace vantor::preview
