/*
 * Turns typed text into the forms used for searching, for tag identity and for name order, and
 * repairs text that UTF-8 cannot carry. The search and tag forms rest on fold, which lower-cases
 * first because its accent table holds lower-case letters alone. Space handling is a separate step
 * that runs after fold in searchText but before it in tagKey. Calls share nothing but that table,
 * which is not changed once built.
 */
#include "data/text_normalizer.h"

#include <unicode/ustring.h>

#include <array>

namespace pebbla::data::TextNormalizer {

namespace {

// Every folded letter lies below U+0180, so the table is a plain array indexed by code unit.
constexpr char16_t kTableEnd = 0x0180;

struct FoldTable {
    std::array<const char16_t*, kTableEnd> replacement{};
};

// A function-local static is initialised once even when several threads get here first. Units
// without a row stay null, which fold reads as "leave as it is".
const FoldTable& foldTable() {
    static const FoldTable table = [] {
        FoldTable built;
        // A base is a string and not one unit because æ, œ and ß become two letters.
        struct Row {
            const char16_t* base;
            const char16_t* letters;
        };
        static constexpr Row rows[] = {
            {u"a", u"àáâãäåāăą"}, {u"c", u"çćĉċč"}, {u"d", u"ďđ"},        {u"e", u"èéêëēĕėęě"},
            {u"g", u"ĝğġģ"},      {u"h", u"ĥħ"},    {u"i", u"ìíîïĩīĭįı"}, {u"j", u"ĵ"},
            {u"k", u"ķ"},         {u"l", u"ĺļľŀł"}, {u"n", u"ñńņňŉ"},     {u"o", u"òóôõöøōŏő"},
            {u"r", u"ŕŗř"},       {u"s", u"śŝşš"},  {u"t", u"ţťŧ"},       {u"u", u"ùúûüũūŭůűų"},
            {u"w", u"ŵ"},         {u"y", u"ýÿŷ"},   {u"z", u"źżž"},       {u"ae", u"æ"},
            {u"oe", u"œ"},        {u"ss", u"ß"},
        };
        for (const auto& row : rows) {
            for (const char16_t* letter = row.letters; *letter; ++letter)
                built.replacement[*letter] = row.base;
        }
        return built;
    }();
    return table;
}

// ECMAScript's \s: the Unicode space separators, the line terminators, the C0 spaces and U+FEFF.
bool isRegexSpace(char16_t c) {
    switch (c) {
        case 0x0009:
        case 0x000A:
        case 0x000B:
        case 0x000C:
        case 0x000D:
        case 0x0020:
        case 0x00A0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
        case 0xFEFF:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

// Trimming takes Unicode whitespace, which also counts U+0085 (next line).
bool isTrimSpace(char16_t c) {
    return isRegexSpace(c) || c == 0x0085;
}

QString trimmed(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimSpace(text[begin].unicode())) ++begin;
    while (end > begin && isTrimSpace(text[end - 1].unicode())) --end;
    if (begin == 0 && end == text.size()) return text;
    return text.mid(begin, end - begin);
}

QString collapseSpaceRuns(const QString& text) {
    return collapseRuns(text, [](QChar c) { return isRegexSpace(c.unicode()); });
}

bool isAscii(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) return false;
    }
    return true;
}

}  // namespace

QString lowerCase(const QString& text) {
    if (text.isEmpty()) return text;
    if (isAscii(text)) return text.toLower();
    // ICU's root-locale mapping is Unicode's default full lower-casing (Final_Sigma included).
    QString out;
    // The first guess is that the length stays the same. When it grows, as for a lone İ, which
    // becomes i plus U+0307, ICU reports an overflow and the length it needs (here 2), and the
    // second call has room. A result that exactly fills the buffer is only a warning, so it does
    // not count as a failure.
    out.resize(text.size());
    UErrorCode status = U_ZERO_ERROR;
    int32_t length =
        u_strToLower(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                     reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(length);
        status = U_ZERO_ERROR;
        length =
            u_strToLower(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                         reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()), "", &status);
    }
    if (U_FAILURE(status)) return text.toLower();
    out.resize(length);
    return out;
}

QString fold(const QString& text) {
    const QString lower = lowerCase(text);
    const FoldTable& table = foldTable();
    QString out;
    out.reserve(lower.size());
    // Walking UTF-16 units is a walk by code points here: the marks and the table's letters all lie in
    // the BMP, and a surrogate unit never matches either, so every astral code point passes unchanged.
    for (const QChar c : lower) {
        const char16_t unit = c.unicode();
        // Drops the mark of a decomposed letter, so e plus U+0301 gives the same "e" as the single
        // letter é.
        if (unit >= 0x0300 && unit <= 0x036F) continue;
        if (unit < kTableEnd && table.replacement[unit]) {
            out += QStringView(table.replacement[unit]);
        } else {
            out += c;
        }
    }
    return out;
}

// fold goes first because dropping a lone mark can bring two spaces together: "a", space, U+0301,
// space, "b" would otherwise keep a double space.
QString searchText(const QString& text) {
    return trimmed(collapseSpaceRuns(fold(text)));
}

QString noteSearchText(const QString& title, const QString& content) {
    QString joined;
    joined.reserve(title.size() + 1 + content.size());
    joined += title;
    // The line feed keeps the last word of the title apart from the first of the content;
    // searchText then makes it a space, so "Pão" and "leite" give "pao leite".
    joined += u'\n';
    joined += content;
    return searchText(joined);
}

QString collapseWhitespace(const QString& text) {
    return collapseSpaceRuns(trimmed(text));
}

QString tagKey(const QString& name) {
    return fold(collapseWhitespace(name));
}

QStringList searchTerms(const QString& query) {
    const QString text = searchText(query);
    QStringList terms;
    if (text.isEmpty()) return terms;
    for (const auto& term : text.split(u' ', Qt::SkipEmptyParts)) {
        // Duplicates are judged after folding: "Café bar CAFE" gives cafe, bar.
        if (!terms.contains(term)) terms << term;
    }
    return terms;
}

namespace {
// A high surrogate is paired by a low one right after it, a low one by a high one right before it;
// at the edge of the text the absent neighbour makes it unpaired.
bool unpairedAt(const QString& text, qsizetype i) {
    const QChar* chars = text.constData();
    if (chars[i].isHighSurrogate()) return i + 1 >= text.size() || !chars[i + 1].isLowSurrogate();
    if (chars[i].isLowSurrogate()) return i == 0 || !chars[i - 1].isHighSurrogate();
    return false;
}

qsizetype firstUnpaired(const QString& text) {
    qsizetype first = 0;
    while (first < text.size() && !unpairedAt(text, first)) ++first;
    return first;
}
}  // namespace

bool isWellFormed(const QString& text) {
    return firstUnpaired(text) == text.size();
}

QString wellFormed(const QString& text) {
    const qsizetype first = firstUnpaired(text);
    if (first == text.size()) return text;
    QString repaired = text;
    for (qsizetype i = first; i < text.size(); ++i) {
        if (unpairedAt(text, i)) repaired[i] = QChar::ReplacementCharacter;
    }
    return repaired;
}

int compareNames(const QString& a, const QString& b) {
    return compareNameKeys(nameKey(a), nameKey(b));
}

NameKey nameKey(const QString& name) {
    return {fold(name), lowerCase(name), name};
}

// Zero only for identical names, so a sort has no ties: "Átomo" and "atomo" share the folded form
// and differ in the lower-cased one, while "Tag" and "tag" differ only in the exact name.
int compareNameKeys(const NameKey& a, const NameKey& b) {
    if (const int byFold = QString::compare(a.folded, b.folded, Qt::CaseSensitive); byFold != 0)
        return byFold;
    if (const int byLower = QString::compare(a.lower, b.lower, Qt::CaseSensitive); byLower != 0)
        return byLower;
    return QString::compare(a.name, b.name, Qt::CaseSensitive);
}

}  // namespace pebbla::data::TextNormalizer
