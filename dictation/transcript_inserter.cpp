/*
 * Rebuilds the field value from the text before the selection, the transcript and the text after
 * it, adding spaces where needed and leaving the input untouched.
 */
#include "dictation/transcript_inserter.h"

#include <QRegularExpression>

#include <algorithm>

namespace pebbla::dictation {

TranscriptFieldValue TranscriptInserter::insert(const TranscriptFieldValue& value, const QString& transcript,
                                                bool isTitle) {
    QString text = transcript.trimmed();
    if (isTitle) {
        static const QRegularExpression lineBreak(QStringLiteral("\\s*(\\r\\n|\\r|\\n)\\s*"));
        text.replace(lineBreak, QStringLiteral(" "));
    }
    // Tested after trimming, so a transcript of blanks alone changes nothing, not even the
    // selection.
    if (text.isEmpty()) return value;

    const int length = static_cast<int>(value.text.size());
    const bool valid = value.selectionStart >= 0 && value.selectionEnd >= 0 &&
                       value.selectionStart <= length && value.selectionEnd <= length;
    // A backward selection is put in order: 7 to 3 replaces 3 to 7. Without a valid one both ends
    // are the length, so nothing is replaced.
    const int from = valid ? std::min(value.selectionStart, value.selectionEnd) : length;
    const int to = valid ? std::max(value.selectionStart, value.selectionEnd) : length;
    const QString before = value.text.left(from);
    const QString after = value.text.mid(to);

    static const QRegularExpression letterOrDigitFirst(QStringLiteral("\\A[\\p{L}\\p{N}]"),
                                                       QRegularExpression::UseUnicodePropertiesOption);
    const bool spaceBefore = !before.isEmpty() && !before.back().isSpace();
    const bool spaceAfter = letterOrDigitFirst.match(after).hasMatch();

    TranscriptFieldValue result;
    result.text = before;
    if (spaceBefore) result.text += QLatin1Char(' ');
    result.text += text;
    // For "Hello world" with the caret at 5 and the transcript "my", the text is now "Hello my"
    // and the caret 8; " world" follows.
    const int caret = static_cast<int>(result.text.size());
    if (spaceAfter) result.text += QLatin1Char(' ');
    result.text += after;
    result.selectionStart = caret;
    result.selectionEnd = caret;
    return result;
}

}  // namespace pebbla::dictation
