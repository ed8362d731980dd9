#pragma once

#include <QString>
#include <QStringView>

#include <exception>
#include <functional>

namespace pebbla::runtime {

// The one shape of a background-failure log line: area word, ": ", what failed, ": ", the error.
// The error is its kind and a message without user data: named kinds give their text form, any other
// exception only its type name, since a foreign message may quote the input that caused it.
QString formatFailure(QStringView area, QStringView what, QStringView error);
QString describeError(const std::exception& error);
// Only the kind: a named kind's typeName(), else the C++ type's name; never a message.
QString errorKindName(const std::exception& error);
QString errorKindName(const std::exception_ptr& error);
QString describeError(const std::exception_ptr& error);

void logFailure(QStringView area, QStringView what, QStringView error);
// A line whose shape a component fixes itself (e.g. "VhWindow: pedido de sair (Kind)"); same sink, same rule:
// no user data.
void logRawLine(const QString& line);
void logFailure(QStringView area, QStringView what, const std::exception& error);
void logFailure(QStringView area, QStringView what, const std::exception_ptr& error);

// Where log lines go (stderr through Qt's message handler unless replaced). Tests install a sink to
// read what was logged; pass an empty function to restore the default.
using LogSink = std::function<void(const QString& line)>;
void setLogSink(LogSink sink);

}  // namespace pebbla::runtime
