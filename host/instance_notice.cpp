#include "host/instance_notice.h"

#include "l10n/app_languages.h"
#include "l10n/app_localizations.h"
#include "l10n/varnholt_localizations.h"
#include "platform/runtime/boundary.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>

namespace pebbla::host {

namespace {
constexpr int kNotAnsweringExit = 1;

l10n::AppLocale noticeLocale() {
    // The language the person chose is in the App's preferences file; the host only reads it, and a
    // missing or unreadable value falls back to the system's languages.
    std::optional<QString> stored;
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (!config.isEmpty()) {
        const QSettings preferences(config + QStringLiteral("/Pebbla/preferences.ini"), QSettings::IniFormat);
        const QVariant value = preferences.value(QStringLiteral("app_language"));
        if (value.isValid()) stored = value.toString();
    }
    return l10n::appLanguageLocale(
        l10n::resolveAppLanguage(stored, l10n::systemPreferredLocales(), l10n::systemLocaleName()));
}
}  // namespace

int showNotAnsweringNotice(QApplication& application, bool backgroundOnly) {
    runtime::logFailure(runtime::area::app, u"segunda instância",
                        u"another Pebbla has this data folder and does not answer");
    if (backgroundOnly) return kNotAnsweringExit;
    const l10n::AppLocale locale = noticeLocale();
    auto* notice =
        new QMessageBox(QMessageBox::Warning, QStringLiteral("Pebbla"),
                        l10n::lookupAppLocalizations(locale).pebblaNotAnswering(), QMessageBox::Ok);
    notice->setObjectName(QStringLiteral("instance-not-answering"));
    notice->setTextFormat(Qt::PlainText);
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->button(QMessageBox::Ok)->setText(l10n::lookupVarnholtLocalizations(locale).ok());
    QObject::connect(notice, &QMessageBox::finished, &application, [] {
        runtime::runGuarded(runtime::area::app, u"segunda instância",
                            [] { QCoreApplication::exit(kNotAnsweringExit); });
    });
    // Shown without a nested loop: the notice's answer ends the application's own loop.
    notice->open();
    return application.exec();
}

}  // namespace pebbla::host
