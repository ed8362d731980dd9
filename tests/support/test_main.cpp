#include "tests/support/temp_xdg.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Gives each test its own XDG folders and removes them afterwards.
class XdgPerTest : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { xdg_ = std::make_unique<pebbla::test::TempXdg>(); }
    void OnTestEnd(const testing::TestInfo&) override { xdg_.reset(); }
    std::unique_ptr<pebbla::test::TempXdg> xdg_;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Folders for the application object's own start-up, before any test has its own.
    pebbla::test::TempXdg processXdg;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pebbla"));
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new XdgPerTest);
    return RUN_ALL_TESTS();
}
