#include "app/app_entry.h"
#include "host/host_application.h"
#include "host/instance_notice.h"
#include "host/single_instance.h"
#include "pebbla_build_switches.h"
#include "platform/embedding/messenger.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log_areas.h"
#include "platform/runtime/memory.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QWidget>

#include <fontconfig/fontconfig.h>

#include <thread>

namespace {

// The system's font configuration (dozens of files) is read the first time any text is measured, which
// would be in the middle of building the first frame. Read on a thread of its own from the start, it is
// ready by then; the toolkit's own call finds it loaded (fontconfig's set-up is safe from two threads).
void readFontConfigurationAhead() {
    std::thread([] {
        pebbla::runtime::runGuarded(pebbla::runtime::area::app, u"falha ao ler a configuração das fontes",
                                    [] { FcInit(); });
    }).detach();
}

// A developer build keeps its notes, preferences and caches apart from a person's own board: below
// PEBBLA_DEV_HOME when a run names one (tests give each run a fresh folder), else below "Pebbla Dev" in
// the user's data folder. Set before anything reads the standard folders.
void useDeveloperFolders() {
    QString root = qEnvironmentVariable("PEBBLA_DEV_HOME");
    if (root.isEmpty()) {
        QString data = qEnvironmentVariable("XDG_DATA_HOME");
        if (data.isEmpty()) data = QDir::homePath() + QStringLiteral("/.local/share");
        root = data + QStringLiteral("/Pebbla Dev");
    }
    root = QDir(root).absolutePath();
    for (const char* sub : {"data", "config", "cache"})
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/cache")));
}

}  // namespace

int main(int argc, char** argv) {
    pebbla::runtime::keepFreedMemoryReturnable();
    readFontConfigurationAhead();
    if constexpr (pebbla::build::developerBuild) useDeveloperFolders();
    QApplication application(argc, argv);
    QApplication::setApplicationName(pebbla::build::developerBuild ? QStringLiteral("Pebbla Dev")
                                                                   : QStringLiteral("Pebbla"));
    QApplication::setApplicationVersion(QStringLiteral(PEBBLA_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("pebbla"));
    // The App's guards decide when the program ends, not the last window.
    QApplication::setQuitOnLastWindowClosed(false);

    // One Pebbla per user and data folder (the notes database lives in it).
    const QString dataFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Pebbla");
    pebbla::host::SingleInstance instance(dataFolder);
    switch (instance.claim()) {
        case pebbla::host::SingleInstance::Role::primary:
            break;
        case pebbla::host::SingleInstance::Role::secondary:
            return 0;
        case pebbla::host::SingleInstance::Role::unanswered:
            return pebbla::host::showNotAnsweringNotice(application,
                                                        pebbla::host::HostApplication::backgroundOnly());
    }

    pebbla::embedding::MessengerPair channels;
    QWidget window;
    window.setWindowTitle(QStringLiteral("Pebbla"));
    pebbla::host::HostApplication host(window, channels.host,
                                       pebbla::host::HostApplication::backgroundOnly());
    QObject::connect(&instance, &pebbla::host::SingleInstance::reopenRequested, &host,
                     &pebbla::host::HostApplication::reopen);

    pebbla::embedding::HostContext context{&window, &channels.app};
    if (const int code = pebblaAppMain(&context); code != 0) return code;
    return application.exec();
}
