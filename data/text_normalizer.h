#pragma once

#include <QString>
#include <QStringList>

namespace pebbla::data {

// The forms of typed text that the store saves and searches. Pure functions; the folding table is built
// once on first use.
namespace TextNormalizer {

// Lower-cased (Unicode's default, locale-independent mapping), combining marks U+0300..U+036F dropped,
// the accented Latin letters of the folding table replaced by their base letters.
QString fold(const QString& text);
// fold, then each whitespace run made one space, then trimmed.
QString searchText(const QString& text);
// searchText of title, a line feed and content.
QString noteSearchText(const QString& title, const QString& content);
// Trimmed, then each whitespace run made one space (the stored form of a tag name).
QString collapseWhitespace(const QString& text);
// fold of collapseWhitespace: two names with the same key are the same name.
QString tagKey(const QString& name);
// The distinct terms of a query, in order of first appearance; empty for a blank query.
QStringList searchTerms(const QString& query);
// Name order of tags: folded, then lower-cased, then exact; each by UTF-16 code unit.
int compareNames(const QString& a, const QString& b);
// What compareNames compares, made once for a name compared many times (a sort).
struct NameKey {
    QString folded;
    QString lower;
    QString name;
};
NameKey nameKey(const QString& name);
int compareNameKeys(const NameKey& a, const NameKey& b);

// Every unpaired surrogate replaced by U+FFFD; well-formed text comes back as it is (shared, not copied).
// The database holds UTF-8, which cannot carry a lone surrogate: text is made well formed before it is
// written or compared with what was stored, so what is read back equals what was saved.
QString wellFormed(const QString& text);
// No unpaired surrogate: the text has a UTF-8 form.
bool isWellFormed(const QString& text);

// Step 1 of fold alone.
QString lowerCase(const QString& text);

// Each run of characters that `inRun` accepts made one space. A plain loop rather than a regular
// expression: the expression engine alone keeps half a megabyte resident.
template <typename InRun>
QString collapseRuns(const QString& text, InRun inRun) {
    QString out;
    out.reserve(text.size());
    bool inside = false;
    for (const QChar c : text) {
        if (inRun(c)) {
            if (!inside) out += u' ';
            inside = true;
        } else {
            out += c;
            inside = false;
        }
    }
    return out;
}

}  // namespace TextNormalizer

}  // namespace pebbla::data
