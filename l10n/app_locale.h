#pragma once

#include "l10n/locales.h"
#include "platform/runtime/named_error.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <optional>

namespace pebbla::l10n {

// A locale as the catalogues see it: a language code and an optional region code. Deprecated codes
// are replaced by their current ones on construction (iw -> he, BU -> MM ...), the way the platform
// reports them; none of those is one of the fifteen languages.
class AppLocale {
  public:
    AppLocale() = default;
    explicit AppLocale(QString languageCode, QString regionCode = {});

    static AppLocale fromQLocale(const QLocale& locale);

    const QString& languageCode() const { return language_; }
    const QString& regionCode() const { return region_; }

    // "de", "pt_BR": language, then "_" and the region when there is one.
    QString toString() const;

    bool isEmpty() const { return language_.isEmpty(); }
    friend bool operator==(const AppLocale&, const AppLocale&) = default;

  private:
    QString language_;
    QString region_;
};

// The fifteen locales the app declares, in this order: de, en, eo, es, fi, fr, it, ja, nl, pl, pt,
// pt_BR, ru, tr, uk.
const QList<AppLocale>& supportedAppLocales();

// True when the language code is one of the fourteen the catalogues have; the region is not looked
// at, so every region of Portuguese is supported.
bool supportsLocale(const AppLocale& locale);

// The catalogue implementation a locale picks: pt with region BR is Brazilian Portuguese, otherwise
// the language code alone decides; none for a language outside the fifteen.
std::optional<CatalogueLocale> catalogueLocaleFor(const AppLocale& locale);

QString catalogueLocaleText(CatalogueLocale locale);

// A catalogue was asked for a language it does not have. The app itself never asks for one, since it
// only requests supported locales; this guards a lookup for a locale that supportsLocale refused.
class UnsupportedLocaleError : public runtime::NamedError {
  public:
    UnsupportedLocaleError(QString className, AppLocale locale);

    QString typeName() const override { return QStringLiteral("UnsupportedLocaleError"); }
    QString detail() const override { return message_; }

    const QString& message() const { return message_; }
    const AppLocale& locale() const { return locale_; }

  private:
    AppLocale locale_;
    QString message_;
};

// catalogueLocaleFor, raising UnsupportedLocaleError in the name of `className` when there is none.
CatalogueLocale resolveCatalogueLocale(const AppLocale& locale, const QString& className);

// The locale the app root last built its windows with, for code that runs outside any window (the
// pages shown in the browser after a sign-in). Empty until the root has built once.
std::optional<AppLocale> currentAppLocale();
void setCurrentAppLocale(const AppLocale& locale);

}  // namespace pebbla::l10n
