#pragma once

// The fifteen interface locales and the plural categories their whole numbers fall into.
// Plain C++ without Qt: the catalogue generator (a build-time host tool) shares this table with the
// library, so a form that the generator accepts is exactly a form the runtime can select.

#include <array>
#include <cstdint>
#include <string_view>

namespace pebbla::l10n {

// In catalogue order; the numeric value indexes every per-locale table.
enum class CatalogueLocale : std::uint8_t { de, en, eo, es, fi, fr, it, ja, nl, pl, pt_BR, pt, ru, tr, uk };

inline constexpr int catalogueLocaleCount = 15;

inline constexpr std::array<std::string_view, catalogueLocaleCount> catalogueLocaleNames = {
    "de", "en", "eo", "es", "fi", "fr", "it", "ja", "nl", "pl", "pt_BR", "pt", "ru", "tr", "uk"};

constexpr std::string_view catalogueLocaleName(CatalogueLocale locale) {
    return catalogueLocaleNames[static_cast<int>(locale)];
}

// The forms a count message may give, in the order the selection tries exact counts.
enum class PluralCategory : std::uint8_t { zero, one, two, few, many, other };

inline constexpr int pluralCategoryCount = 6;

inline constexpr std::array<std::string_view, pluralCategoryCount> pluralCategoryNames = {
    "zero", "one", "two", "few", "many", "other"};

// Which rule family a locale name uses. Both Portuguese locales share the Portuguese rule; Esperanto
// has no rule of its own and, like Japanese, puts every count in `other`.
enum class PluralRule : std::uint8_t {
    oneOnly,             // de, en, fi, nl, tr
    oneAndMillions,      // es, it
    zeroOneAndMillions,  // fr, pt_BR, pt
    polish,              // pl
    eastSlavic,          // ru, uk
    otherOnly,           // ja, eo
};

constexpr PluralRule pluralRuleOf(CatalogueLocale locale) {
    switch (locale) {
        case CatalogueLocale::de:
        case CatalogueLocale::en:
        case CatalogueLocale::fi:
        case CatalogueLocale::nl:
        case CatalogueLocale::tr:
            return PluralRule::oneOnly;
        case CatalogueLocale::es:
        case CatalogueLocale::it:
            return PluralRule::oneAndMillions;
        case CatalogueLocale::fr:
        case CatalogueLocale::pt_BR:
        case CatalogueLocale::pt:
            return PluralRule::zeroOneAndMillions;
        case CatalogueLocale::pl:
            return PluralRule::polish;
        case CatalogueLocale::ru:
        case CatalogueLocale::uk:
            return PluralRule::eastSlavic;
        case CatalogueLocale::ja:
        case CatalogueLocale::eo:
            return PluralRule::otherOnly;
    }
    return PluralRule::otherOnly;
}

// The category of a whole number. The rules look at the absolute value only; it is taken in unsigned
// arithmetic so that the most negative 64-bit count has one too.
constexpr PluralCategory pluralCategoryOf(std::int64_t count, PluralRule rule) {
    const std::uint64_t n =
        count < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
    const std::uint64_t mod10 = n % 10;
    const std::uint64_t mod100 = n % 100;
    const bool wholeMillions = n != 0 && n % 1000000 == 0;
    switch (rule) {
        case PluralRule::oneOnly:
            return n == 1 ? PluralCategory::one : PluralCategory::other;
        case PluralRule::oneAndMillions:
            if (n == 1) return PluralCategory::one;
            return wholeMillions ? PluralCategory::many : PluralCategory::other;
        case PluralRule::zeroOneAndMillions:
            if (n == 0 || n == 1) return PluralCategory::one;
            return wholeMillions ? PluralCategory::many : PluralCategory::other;
        case PluralRule::polish:
            if (n == 1) return PluralCategory::one;
            if (mod10 >= 2 && mod10 <= 4 && !(mod100 >= 12 && mod100 <= 14)) return PluralCategory::few;
            return PluralCategory::many;
        case PluralRule::eastSlavic:
            if (mod10 == 1 && mod100 != 11) return PluralCategory::one;
            if (mod10 >= 2 && mod10 <= 4 && !(mod100 >= 12 && mod100 <= 14)) return PluralCategory::few;
            return PluralCategory::many;
        case PluralRule::otherOnly:
            return PluralCategory::other;
    }
    return PluralCategory::other;
}

// Whether a whole count can ever select the form of `category` in `locale`. Zero, one and two forms
// are reached by the exact counts 0, 1 and 2 whatever the rule; few and many only where the rule has
// that category (a `two` category would fall back to few, but no locale here has one).
constexpr bool pluralFormReachable(CatalogueLocale locale, PluralCategory category) {
    const PluralRule rule = pluralRuleOf(locale);
    switch (category) {
        case PluralCategory::zero:
        case PluralCategory::one:
        case PluralCategory::two:
        case PluralCategory::other:
            return true;
        case PluralCategory::few:
            return rule == PluralRule::polish || rule == PluralRule::eastSlavic;
        case PluralCategory::many:
            return rule == PluralRule::polish || rule == PluralRule::eastSlavic ||
                   rule == PluralRule::oneAndMillions || rule == PluralRule::zeroOneAndMillions;
    }
    return false;
}

}  // namespace pebbla::l10n
