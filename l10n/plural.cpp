/*
 * Chooses the plural form of a count message from a locale name, the count and the forms the
 * message offers. The name leads to a rule, the rule and count to a category, and selectPluralForm
 * then fits that category to the forms present.
 */
#include "l10n/plural.h"

#include <QString>

namespace pebbla::l10n {

PluralRule pluralRuleForLocaleName(QStringView localeName) {
    for (int i = 0; i < catalogueLocaleCount; ++i) {
        const std::string_view name = catalogueLocaleNames[i];
        // The match is exact, case and underscore included: "pt_BR" is found, while "pt-BR" ends
        // up with otherOnly.
        if (localeName == QLatin1StringView(name.data(), qsizetype(name.size())))
            return pluralRuleOf(static_cast<CatalogueLocale>(i));
    }
    return PluralRule::otherOnly;
}

PluralCategory pluralCategory(std::int64_t count, QStringView localeName) {
    return pluralCategoryOf(count, pluralRuleForLocaleName(localeName));
}

PluralCategory selectPluralForm(std::int64_t count, QStringView localeName, PluralFormSet forms) {
    auto has = [&](PluralCategory c) { return forms.test(static_cast<std::size_t>(c)); };
    // These tests use the signed count, the rule below its absolute value. So -1 in "en" passes
    // them by and still gets `one` from the rule.
    if (count == 0 && has(PluralCategory::zero)) return PluralCategory::zero;
    if (count == 1 && has(PluralCategory::one)) return PluralCategory::one;
    if (count == 2 && has(PluralCategory::two)) return PluralCategory::two;

    // For 22 in "ru" the last digit is 2 and the last two are not 12 to 14, so the category is
    // few; without a few form the message shows other.
    switch (pluralCategory(count, localeName)) {
        case PluralCategory::zero:
            return has(PluralCategory::zero) ? PluralCategory::zero : PluralCategory::other;
        case PluralCategory::one:
            return has(PluralCategory::one) ? PluralCategory::one : PluralCategory::other;
        case PluralCategory::two:
            if (has(PluralCategory::two)) return PluralCategory::two;
            return has(PluralCategory::few) ? PluralCategory::few : PluralCategory::other;
        case PluralCategory::few:
            return has(PluralCategory::few) ? PluralCategory::few : PluralCategory::other;
        case PluralCategory::many:
            return has(PluralCategory::many) ? PluralCategory::many : PluralCategory::other;
        case PluralCategory::other:
            break;
    }
    return PluralCategory::other;
}

}  // namespace pebbla::l10n
