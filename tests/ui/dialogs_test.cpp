/*
 * Drives the operator dialogs with QTest mouse and key events, finding each control by its object
 * name. Each test builds and shows its own form, then checks the answer it reports, the text it
 * keeps, its layout and which controls are visible. Screenshots are saved along the way for
 * inspection.
 */
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "ui/about.h"
#include "ui/error_form.h"
#include "ui/fr_form.h"
#include "ui/input_form.h"

namespace vantor {
namespace {

// Creates the screenshot folder when missing, then saves the rendered widget. A failed save is not
// checked here.
void grab(QWidget& w, const QString& name) {
    QDir().mkpath(VANTOR_SCREENSHOT_DIR);
    w.grab().save(QString(VANTOR_SCREENSHOT_DIR) + "/" + name);
}

// One request shows Yes, No and Cancel together, so every answer can be reached.
TEST(ErrorForm, ButtonChosenOnMouseDownAndByKeys) {
    MessageBoxRequest request{.text = "Re-enable the controller?",
                              .level = MessageLevel::Question,
                              .yesVisible = true,
                              .noVisible = true,
                              .cancelVisible = true,
                              .caption = "Vantor Zephrinax"};
    {
        ui::ErrorForm form(request, nullptr);
        form.show();
        grab(form, "errorform-level1.png");
        // Command1_2 is Cancel. A press alone, with no release, chooses it and hides the form.
        QTest::mousePress(form.findChild<QWidget*>("Command1_2"), Qt::LeftButton);
        EXPECT_EQ(form.choice(), MessageAnswer::Cancel);
        EXPECT_FALSE(form.isVisible());
    }
    struct Case {
        Qt::Key key;
        MessageAnswer choice;
    };
    using A = MessageAnswer;
    // The key map: Return and Y give Yes, Escape and N give No, C gives Cancel. A fresh form is
    // built for each key because a choice closes the form.
    for (const Case c :
         {Case{Qt::Key_Return, A::Yes}, Case{Qt::Key_Y, A::Yes}, Case{Qt::Key_Escape, A::No},
          Case{Qt::Key_N, A::No}, Case{Qt::Key_C, A::Cancel}}) {
        ui::ErrorForm form(request, nullptr);
        form.show();
        // Keys go to Picture1 rather than a button, so the form's own key handling decides.
        QTest::keyClick(form.findChild<QWidget*>("Picture1"), c.key);
        EXPECT_EQ(form.choice(), c.choice) << c.key;
    }
}

// Notice level with `noVisible` set: only the middle button shows, and it reads OK.
TEST(ErrorForm, LevelZeroShowsOnlyOkAndEnlargedLayoutGrows) {
    MessageBoxRequest request{.text = "M1 IS AT THE END OF TRAVEL.  (Y AXIS)\r\n",
                              .level = MessageLevel::Notice,
                              .enlarged = true,
                              .noVisible = true,
                              .caption = "Vantor Zephrinax",
                              .lineBreaks = 1};
    ui::ErrorForm form(request, nullptr);
    form.show();
    EXPECT_FALSE(form.findChild<QWidget*>("Command1_0")->isVisible());
    EXPECT_EQ(form.findChild<QAbstractButton*>("Command1_1")->text(), "OK");
    EXPECT_FALSE(form.findChild<QWidget*>("Command1_2")->isVisible());
    // Enlarged width (4710 + 3000) / 15 = 514 px; the label's top is 1400 / 15 = 93 px after
    // integer division.
    EXPECT_EQ(form.width(), (4710 + 3000) / 15);
    EXPECT_EQ(form.findChild<QLabel*>("Label1")->y(), 1400 / 15);
    grab(form, "errorform-enlarged.png");
    QTest::keyClick(form.findChild<QWidget*>("Picture1"), Qt::Key_Return);
    // Return on the OK-only form reports No, the answer tied to the middle button.
    EXPECT_EQ(form.choice(), MessageAnswer::No);
}

// From "1a2-.5x" only 1, 2, '.' and 5 reach the line edit, giving "12.5". Return then makes that
// text the result.
TEST(InputForm, OnlyDigitsAndPointReachTheText) {
    ui::InputForm form({.prompt = "Enter the new Jog Step 0.1", .initialText = ""},
                       QSizeF(1.5, 1.5), nullptr);
    form.show();
    auto* text = form.findChild<QLineEdit*>("Text1");
    QTest::keyClicks(text, "1a2-.5x");
    EXPECT_EQ(text->text(), "12.5");
    grab(form, "inputform.png");
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(form.result(), "12.5");
}

// The filter also covers text that arrives without keystrokes.
TEST(InputForm, PastedTextKeepsOnlyDigitsAndPoint) {
    ui::InputForm form({.prompt = "Enter the new tool number"}, QSizeF(1, 1), nullptr);
    form.show();
    auto* text = form.findChild<QLineEdit*>("Text1");
    ASSERT_NE(text, nullptr);
    QGuiApplication::clipboard()->setText("-5a");
    text->paste();  // what the context menu's Paste and a middle click do
    // Pasting "-5a" keeps only "5".
    EXPECT_EQ(text->text(), "5");
    text->insert("x1.2-");  // a drop arrives the same way
    // Inserting "x1.2-" at the cursor appends "1.2", giving "51.2".
    EXPECT_EQ(text->text(), "51.2");
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(form.result(), "51.2");
}

// With no model chosen, OK leaves the form open and the preset stays 0.
TEST(FRform, OkOnlyWithAModelChosen) {
    ui::FRform form;
    form.show();
    grab(form, "frform.png");
    QTest::mouseClick(form.findChild<QWidget*>("Command1"), Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.chosenPreset(), 0);
    // Option1_4 maps to preset 3, a preset another model shares.
    QTest::mouseClick(form.findChild<QWidget*>("Option1_4"),
                      Qt::LeftButton);  // "High Power Servo Marlow"
    EXPECT_EQ(form.chosenPreset(), 3);
    QTest::mouseClick(form.findChild<QWidget*>("Command1"), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
}

// Option1_i is the i-th row of the table. Both "KR Plus / KRX" and "High Power Servo Marlow"
// choose preset 3.
TEST(FRform, EachModelClickedChoosesItsPreset) {
    struct Case {
        const char* caption;
        int preset;
    };
    const Case models[] = {{"Halden Class", 1},
                           {"KR Series", 2},
                           {"KR Plus / KRX", 3},
                           {"Servo RVT / KR Tabletop", 4},
                           {"High Power Servo Marlow", 3},
                           {"Low Power Servo Marlow", 5}};
    // A new form for each model, so no earlier choice carries over.
    for (int i = 0; i < 6; ++i) {
        ui::FRform form;
        form.show();
        auto* option = form.findChild<QAbstractButton*>(QString("Option1_%1").arg(i));
        ASSERT_NE(option, nullptr) << i;
        EXPECT_EQ(option->text().toStdString(), models[i].caption);
        // On its circle: a radio button takes clicks on its circle and caption only.
        QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(8, option->height() / 2));
        QTest::mouseClick(form.findChild<QWidget*>("Command1"), Qt::LeftButton);
        EXPECT_FALSE(form.isVisible()) << models[i].caption;
        EXPECT_EQ(form.chosenPreset(), models[i].preset) << models[i].caption;
    }
}

// The same content is shown twice. As a splash (true), Command1 is hidden and Label3 shown; as the
// About box (false), Command1 shows.
TEST(About, SplashHasNoOkAndShowsLoading) {
    const SplashContent content{"Vantor Zephrinax v1.0\r\n  (BUILD 7)",
                                "Vantor Motion Systems\r\nMachine control and digitising\r\n"
                                "for gantry routers and mills\r\n"
                                "7 Foundry Lane, Harrowgate HG3 2XY\r\n"};
    ui::About splash(content, true);
    splash.show();
    EXPECT_FALSE(splash.findChild<QWidget*>("Command1")->isVisible());
    EXPECT_TRUE(splash.findChild<QWidget*>("Label3")->isVisible());
    // The version text, including its "\r\n" break, reaches Label1 unchanged.
    EXPECT_EQ(splash.findChild<QLabel*>("Label1")->text(), "Vantor Zephrinax v1.0\r\n  (BUILD 7)");
    grab(splash, "about-splash.png");
    ui::About about(content, false);
    about.show();
    EXPECT_TRUE(about.findChild<QWidget*>("Command1")->isVisible());
    grab(about, "about.png");
}

}  // namespace
}  // namespace vantor
