#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace pebbla::shell {

// Where the computer's own name comes from on Linux: the pretty host name that systemd's hostnamed
// serves on the system bus, else PRETTY_HOSTNAME in /etc/machine-info (the file hostnamed itself keeps).
// Either source may be missing (no system bus, no hostnamed, no file); that is not an error, the
// computer simply has no name of its own and the device name falls back to the host name.
struct ComputerNameSources {
    // The pretty host name, none when the service is not there. Throws on anything else.
    std::function<QCoro::Task<std::optional<QString>>()> prettyHostname;
    // The machine-info text, none when the file does not exist. Throws when it exists but cannot be read.
    std::function<std::optional<QByteArray>()> machineInfo;

    static ComputerNameSources system();
};

// The computer's name, or none. Never fails: an error is logged with its type name only and gives none.
QCoro::Task<std::optional<QString>> readComputerName(
    ComputerNameSources sources = ComputerNameSources::system());

// PRETTY_HOSTNAME of an os-release style text (KEY=value lines, values optionally quoted with shell
// escapes); none when absent or blank.
std::optional<QString> prettyHostnameOfMachineInfo(const QByteArray& text);

// The name read at start-up, for the device descriptor; none until start-up stored one.
const std::optional<QString>& computerName();
void setComputerName(std::optional<QString> name);

}  // namespace pebbla::shell
