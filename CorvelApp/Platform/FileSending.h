#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Sending files to a nearby device: the desktop's Bluetooth file sender
// (GNOME's bluetooth-sendto, else Blueman's blueman-sendto) started on its
// own with the files; it asks for the device itself.
namespace FileSending {

// The sender's path in $PATH; none when the desktop has none.
std::optional<QString> bluetoothSender();
// Starts `program` with the files; false when it could not start.
bool send(const QString& program, const QStringList& files);

} // namespace FileSending
