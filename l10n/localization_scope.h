#pragma once

#include "l10n/app_locale.h"
#include "platform/runtime/named_error.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace pebbla::l10n {

enum class CatalogueId : std::uint8_t { app, core, sync, varnholt, brisquel };

// A set of catalogues, one bit per CatalogueId.
class CatalogueSet {
  public:
    constexpr CatalogueSet() = default;
    constexpr CatalogueSet(std::initializer_list<CatalogueId> ids) {
        for (CatalogueId id : ids) bits_ |= bit(id);
    }
    static constexpr CatalogueSet all() {
        return {CatalogueId::app, CatalogueId::core, CatalogueId::sync, CatalogueId::varnholt,
                CatalogueId::brisquel};
    }
    constexpr bool contains(CatalogueId id) const { return (bits_ & bit(id)) != 0; }
    friend constexpr bool operator==(CatalogueSet, CatalogueSet) = default;

  private:
    static constexpr std::uint8_t bit(CatalogueId id) {
        return std::uint8_t(1u << static_cast<unsigned>(id));
    }
    std::uint8_t bits_ = 0;
};

// The catalogues in force for a window and everything under it. The app root installs one on each
// top-level window; a widget finds it through its parent chain (a dialog's parent chain reaches the
// window that opened it), so `XxxLocalizations::of(widget)` needs no catalogue handed down.
//
// Changing the locale sends QEvent::LanguageChange to the host and every widget below it: a screen
// re-reads its texts in changeEvent, so a new language reaches every open screen at once.
//
// The scope knows its host only as a QObject (widgets are told apart with isWidgetType), so the lookup
// lives in the widget-free part of the catalogues that non-view code links as well.
class LocalizationScope : public QObject {
    Q_OBJECT

  public:
    // Installs the scope on `host`, or updates the one already there. A locale outside the fifteen
    // falls back to the first supported locale ("de"), as the requested locale is always one of them.
    static LocalizationScope* install(QObject* host, const AppLocale& locale,
                                      CatalogueSet catalogues = CatalogueSet::all());

    // The scope on `place` or on its nearest ancestor, or none.
    static LocalizationScope* find(const QObject* place);
    // The nearest such scope that provides `catalogue`, or none.
    static LocalizationScope* findProviding(const QObject* place, CatalogueId catalogue);

    const AppLocale& locale() const { return locale_; }
    CatalogueLocale catalogueLocale() const { return catalogueLocale_; }
    CatalogueSet catalogues() const { return catalogues_; }
    bool provides(CatalogueId catalogue) const { return catalogues_.contains(catalogue); }

    void setLocale(const AppLocale& locale);

    // The requested locale matched against the supported ones: itself when supported, else "de".
    static AppLocale resolveSupportedLocale(const AppLocale& requested);

  signals:
    void localeChanged();

  private:
    LocalizationScope(QObject* host, const AppLocale& locale, CatalogueSet catalogues);
    void notifyLanguageChange();

    QPointer<QObject> host_;
    AppLocale locale_;
    CatalogueLocale catalogueLocale_ = CatalogueLocale::en;
    CatalogueSet catalogues_;
};

// A screen read a catalogue that must be installed where it is shown, and none was: a programming
// error of the view tree, not a state a user can reach.
class MissingCatalogueError : public runtime::NamedError {
  public:
    explicit MissingCatalogueError(QString className) : className_(std::move(className)) {}
    QString typeName() const override { return QStringLiteral("MissingCatalogueError"); }
    QString detail() const override { return className_; }

  private:
    QString className_;
};

}  // namespace pebbla::l10n
