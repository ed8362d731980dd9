/*
 * Turns a message's segment tables into a QString. The typed helpers take a message index and
 * positional values, while CatalogueInfo::render takes a key and named values and puts the values
 * in the same positional order. Wherever pieces have to be joined, both ways meet in joinForm,
 * which walks the segments of one form; for a count message chooseForm first decides which form
 * that is. The tables are only read here, and a constant text points straight into them, so they
 * must outlive it.
 */
#include "l10n/catalogue_support.h"

#include "l10n/app_locale.h"

#include <stdexcept>
#include <vector>

namespace pebbla::l10n {

namespace detail {

namespace {

QStringView literal(const LocaleTable& table, const Segment& segment) {
    return QStringView(table.text + segment.offset, segment.size);
}

const Form& otherForm(const Message& message) {
    return message.forms[static_cast<int>(PluralCategory::other)];
}

}  // namespace

QString joinForm(const LocaleTable& table, const Form& form, const MessageArg* args, std::size_t argCount) {
    // Pieces are appended one by one; nothing re-scans a value once it is in, so a value that looks like
    // a placeholder ("%1", "{name}") stays exactly as given.
    QString out;
    const Segment* segments = table.segments + form.first;
    for (int i = 0; i < form.count; ++i) {
        const Segment& segment = segments[i];
        if (segment.arg < 0) {
            out.append(literal(table, segment));
            continue;
        }
        // A build with asserts stops here. Without them the piece is dropped and the rest of the
        // message is still joined, so no read goes past the end of the values.
        Q_ASSERT(std::size_t(segment.arg) < argCount);
        if (std::size_t(segment.arg) >= argCount) continue;
        const MessageArg& arg = args[segment.arg];
        if (const auto* text = std::get_if<QStringView>(&arg))
            out.append(*text);
        else
            out.append(QString::number(std::get<std::int64_t>(arg)));
    }
    return out;
}

const Form& chooseForm(const Message& message, std::int64_t count, QStringView localeName) {
    // One bit for each plural category, set where this message has segments for it. The reference
    // returned points into the message table, not at a copy.
    PluralFormSet given;
    for (int c = 0; c < pluralCategoryCount; ++c)
        if (message.forms[c].count > 0) given.set(std::size_t(c));
    // A given form always has at least one segment, and `other` is always given: the generator
    // refuses a count message without it.
    return message.forms[static_cast<int>(selectPluralForm(count, localeName, given))];
}

QString constantText(const LocaleTable& table, int message) {
    const Form& form = otherForm(table.messages[message]);
    // An empty message gives a null QString, and the segment table is not touched for it.
    if (form.count == 0) return QString();
    const Segment& segment = table.segments[form.first];
    // fromRawData wraps the table's characters without copying them; changing the QString later
    // makes it detach first. Only the first segment is read, so a constant message has to be one
    // single literal.
    return QString::fromRawData(reinterpret_cast<const QChar*>(table.text + segment.offset), segment.size);
}

QString joinText(const LocaleTable& table, int message, std::initializer_list<MessageArg> args) {
    return joinForm(table, otherForm(table.messages[message]), args.begin(), args.size());
}

QString joinCount(const LocaleTable& table, int message, std::int64_t count, QStringView localeName,
                  std::initializer_list<MessageArg> args) {
    return joinForm(table, chooseForm(table.messages[message], count, localeName), args.begin(), args.size());
}

}  // namespace detail

// A linear scan over the keys: the first match wins, and -1 means the key is not in this
// catalogue.
int CatalogueInfo::indexOf(QStringView key) const {
    for (int i = 0; i < messageCount; ++i)
        if (key == QLatin1StringView(messages[i].key)) return i;
    return -1;
}

QString CatalogueInfo::render(CatalogueLocale locale, QStringView key, const QVariantMap& args) const {
    const int index = indexOf(key);
    if (index < 0) throw std::invalid_argument("unknown message key");
    const MessageInfo& info = messages[index];
    const detail::LocaleTable& table = tables[static_cast<int>(locale)];

    // The texts stay alive in `texts` while the views into them are joined.
    std::vector<QString> texts(std::size_t(info.placeholderCount));
    std::vector<MessageArg> values;
    values.reserve(std::size_t(info.placeholderCount));
    // Values are added in the order of the declared placeholders, because Segment::arg and
    // countPlaceholder are indexes into that order. Extra entries in args are ignored.
    for (int p = 0; p < info.placeholderCount; ++p) {
        const PlaceholderInfo& placeholder = info.placeholders[p];
        const auto found = args.constFind(QString::fromLatin1(placeholder.name));
        if (found == args.cend()) throw std::invalid_argument("missing placeholder value");
        if (placeholder.type == PlaceholderType::text) {
            if (found->typeId() != QMetaType::QString)
                throw std::invalid_argument("placeholder needs a text");
            // texts has its full size from the start, so storing a later value never moves a
            // QString that an earlier view refers to.
            texts[std::size_t(p)] = found->toString();
            values.emplace_back(QStringView(texts[std::size_t(p)]));
        } else {
            bool ok = false;
            const qlonglong number = found->toLongLong(&ok);
            // toLongLong also succeeds on a QString such as "12", so the type is checked as well
            // to keep texts out of number placeholders.
            if (!ok || found->typeId() == QMetaType::QString)
                throw std::invalid_argument("placeholder needs a number");
            values.emplace_back(std::int64_t(number));
        }
    }

    if (info.form == MessageForm::text) {
        if (info.placeholderCount == 0) return detail::constantText(table, index);
        return detail::joinForm(table, table.messages[index].forms[static_cast<int>(PluralCategory::other)],
                                values.data(), values.size());
    }
    // The count must be an integer placeholder: std::get throws std::bad_variant_access if the
    // value there is a text.
    const std::int64_t count = std::get<std::int64_t>(values[std::size_t(info.countPlaceholder)]);
    const detail::Form& form = detail::chooseForm(table.messages[index], count, catalogueLocaleText(locale));
    return detail::joinForm(table, form, values.data(), values.size());
}

}  // namespace pebbla::l10n
