/*
 * Looks up the kit's own texts, asking an installed source first and falling back to built-in
 * English. Setting and reading share one process-wide function object, so a new source affects
 * later lookups but not strings already handed out.
 */
#include "kits/varnholt/vh_texts.h"

namespace pebbla::varnholt {

namespace {
// Built on first use, so it is ready even if called while other globals are being initialised.
VhTextSource& source() {
    static VhTextSource s;
    return s;
}
}  // namespace

QString englishText(VhText text) {
    switch (text) {
        case VhText::close: return QStringLiteral("Close");
        case VhText::ok: return QStringLiteral("OK");
        case VhText::cancel: return QStringLiteral("Cancel");
        case VhText::cancelling: return QStringLiteral("Cancelling…");
        case VhText::leaveWithoutSavingTitle: return QStringLiteral("Leave without saving?");
        case VhText::leaveWithoutSavingMessage:
            return QStringLiteral("Your changes haven’t been saved yet. To save them, click Update.");
        case VhText::leaveWithoutSaving: return QStringLiteral("Leave Without Saving");
        case VhText::keepEditing: return QStringLiteral("Keep Editing");
        case VhText::collapse: return QStringLiteral("Collapse");
        case VhText::expand: return QStringLiteral("Expand");
        case VhText::dropZone: return QStringLiteral("Area to drop files");
        case VhText::clear: return QStringLiteral("Clear");
        case VhText::loading: return QStringLiteral("Loading");
        case VhText::resizePanel: return QStringLiteral("Resize panel");
    }
    // Reached for a value outside the enum, which gives a null string.
    return {};
}

void setVhTextSource(VhTextSource s) { source() = std::move(s); }

QString vhText(VhText text, const QWidget* place) {
    if (source()) {
        QString fromCatalogue = source()(text, place);
        // Null means the source has no such text; an empty but non-null string counts as an answer
        // and is returned.
        if (!fromCatalogue.isNull()) return fromCatalogue;
    }
    return englishText(text);
}

}  // namespace pebbla::varnholt
