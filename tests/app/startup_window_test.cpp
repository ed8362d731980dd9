#include "app/app_entry.h"
#include "kits/brisquel/theme/bq_theme.h"
#include "platform/embedding/host_context.h"
#include "platform/embedding/messenger.h"
#include "platform/embedding/method_channel.h"
#include "platform/preferences/ini_preference_store.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using namespace pebbla;

// Grabs what the X server shows of the window right after each of its paints.
class FrameRecorder : public QObject {
  public:
    explicit FrameRecorder(QWidget* window) : window_(window) { window->installEventFilter(this); }
    std::vector<QImage> frames;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (QScreen* screen = window_->screen())
                        frames.push_back(screen->grabWindow(window_->winId()).toImage());
                },
                Qt::QueuedConnection);
        }
        return false;
    }

  private:
    QWidget* window_;
};

// A fresh start with a stored dark theme, a variant and a font: the very first frame the X server shows
// is already the theme's background, and the ready screen draws in the stored font.
TEST(StartupWindowTest, TheFirstFrameAlreadyHasTheStoredThemeAndFont) {
    {
        platform::IniPreferenceStore preferences;
        preferences.write(QStringLiteral("theme_mode"), QStringLiteral("dark"));
        preferences.write(QStringLiteral("dark_theme_variant"), QStringLiteral("midnight"));
        preferences.write(QStringLiteral("font_family"), QStringLiteral("manrope"));
    }
    embedding::MessengerPair channels;
    QWidget window;
    FrameRecorder recorder(&window);
    embedding::HostContext context{&window, &channels.app};
    ASSERT_EQ(pebblaAppMain(&context), 0);

    QElapsedTimer waited;
    waited.start();
    QWidget* title = nullptr;
    while (waited.elapsed() < 15000) {
        QTest::qWait(20);
        title = window.findChild<QWidget*>(QStringLiteral("mural-title"));
        if (title && title->isVisible() && recorder.frames.size() >= 2) break;
    }
    ASSERT_NE(title, nullptr) << "the ready screen never showed";
    QTest::qWait(200);
    ASSERT_FALSE(recorder.frames.empty());

    const QColor expected =
        brisquel::ThemeBuilder::paletteFor(brisquel::BqBrightness::dark, brisquel::BqThemeVariant::midnight)
            .background.toQColor();
    const QImage& first = recorder.frames.front();
    ASSERT_FALSE(first.isNull());
    // Away from the title strip and the window controls: the middle and a lower corner.
    for (const QPoint at :
         {QPoint(first.width() / 2, first.height() * 3 / 4), QPoint(20, first.height() - 20)}) {
        EXPECT_EQ(first.pixelColor(at).name(), expected.name()) << at.x() << "," << at.y();
    }
    const QString pictures = QStringLiteral(PEBBLA_TEST_PICTURES);
    QDir().mkpath(pictures);
    first.save(pictures + QStringLiteral("/startup-first-frame.png"));
    recorder.frames.back().save(pictures + QStringLiteral("/startup-ready.png"));

    // The board's own title is painted from the kit's scope; its empty state is a label that carries the
    // font.
    const QLabel* empty = window.findChild<QLabel*>(QStringLiteral("empty-state-title"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->font().family(), QStringLiteral("Manrope"));
    // The chosen family is registered at start and read from its files beside the program; a family that
    // is neither chosen nor the kit's default (which views styled before they join the window use) is not.
    const QStringList families = QFontDatabase::families();
    EXPECT_TRUE(families.contains(QStringLiteral("Manrope")));
    EXPECT_FALSE(families.contains(QStringLiteral("IBM Plex Sans")));
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    EXPECT_TRUE(mapped.contains("/share/pebbla/fonts/Manrope-Regular.ttf"));
    EXPECT_FALSE(mapped.contains("/share/pebbla/fonts/IBMPlexSans-"));
    EXPECT_EQ(window.minimumSize(), QSize(900, 600));
    EXPECT_EQ(window.size(), QSize(1280, 820));  // nothing saved: the default size, centred

    // The App tears its services down as the event loop stops, before the window goes.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

const char* const kDarkDesktopChild = "PEBBLA_STARTUP_DARK_DESKTOP_CHILD";

// The child half of the dark desktop case: the App starts once per process, so that case has its own.
TEST(StartupWindowChild, SystemThemeOnADarkDesktop) {
    if (!qEnvironmentVariableIsSet(kDarkDesktopChild)) GTEST_SKIP() << "runs only as the child";
    {
        platform::IniPreferenceStore preferences;
        preferences.write(QStringLiteral("theme_mode"), QStringLiteral("system"));
    }
    embedding::MessengerPair channels;
    // The host's desktop is dark and asks for nothing else.
    embedding::MethodChannel appearance(channels.host, QStringLiteral("pebbla/appearance"));
    appearance.setCallHandler([](embedding::MethodCall call) -> QCoro::Task<embedding::MethodResult> {
        if (call.method == "brightness")
            co_return embedding::MethodResult::success(embedding::EncodableValue("dark"));
        if (call.method == "accessibility")
            co_return embedding::MethodResult::success(embedding::EncodableMap{});
        co_return embedding::MethodResult::notImplemented();
    });
    QWidget window;
    FrameRecorder recorder(&window);
    embedding::HostContext context{&window, &channels.app};
    ASSERT_EQ(pebblaAppMain(&context), 0);

    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 15000 && recorder.frames.empty()) QTest::qWait(20);
    ASSERT_FALSE(recorder.frames.empty()) << "the window never painted";

    const QColor dark =
        brisquel::ThemeBuilder::paletteFor(brisquel::BqBrightness::dark, brisquel::BqThemeVariant::standard)
            .background.toQColor();
    const QImage& first = recorder.frames.front();
    EXPECT_EQ(first.pixelColor(first.width() / 2, first.height() * 3 / 4).name(), dark.name());
    EXPECT_EQ(window.palette().color(QPalette::Window).name(), dark.name());
    first.save(QStringLiteral(PEBBLA_TEST_PICTURES) + QStringLiteral("/startup-first-frame-system-dark.png"));

    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// Theme mode "system" on a dark desktop: the first frame is already dark, never a light flash.
TEST(StartupWindowTest, WithThemeSystemOnADarkDesktopTheFirstFrameIsDark) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromUtf8(kDarkDesktopChild), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=StartupWindowChild.SystemThemeOnADarkDesktop")});
    ASSERT_TRUE(child.waitForFinished(120'000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

}  // namespace
