#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace pebbla::varnholt {

// The desktop kit's own visible texts. Until the kit's message catalogue is installed they read in
// English; installing a source points every kit text at the catalogue of the place's locale.
enum class VhText {
    close,
    ok,
    cancel,
    cancelling,
    leaveWithoutSavingTitle,
    leaveWithoutSavingMessage,
    leaveWithoutSaving,
    keepEditing,
    collapse,
    expand,
    dropZone,
    clear,
    loading,
    resizePanel,
};

// The English text of a message.
QString englishText(VhText text);

using VhTextSource = std::function<QString(VhText text, const QWidget* place)>;
// Replaces the source (an empty function: English again).
void setVhTextSource(VhTextSource source);
// The text for a place, from the installed source, else English.
QString vhText(VhText text, const QWidget* place = nullptr);

}  // namespace pebbla::varnholt
