/*
 * Builds either the About window or the start-up splash from the same SplashContent. Each position
 * is given in twips and converted to pixels, and the background is dark blue with white text.
 * asSplash picks a frameless window showing "Loading..." with a wait cursor. Otherwise it builds a
 * titled window whose OK button accepts the dialog. Only in About mode does a large resize snap
 * the window to most of the current screen.
 */
#include "ui/about.h"

#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>

#include "core/window_model.h"

namespace vantor::ui {

namespace {

int px(double twips) {
    // Truncates toward zero rather than rounding, so any fractional pixel is dropped.
    return static_cast<int>(twips / kTwipsPerPixel);
}

}  // namespace

About::About(const SplashContent& content, bool asSplash, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint |
                          (asSplash ? Qt::FramelessWindowHint : Qt::WindowTitleHint)) {
    setObjectName("About");
    setMinimumSize(px(5940), px(3810));
    resize(px(5940), px(3810));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0x00, 0x00, 0x80));
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);

    auto* title = new QLabel(QString::fromStdString(content.title), this);
    title->setObjectName("Label1");
    title->setGeometry(px(240), px(180), px(5400), px(900));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(15.75);
    titleFont.setBold(true);
    title->setFont(titleFont);

    auto* text = new QLabel(QString::fromStdString(content.text).replace("\r\n", "\n"), this);
    text->setObjectName("label2");
    text->setGeometry(px(240), px(1140), px(5400), px(1560));
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont fixed("Monospace");
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setPointSize(12);
    fixed.setBold(true);
    text->setFont(fixed);

    auto* loading = new QLabel("Loading...", this);
    loading->setObjectName("Label3");
    loading->setGeometry(px(240), px(2760), px(3600), px(600));
    QFont loadingFont = loading->font();
    loadingFont.setPointSize(18);
    loadingFont.setBold(true);
    loading->setFont(loadingFont);
    // "Loading..." is shown only in the splash and OK only in the About window, so OK's visibility
    // also tells resizeEvent which mode it is in.
    loading->setVisible(asSplash);

    ok_ = new QPushButton("OK", this);
    ok_->setObjectName("Command1");
    ok_->setGeometry(px(4320), px(2880), px(1320), px(495));
    ok_->setVisible(!asSplash);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    if (asSplash) setCursor(Qt::WaitCursor);
}

void About::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Made large while it is the About window (not the splash): take most of the screen.
    if (ok_->isVisible() &&
        (event->size().width() > px(7000) || event->size().height() > px(5000))) {
        // screen() may be null, and then the resize is left as it is.
        if (const QScreen* screen = this->screen()) {
            const QRect area = screen->geometry();
            // Leaves a margin of one twentieth of the screen at the left and top. On a 1920×1080
            // screen the window goes to x+96, y+54 with size 1728×918.
            setGeometry(area.left() + area.width() / 20, area.top() + area.height() / 20,
                        area.width() * 9 / 10, area.height() * 85 / 100);
        }
    }
}

}  // namespace vantor::ui
