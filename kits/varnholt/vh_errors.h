#pragma once

#include <QString>

#include <exception>

namespace pebbla::varnholt {

// The name of an error's type for a log line: a named kind's own name, else the C++ type's name.
// Never the error's message, which may quote user data.
QString errorTypeName(const std::exception_ptr& error);
QString errorTypeName(const std::exception& error);

// Writes one log line as it stands, through the same sink as every other log line.
void logLine(const QString& line);

}  // namespace pebbla::varnholt
