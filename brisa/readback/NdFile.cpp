#include "NdFile.h"

namespace brisa::readback {

files::Kind ndFileKind() {
    // Only another node image, or an empty file, is replaced: the size says it, as nothing
    // else of ours is 301 bytes long.
    return files::Kind{
        false, [](const QString&, qint64 size) -> std::optional<QString> {
            if (size == 0 || size == ReadBackSize) return std::nullopt;
            return QStringLiteral("no es una imagen de nodo (.nd, %1 bytes)").arg(ReadBackSize);
        }};
}

SaveResult saveNdFile(const QString& path, const ReadBackBuffer& buffer) {
    const QByteArray bytes(reinterpret_cast<const char*>(buffer.data()), qsizetype(buffer.size()));
    return SaveResult::of(files::writeFile(path, bytes, ndFileKind()));
}

}  // namespace brisa::readback
