// Shared main of every test program: an offscreen QApplication, then GoogleTest.
#include "platform/ui/widget_prompter.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    qm::useScreenPrompter();
    return RUN_ALL_TESTS();
}
