#include <QCoreApplication>

#include <gtest/gtest.h>

// Every test binary runs with a Qt application object, as the program does.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
