/*
 * Stores what the view enters into a field and works out where a caret belongs after the text is
 * replaced from outside. Each user-side setter ends in changed(), which calls the listener;
 * replace() skips it and drops the composing range.
 */
#include "board/editor/editor_text.h"

#include "platform/runtime/boundary.h"

#include <algorithm>

namespace pebbla::board {

void EditorText::setValue(QString text, TextSelection selection, TextRange composing) {
    text_ = std::move(text);
    selection_ = selection;
    composing_ = composing;
    changed();
}

void EditorText::setText(QString text) {
    // Taken before the move, which may leave `text` empty.
    const int end = static_cast<int>(text.size());
    setValue(std::move(text), TextSelection::collapsed(end));
}

void EditorText::setSelection(TextSelection selection) {
    selection_ = selection;
    changed();
}

void EditorText::replace(QString text, TextSelection selection) {
    text_ = std::move(text);
    selection_ = selection;
    composing_ = {};
}

void EditorText::changed() {
    // The view calls in from its own event handlers; the controller's reaction must not unwind into them.
    if (listener_) runtime::runGuarded(runtime::area::editor, u"falha ao tratar a edição", listener_);
}

TextSelection remapSelection(const QString& oldText, TextSelection oldSelection, const QString& newText) {
    const int newLength = static_cast<int>(newText.size());
    if (!oldSelection.isValid()) return TextSelection::collapsed(newLength);
    const int oldLength = static_cast<int>(oldText.size());
    const int shorter = std::min(oldLength, newLength);
    int prefix = 0;
    while (prefix < shorter && oldText[prefix] == newText[prefix]) ++prefix;
    // Bounded by what the prefix left over, so that no character counts twice: from "aa" to "aaa"
    // the prefix is 2 and the suffix 0.
    int suffix = 0;
    while (suffix < shorter - prefix && oldText[oldLength - 1 - suffix] == newText[newLength - 1 - suffix])
        ++suffix;
    const int oldEnd = oldLength - suffix;
    const int newEnd = newLength - suffix;
    const auto map = [&](int t) {
        // "abcd" to "aXd" has prefix 1, oldEnd 3 and newEnd 2: offset 1 stays, 2 goes to 2, and 4
        // goes to 3.
        int mapped = t <= prefix ? t : (t < oldEnd ? newEnd : t + (newLength - oldLength));
        mapped = std::clamp(mapped, 0, newLength);
        if (mapped > 0 && mapped < newLength && newText[mapped - 1].isHighSurrogate() &&
            newText[mapped].isLowSurrogate())
            ++mapped;
        return mapped;
    };
    return {map(oldSelection.base), map(oldSelection.extent)};
}

}  // namespace pebbla::board
