/*
 * Keeps one scope object as a direct child of a host and finds it again by walking up parent
 * chains. Installing or changing the locale first resolves it to a supported one, then stores it,
 * and only then sends the language change, so a widget that looks up its scope while handling the
 * event already reads the new state.
 */
#include "l10n/localization_scope.h"

#include <QCoreApplication>
#include <QEvent>

namespace pebbla::l10n {

LocalizationScope::LocalizationScope(QObject* host, const AppLocale& locale, CatalogueSet catalogues)
    : QObject(host), host_(host), locale_(resolveSupportedLocale(locale)), catalogues_(catalogues) {
    // The dereference relies on locale_ having been resolved in the initialiser list; an
    // unsupported request would leave the optional empty.
    catalogueLocale_ = *catalogueLocaleFor(locale_);
}

AppLocale LocalizationScope::resolveSupportedLocale(const AppLocale& requested) {
    if (catalogueLocaleFor(requested)) return requested;
    return supportedAppLocales().first();
}

LocalizationScope* LocalizationScope::install(QObject* host, const AppLocale& locale,
                                              CatalogueSet catalogues) {
    Q_ASSERT(host);
    auto* scope = host->findChild<LocalizationScope*>(QString(), Qt::FindDirectChildrenOnly);
    if (!scope) {
        scope = new LocalizationScope(host, locale, catalogues);
        scope->notifyLanguageChange();
        return scope;
    }
    const bool cataloguesChanged = scope->catalogues_ != catalogues;
    scope->catalogues_ = catalogues;
    // One call announces at most one change: new catalogues with the same resolved locale notify
    // here, because setLocale would return early. If the locale differs too, setLocale notifies,
    // with the new catalogues already stored.
    if (cataloguesChanged && scope->locale_ == resolveSupportedLocale(locale))
        scope->notifyLanguageChange();
    else
        scope->setLocale(locale);
    return scope;
}

LocalizationScope* LocalizationScope::find(const QObject* place) {
    for (const QObject* object = place; object; object = object->parent()) {
        if (auto* scope = object->findChild<LocalizationScope*>(QString(), Qt::FindDirectChildrenOnly))
            return scope;
    }
    return nullptr;
}

LocalizationScope* LocalizationScope::findProviding(const QObject* place, CatalogueId catalogue) {
    for (const QObject* object = place; object; object = object->parent()) {
        auto* scope = object->findChild<LocalizationScope*>(QString(), Qt::FindDirectChildrenOnly);
        // A nearer scope without the catalogue does not end the search, unlike in find; the walk
        // goes on to the ancestors.
        if (scope && scope->provides(catalogue)) return scope;
    }
    return nullptr;
}

void LocalizationScope::setLocale(const AppLocale& locale) {
    const AppLocale resolved = resolveSupportedLocale(locale);
    if (resolved == locale_) return;
    locale_ = resolved;
    catalogueLocale_ = *catalogueLocaleFor(locale_);
    notifyLanguageChange();
}

void LocalizationScope::notifyLanguageChange() {
    if (!host_) return;
    // Collect first: a screen may create or delete widgets while it retranslates.
    QList<QPointer<QObject>> targets;
    targets.append(host_);
    for (QObject* child : host_->findChildren<QObject*>())
        if (child->isWidgetType()) targets.append(child);
    // The guarded pointers turn null for widgets deleted by an earlier handler. Widgets created
    // meanwhile are not in the list, but the new locale is already stored when they look it up.
    for (const QPointer<QObject>& widget : targets) {
        if (!widget) continue;
        QEvent event(QEvent::LanguageChange);
        QCoreApplication::sendEvent(widget, &event);
    }
    emit localeChanged();
}

}  // namespace pebbla::l10n
