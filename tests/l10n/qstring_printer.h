#pragma once

#include <QString>

#include <ostream>

// Shows a QString in test failures as its UTF-8 text rather than as raw UTF-16 units.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
