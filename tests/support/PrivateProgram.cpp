/*
 * Copies a program, together with its Hardware.dsc when one lies beside it, into a new temporary
 * folder. The copy's path is cached per program, so later calls return it without copying again.
 */
#include "PrivateProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

QString privateCopy(const QString& program) {
    static QHash<QString, QString> copies;
    static std::vector<std::unique_ptr<QTemporaryDir>> folders;
    if (const auto it = copies.constFind(program); it != copies.constEnd()) return *it;
    auto folder = std::make_unique<QTemporaryDir>();
    const QFileInfo original(program);
    const QString copy = folder->filePath(original.fileName());
    bool ok = folder->isValid() && QFile::copy(program, copy);
    const QString data = original.dir().filePath(QStringLiteral("Hardware.dsc"));
    if (ok && QFile::exists(data))
        ok = QFile::copy(data, folder->filePath(QStringLiteral("Hardware.dsc")));
    // On failure the folder and any partial copy are deleted as the unique_ptr goes out of scope.
    // Nothing is cached, so a later call tries again.
    if (!ok) return {};
    // Folders stay in a static vector until the process exits, so the copies remain on disk.
    folders.push_back(std::move(folder));
    copies.insert(program, copy);
    return copy;
}

}  // namespace testsupport
