// GUI tests run on Qt's offscreen platform: no display needed. A platform named in the
// environment is kept (QT_QPA_PLATFORM=xcb under Xvfb grabs the windows as X draws them).
#include <gtest/gtest.h>
#include <QApplication>

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setStyle("Fusion");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
