#pragma once

// What every generated catalogue class is built on: the layout of its per-locale message tables, the
// joining of placeholder values, and the reflection that tests and the developer hooks use to read a
// message by key. Catalogue code itself is generated; nothing here is catalogue specific.

#include "l10n/locales.h"
#include "l10n/plural.h"

#include <QString>
#include <QStringView>
#include <QVariant>

#include <cstdint>
#include <initializer_list>
#include <variant>

namespace pebbla::l10n {

// One placeholder value: a text, joined unchanged, or an integer, joined as plain decimal digits.
using MessageArg = std::variant<QStringView, std::int64_t>;

namespace detail {

// A piece of a form: literal text (`size` UTF-16 units at `offset` in its locale's text), or the value of
// the placeholder at `arg` (literal when arg < 0). Offsets rather than pointers: the tables need no
// relocation when the library loads, so only the pages of the languages in use are ever read.
struct Segment {
    int offset;
    int size;
    int arg;
};

// A form is a run of segments in its locale's segment table; count 0 marks a form not given.
struct Form {
    int first;
    int count;
};

// A message in one locale. A text message uses only its `other` form; a count message has `other` and
// whichever of the others its language gives.
struct Message {
    Form forms[pluralCategoryCount];
};

struct LocaleTable {
    const char16_t* text;  // every literal of the locale, one after the other
    const Segment* segments;
    const Message* messages;
};

// Reading a constant message: the stored text itself, shared, never copied.
QString constantText(const LocaleTable& table, int message);
// The form a count picks among those the message gives in this table.
const Form& chooseForm(const Message& message, std::int64_t count, QStringView localeName);
QString joinForm(const LocaleTable& table, const Form& form, const MessageArg* args, std::size_t argCount);
QString joinText(const LocaleTable& table, int message, std::initializer_list<MessageArg> args);
QString joinCount(const LocaleTable& table, int message, std::int64_t count, QStringView localeName,
                  std::initializer_list<MessageArg> args);

}  // namespace detail

enum class PlaceholderType : std::uint8_t { text, integer };
enum class MessageForm : std::uint8_t { text, plural };

struct PlaceholderInfo {
    const char* name;
    PlaceholderType type;
};

struct MessageInfo {
    const char* key;
    MessageForm form;
    const PlaceholderInfo* placeholders;
    int placeholderCount;
    int countPlaceholder;  // index of the count among the placeholders; -1 for a text message
};

// A catalogue seen from outside its typed members.
struct CatalogueInfo {
    const char* className;
    bool keepsLocaleName;
    const MessageInfo* messages;
    int messageCount;
    const detail::LocaleTable* tables;  // catalogueLocaleCount tables, in CatalogueLocale order

    int indexOf(QStringView key) const;

    // The message `key` in `locale` with placeholder values by name (texts as strings, integers as
    // numbers). Throws std::invalid_argument for an unknown key or a missing or mistyped value.
    QString render(CatalogueLocale locale, QStringView key, const QVariantMap& args = {}) const;
};

}  // namespace pebbla::l10n
