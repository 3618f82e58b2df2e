#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "ztklink_export.h"

namespace ztklink {

// A device node's owner, group and mode, as stat() gives them, with their names.
struct DeviceNode {
    uint uid = 0;
    uint gid = 0;
    uint mode = 0;  // st_mode: the type and the permission bits
    QString owner;  // the owner's name (its number when it has none)
    QString group;
};

// Who wants to open it.
struct Opener {
    uint uid = 0;
    QString user;
    QList<uint> sessionGroups;      // the groups the process has now (given at login)
    QStringList sessionGroupNames;  // their names
    // The groups the group files give the user (member, or primary group): a new login
    // gives those the session lacks.
    QStringList fileGroupNames;
};

// Whether `opener` may read and write the device, and if not, why and the fix that fits its
// owner, group and mode. Texts in Spanish; paths in the commands are quoted for the shell.
struct AccessJudgement {
    bool mayOpen = false;
    QString reason;  // "Solo su dueño (root) puede abrir /dev/ttyUSB0 (grupo root, crw-------)."
    QString fix;     // "Ejecute: sudo chgrp dialout /dev/ttyUSB0 && sudo chmod g+rw ..."
};
ZTKLINK_EXPORT AccessJudgement judgeAccess(const QString& device, const DeviceNode& node,
                                           const Opener& opener);

// "crw-rw----", as ls shows a mode.
ZTKLINK_EXPORT QString modeText(uint mode);

// `text` as one word for a POSIX shell: as it is when it holds only harmless characters,
// otherwise in single quotes.
ZTKLINK_EXPORT QString shellQuote(const QString& text);

// What a path is, its links followed: only a character device is a serial port.
enum class NodeKind { Missing, Device, RegularFile, Folder, Other };
ZTKLINK_EXPORT NodeKind nodeKind(const QString& path);
// "/tmp/nodo.txt es un archivo común, no un dispositivo serie" for what is no device.
ZTKLINK_EXPORT QString notADevice(const QString& shown, NodeKind kind);

// This machine's answers: a device path's node (its links followed), and the process running.
ZTKLINK_EXPORT std::optional<DeviceNode> statDevice(const QString& path);
ZTKLINK_EXPORT Opener currentOpener();

}  // namespace ztklink
