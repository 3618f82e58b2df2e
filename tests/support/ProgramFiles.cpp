#include "ProgramFiles.h"

#include <QList>

#include "ConfigFields.h"
#include "IniFile.h"
#include "NodeConfig.h"

namespace testsupport {

QByteArray wholeProgramFile(const QByteArray& body, bool laterKeys) {
    const brisa::IniFile file = brisa::IniFile::fromBytes(body);
    brisa::NodeConfig defaults;
    defaults.blockFree = brisa::allBlocksList();
    // The missing keys of each section, as lines in the code page the files are written in.
    QList<QPair<QString, QByteArray>> missing;
    for (const brisa::ConfigField& field : brisa::configFields()) {
        if (!field.saved || (field.laterKey && !laterKeys)) continue;
        if (file.value(field.section, field.key)) continue;
        const QByteArray line =
            brisa::IniFile::encode(field.key + u'=' + field.text(defaults)) + "\r\n";
        auto it = std::find_if(missing.begin(), missing.end(),
                               [&](const auto& s) { return s.first == field.section; });
        if (it == missing.end())
            missing.append({field.section, line});
        else
            it->second += line;
    }
    // Inserted right after the section's first heading, so that the body's bytes stay as they
    // are (a UTF-8 body stays UTF-8); a section the body lacks comes at the end.
    QByteArray out;
    qsizetype at = 0;
    while (at < body.size()) {
        qsizetype end = body.indexOf('\n', at);
        end = end < 0 ? body.size() : end + 1;
        const QByteArray line = body.mid(at, end - at);
        out += line;
        if (!line.endsWith('\n')) out += "\r\n";
        const QString heading = QString::fromLatin1(line).trimmed();
        for (qsizetype i = 0; i < missing.size(); ++i) {
            if (heading.compare(u'[' + missing[i].first + u']', Qt::CaseInsensitive) != 0) continue;
            out += missing[i].second;
            missing.removeAt(i);
            break;
        }
        at = end;
    }
    for (const auto& [section, lines] : missing) out += "[" + section.toLatin1() + "]\r\n" + lines;
    return out;
}

}  // namespace testsupport
