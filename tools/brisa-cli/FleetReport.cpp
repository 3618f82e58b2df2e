/*
 * Turns the plan's rows and their run records into the report's bytes, and decides which existing
 * file a report may replace. reportBytes pairs rows and runs by index, so runs must have at least
 * as many entries as rows. reportKind recognises an earlier report by the CSV header that
 * reportBytes writes, or by the head of a JSON array, so the two must change together.
 */
#include "FleetReport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "ShownText.h"

namespace brisacli::fleet {

namespace {

// With a byte order mark: spreadsheets take the file as UTF-8 only then.
QString csvHeader() {
    return QStringLiteral(
        "\uFEFFname,port,action,result,message,tries,seconds,blocks,"
        "differences,notCompared\r\n");
}

// Only verify and audit rows get a differences key in JSON, and only audit rows get notCompared;
// the CSV always writes both columns.
bool hasDifferences(Action a) { return a == Action::Verify || a == Action::Audit; }

}  // namespace

QByteArray reportBytes(bool json, const QList<PlanRow>& rows, const QList<RowRun>& runs) {
    if (json) {
        QJsonArray all;
        for (int i = 0; i < rows.size(); ++i) {
            const RowRun& r = runs[i];
            // Seconds are rounded to milliseconds to match the CSV's three decimals: 12.34567
            // becomes 12346 / 1000 = 12.346.
            QJsonObject o{{QStringLiteral("name"), rows[i].name},
                          {QStringLiteral("port"), rows[i].portText},
                          {QStringLiteral("action"), actionName(rows[i].action)},
                          {QStringLiteral("result"), progress::resultText(r.result)},
                          {QStringLiteral("message"), r.message},
                          {QStringLiteral("tries"), r.tries},
                          {QStringLiteral("seconds"), std::round(r.seconds * 1000) / 1000},
                          {QStringLiteral("blocks"), r.blocks}};
            if (hasDifferences(rows[i].action)) {
                o.insert(QStringLiteral("differences"), QJsonArray::fromStringList(r.differences));
                if (rows[i].action == Action::Audit)
                    o.insert(QStringLiteral("notCompared"),
                             QJsonArray::fromStringList(r.notCompared));
            }
            all.append(o);
        }
        return QJsonDocument(all).toJson(QJsonDocument::Indented);
    }
    // Free text (name, port, message, joined lists) goes through csvCell; action, result and
    // numbers are written bare, and each line ends in CRLF.
    QString text = csvHeader();
    for (int i = 0; i < rows.size(); ++i) {
        const RowRun& r = runs[i];
        text += QStringList{csvCell(rows[i].name),
                            csvCell(rows[i].portText),
                            actionName(rows[i].action),
                            progress::resultText(r.result),
                            csvCell(r.message),
                            QString::number(r.tries),
                            QString::number(r.seconds, 'f', 3),
                            QString::number(r.blocks),
                            csvCell(r.differences.join(u'\n')),
                            csvCell(r.notCompared.join(u'\n'))}
                    .join(u',') +
                QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

brisa::files::Kind reportKind() {
    return brisa::files::Kind{
        false, [](const QString& path, qint64 size) -> std::optional<QString> {
            // An empty file can always be replaced.
            if (size == 0) return std::nullopt;
            QFile f(path);
            if (f.open(QIODevice::ReadOnly)) {
                // Only the first 4096 bytes are read, enough to recognise a report's head.
                const QByteArray head = f.read(4096);
                if (head.startsWith(csvHeader().toUtf8())) return std::nullopt;
                // An array of rows, each with its name and result: its head shows the first.
                const QByteArray json = head.trimmed();
                // An empty report is accepted in its indented or compact form; otherwise the head
                // must show the first row's name and result keys.
                if (json.startsWith('[') &&
                    (json == "[\n]" || json == "[]" ||
                     (json.contains("\"name\":") && json.contains("\"result\":"))))
                    return std::nullopt;
            }
            // Anything else, including a file that cannot be opened, is refused.
            return QStringLiteral("no es un informe de brisa-cli fleet");
        }};
}

QString reportFailure(const brisa::files::Error& e) {
    return QStringLiteral("No se puede escribir el informe en \"%1\": %2.").arg(e.path, e.reason());
}

}  // namespace brisacli::fleet
