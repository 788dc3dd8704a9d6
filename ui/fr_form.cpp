/*
 * Presents a modal first-time setup dialog in which six machine drawings share one rectangle and
 * six radio options beside them choose among them. The raised drawing shows the chosen model, or
 * before any choice the one under the mouse. A choice goes through the option's toggled signal,
 * which sets chosen_ and raises the drawing; clicking a drawing checks its option through the
 * event filter. OK accepts only once chosen_ is set, and Escape is swallowed. chosenPreset() then
 * reads the preset of kMachineModels at the chosen index.
 */
#include "ui/fr_form.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

#include "config/machine_presets.h"
#include "core/window_model.h"

namespace vantor::ui {

// A drawing of one machine model: a gantry over a table, proportioned per model.
class MachinePicture : public QWidget {
  public:
    MachinePicture(int model, QWidget* parent) : QWidget(parent), model_(model) {
        setAutoFillBackground(true);
        setFocusPolicy(Qt::ClickFocus);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, QColor(0xF4, 0xF4, 0xF0));
        setPalette(palette);
    }

  protected:
    // All sizes are fractions of the widget. Example: w=450 with tableWidth 0.80 gives left =
    // 450*0.2/2 = 45 and a table 360 wide, with its top at 62 % of the height.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double w = width();
        const double h = height();
        // Proportions of table and gantry per model: small tabletops to long routers.
        struct Shape {
            double tableWidth, tableDepth, gantryHeight;
            QColor frame;
        };
        const Shape shapes[] = {
            {0.80, 0.22, 0.42, QColor(0x50, 0x60, 0x70)},
            {0.70, 0.20, 0.38, QColor(0x30, 0x50, 0x90)},
            {0.78, 0.24, 0.40, QColor(0x20, 0x40, 0x80)},
            {0.50, 0.18, 0.34, QColor(0x80, 0x40, 0x30)},
            {0.86, 0.26, 0.46, QColor(0x30, 0x70, 0x40)},
            {0.62, 0.20, 0.36, QColor(0x60, 0x80, 0x40)},
        };
        // model_ indexes both this table and kMachineModels, so the rows must stay in model order.
        const Shape& s = shapes[model_];
        const double left = w * (1 - s.tableWidth) / 2;
        const double tableTop = h * 0.62;
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(QColor(0xA0, 0x80, 0x60));
        p.drawRect(QRectF(left, tableTop, w * s.tableWidth, h * s.tableDepth));  // table
        p.setBrush(s.frame);
        const double legWidth = w * 0.04;
        const double gantryTop = tableTop - h * s.gantryHeight;
        // The gantry legs stand at a quarter and three quarters of the table width; the spindle
        // below is centred between them and is 6 % of the width wide.
        const double gantryLeft = left + w * s.tableWidth * 0.25;
        const double gantryRight = left + w * s.tableWidth * 0.75;
        p.drawRect(QRectF(gantryLeft, gantryTop, legWidth, h * s.gantryHeight));
        p.drawRect(QRectF(gantryRight - legWidth, gantryTop, legWidth, h * s.gantryHeight));
        p.drawRect(QRectF(gantryLeft, gantryTop, gantryRight - gantryLeft, h * 0.08));  // beam
        const double spindleX = (gantryLeft + gantryRight) / 2 - w * 0.03;
        p.setBrush(QColor(0xC0, 0xC0, 0xC0));
        p.drawRect(QRectF(spindleX, gantryTop + h * 0.08, w * 0.06, h * s.gantryHeight * 0.55));
        p.setPen(Qt::black);
        QFont font = p.font();
        font.setPointSize(14);
        font.setBold(true);
        p.setFont(font);
        // The model's caption is drawn centred in the band from 4 % to 18 % of the height.
        p.drawText(
            QRectF(0, h * 0.04, w, h * 0.14), Qt::AlignCenter,
            QString::fromUtf8(
                kMachineModels[static_cast<std::size_t>(model_)].caption.data(),
                static_cast<int>(kMachineModels[static_cast<std::size_t>(model_)].caption.size())));
    }

  private:
    int model_;
};

namespace {

// Converts twips to pixels, truncating toward zero.
int px(double twips) {
    return static_cast<int>(twips / kTwipsPerPixel);
}

}  // namespace

FRform::FRform(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("FRform");
    setWindowTitle("CNC Interface - Initial Setup");
    setModal(true);
    setFixedSize(px(11025), px(7770));

    for (int i = 0; i < 6; ++i) {
        auto* picture = new MachinePicture(i, this);
        picture->setObjectName(QString("Picture1_%1").arg(i));
        // All six drawings share one rectangle; bringToFront decides which one is visible.
        picture->setGeometry(px(600), px(600), px(6750), px(4320));
        picture->installEventFilter(this);
        pictures_[static_cast<std::size_t>(i)] = picture;
    }
    auto* label = new QLabel(this);
    label->setObjectName("Label1");
    label->setWordWrap(true);
    label->setGeometry(px(600), px(5100), px(6750), px(1800));
    label->setText(
        "First Time Setup \n\nBy making a selection here, you automatically configure most of the "
        "parameters "
        "for your machine.\n\nSelect the picture that is most similar to your machine.");
    QFont font = label->font();
    font.setPointSize(10);
    font.setBold(true);
    label->setFont(font);

    for (int i = 0; i < 6; ++i) {
        const auto& model = kMachineModels[static_cast<std::size_t>(i)];
        auto* option = new QRadioButton(
            QString::fromUtf8(model.caption.data(), static_cast<int>(model.caption.size())), this);
        option->setObjectName(QString("Option1_%1").arg(i));
        // Options are spaced 720 twips apart from 900; option 3 sits at 900 + 3*720 = 3060 twips.
        option->setGeometry(px(7650), px(900 + i * 720.0), px(3150), px(480));
        option->installEventFilter(this);
        option->setMouseTracking(true);
        connect(option, &QRadioButton::toggled, this, [this, i](bool on) {
            // toggled fires for both the option turning off and the one turning on; only the one
            // turning on records the choice.
            if (on) {
                chosen_ = i;
                bringToFront(i);
            }
        });
        options_[static_cast<std::size_t>(i)] = option;
    }
    ok_ = new QPushButton("OK", this);
    ok_->setObjectName("Command1");
    ok_->setGeometry(px(8250), px(6600), px(1800), px(600));
    connect(ok_, &QPushButton::clicked, this, &FRform::okPressed);
    // Shows the second drawing at first while chosen_ stays -1, so OK still does nothing.
    bringToFront(1);
}

void FRform::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred across, a third of the free height from the top.
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        move(area.left() + (area.width() - width()) / 2,
             area.top() + (area.height() - height()) / 3);
    }
}

int FRform::chosenPreset() const {
    // Stays 0 until an option has been checked.
    return chosen_ < 0 ? 0 : kMachineModels[static_cast<std::size_t>(chosen_)].preset;
}

void FRform::bringToFront(int model) {
    pictures_[static_cast<std::size_t>(model)]->raise();
}

void FRform::okPressed() {
    if (chosen_ >= 0) accept();
}

void FRform::keyPressEvent(QKeyEvent* event) {
    // Escape would close a dialog; this one is only left through OK.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

bool FRform::eventFilter(QObject* watched, QEvent* event) {
    for (int i = 0; i < 6; ++i) {
        const auto index = static_cast<std::size_t>(i);
        // The press is consumed after the option is checked. Checking it fires toggled, which
        // records the choice and raises the drawing.
        if (watched == pictures_[index] && event->type() == QEvent::MouseButtonPress) {
            options_[index]->setChecked(true);  // clicking a picture chooses its model
            return true;
        }
        if (watched == options_[index]) {
            // Hovering previews a model only while nothing is chosen; after a choice the chosen
            // drawing stays on top.
            if (event->type() == QEvent::Enter && chosen_ < 0) bringToFront(i);
            // Only after the option has taken the click: a button losing the focus while the
            // mouse is still down forgets the press.
            if (event->type() == QEvent::MouseButtonRelease)
                QTimer::singleShot(0, pictures_[index],
                                   [picture = pictures_[index]] { picture->setFocus(); });
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace vantor::ui
