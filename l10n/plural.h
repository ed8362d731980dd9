#pragma once

#include "l10n/locales.h"

#include <QStringView>

#include <bitset>
#include <cstdint>

namespace pebbla::l10n {

// The rule a count message uses for a catalogue's locale name: "pt_BR" and "pt" share the
// Portuguese rule, and a name without a rule of its own (Esperanto, or any name outside the fifteen)
// gets the default rule, under which every count is `other`.
PluralRule pluralRuleForLocaleName(QStringView localeName);

PluralCategory pluralCategory(std::int64_t count, QStringView localeName);

// The forms a message gives, one bit per PluralCategory.
using PluralFormSet = std::bitset<pluralCategoryCount>;

// Picks the form a count message shows. Exact counts 0, 1 and 2 take a zero, one or two form when
// the message gives one, whatever the language's rule says; otherwise the rule's category decides,
// and a missing form falls back (two to few, then everything to other). `forms` must hold `other`.
PluralCategory selectPluralForm(std::int64_t count, QStringView localeName, PluralFormSet forms);

}  // namespace pebbla::l10n
