#pragma once

#include <QString>

#include "ConfigFiles.h"
#include "NodeImage.h"
#include "files/SafeFile.h"

namespace brisa::readback {

// A ".nd" file: it replaces only another one (ReadBackSize bytes) or an empty file.
files::Kind ndFileKind();

// Writes the read-back buffer as a ".nd" file: exactly its 301 bytes, nothing else. The file
// is replaced whole or left as it was.
SaveResult saveNdFile(const QString& path, const ReadBackBuffer& buffer);

}  // namespace brisa::readback
