#pragma once

#include <functional>

class QWidget;

namespace pebbla::l10n {

// The one way a view follows the language: runs `retranslate` now, on every QEvent::LanguageChange that
// reaches `widget` (the scope sends one to every widget of its window when the locale changes) and when
// the widget is re-parented, so a widget built before it was placed (dialog and popover content) reads
// the catalogues of the window it ends up in. `retranslate` runs guarded, for the widget's lifetime.
// Widgets with a changeEvent of their own may re-read their texts there instead.
void retranslateOnChange(QWidget* widget, std::function<void()> retranslate);

}  // namespace pebbla::l10n
