#pragma once

#include <QString>

namespace pebbla::dictation {

// A text field's value as the insertion sees it; offsets in UTF-16 code units, negative for none.
struct TranscriptFieldValue {
    QString text;
    int selectionStart = -1;
    int selectionEnd = -1;
    int composingStart = -1;
    int composingEnd = -1;
    // The caret's affinity after an insertion: always downstream.
    bool downstream = true;
    friend bool operator==(const TranscriptFieldValue&, const TranscriptFieldValue&) = default;
};

// Puts a transcript into a field: at the selection (replacing it) when it is valid, else at the end;
// with a space before it unless the text before ends in whitespace, and one after it when the text after
// begins with a letter or a digit. In a title every line break becomes one space. The caret ends right
// after the inserted words, with no composing region.
struct TranscriptInserter {
    static TranscriptFieldValue insert(const TranscriptFieldValue& value, const QString& transcript,
                                       bool isTitle);
};

}  // namespace pebbla::dictation
