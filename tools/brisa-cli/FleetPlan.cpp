/*
 * Turns a spreadsheet export into a fleet plan. The bytes are decoded as UTF-8 (after stripping a
 * BOM), with the INI decoder as fallback. The CSV is parsed with a separator guessed from the
 * first line, and each record remembers its source line. Header cells are matched, without regard
 * to case or accents, to English or Spanish column names. readPlan then builds one PlanRow per
 * non-blank record and gathers every fault instead of stopping at the first. The caller's file
 * check runs only on rows that are otherwise correct.
 */
#include "FleetPlan.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include "IniFile.h"

namespace brisacli::fleet {

QString decodeSpreadsheetText(const QByteArray& bytes) {
    QByteArray data = bytes;
    // Strips the UTF-8 byte-order mark that some spreadsheets put at the start of an export.
    if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(data);
    // Text with any invalid UTF-8 sequence is decoded again by the INI decoder instead.
    if (!utf8.hasError()) return text;
    return brisa::IniFile::decode(data);
}

namespace {

// Only the first line is counted, skipping quoted text. A semicolon wins only when strictly more
// frequent: "a;b;c,d" has 2 against 1 and gives ';'. A tie, including none of either, gives ','.
QChar detectSeparator(const QString& text) {
    int commas = 0, semicolons = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && (c == u'\n' || c == u'\r'))
            break;
        else if (!quoted && c == u',')
            ++commas;
        else if (!quoted && c == u';')
            ++semicolons;
    }
    return semicolons > commas ? QChar(u';') : QChar(u',');
}

}  // namespace

// Quoted fields may hold separators, line breaks and doubled quotes. `line` counts the source
// lines, including those inside quotes, so every record keeps the line it starts on.
std::variant<QList<CsvRecord>, QString> readCsv(const QString& text) {
    const QChar sep = detectSeparator(text);
    QList<CsvRecord> records;
    CsvRecord record{1, {}};
    QString field;
    bool quoted = false;       // inside a quoted field
    bool fieldQuoted = false;  // the current field started with a quote
    bool any = false;          // the current record holds something (even an empty field)
    int line = 1;
    int quoteLine = 0;
    const auto endField = [&] {
        record.fields << field;
        field.clear();
        fieldQuoted = false;
    };
    const auto endRecord = [&] {
        if (any) {
            endField();
            records << record;
        }
        // `line` has already been advanced past the break, so the next record starts on the
        // following line.
        record = CsvRecord{line, {}};
        any = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                // A doubled quote inside a quoted field stands for one quote character.
                if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // LF, or a CR not followed by LF, counts a line, so CRLF counts once.
                if (c == u'\n')
                    ++line;
                else if (c == u'\r' && !(i + 1 < text.size() && text.at(i + 1) == u'\n'))
                    ++line;
                field += c;
            }
            continue;
        }
        // A quote opens a field only at its very start. After the closing quote, `fieldQuoted`
        // stays set, so "ab"c reads as abc.
        if (c == u'"' && field.isEmpty() && !fieldQuoted) {
            quoted = fieldQuoted = any = true;
            quoteLine = line;
        } else if (c == sep) {
            any = true;
            endField();
        } else if (c == u'\r' || c == u'\n') {
            // CRLF is taken as one break.
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
            ++line;
            // A line with nothing on it yields no record, but a line holding only a separator
            // yields a record of empty fields.
            endRecord();
        } else {
            any = true;
            field += c;
        }
    }
    // The error points to the line where the open quote began, not to the end of the text.
    if (quoted)
        return QStringLiteral("Línea %1: unas comillas abiertas no se cierran.").arg(quoteLine);
    // Keeps a last record that has no final line break.
    endRecord();
    return records;
}

QString actionName(Action a) {
    switch (a) {
        case Action::Program:
            return QStringLiteral("program");
        case Action::Verify:
            return QStringLiteral("verify");
        case Action::Audit:
            return QStringLiteral("audit");
        case Action::Query:
            return QStringLiteral("query");
    }
    return {};
}

namespace {

// Indexes into readPlan's `at` table; ColumnCount is its size.
enum Column { Name, Port, File, Node, Sw, ActionColumn, ColumnCount };

// Header text without case, accents or surrounding blanks: "Acción" is "accion".
QString plain(const QString& text) {
    QString out;
    // NFD decomposition splits accented letters into base letter plus mark, and the marks are
    // dropped.
    for (const QChar c : text.trimmed().normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing) out += c.toLower();
    return out;
}

std::optional<Column> columnOf(const QString& header) {
    static const QHash<QString, Column> names{
        {QStringLiteral("name"), Name},
        {QStringLiteral("nombre"), Name},
        {QStringLiteral("port"), Port},
        {QStringLiteral("puerto"), Port},
        {QStringLiteral("file"), File},
        {QStringLiteral("archivo"), File},
        {QStringLiteral("node"), Node},
        {QStringLiteral("nodo"), Node},
        {QStringLiteral("sw"), Sw},
        {QStringLiteral("version"), Sw},
        {QStringLiteral("action"), ActionColumn},
        {QStringLiteral("accion"), ActionColumn},
    };
    const auto it = names.constFind(plain(header));
    if (it == names.cend()) return std::nullopt;
    return *it;
}

std::optional<Action> actionOf(const QString& text) {
    static const QHash<QString, Action> names{
        {QStringLiteral("program"), Action::Program},
        {QStringLiteral("programar"), Action::Program},
        {QStringLiteral("verify"), Action::Verify},
        {QStringLiteral("verificar"), Action::Verify},
        {QStringLiteral("audit"), Action::Audit},
        {QStringLiteral("auditar"), Action::Audit},
        {QStringLiteral("query"), Action::Query},
        {QStringLiteral("consultar"), Action::Query},
    };
    const auto it = names.constFind(plain(text));
    if (it == names.cend()) return std::nullopt;
    return *it;
}

// The device a port names, the same whatever link or spelling leads to it.
QString deviceKey(const QString& device) {
    // canonicalFilePath is empty for a path that does not exist, such as a server address, and
    // then the trimmed lowercase text is the key instead.
    const QString canonical = QFileInfo(device).canonicalFilePath();
    return canonical.isEmpty() ? device.trimmed().toLower() : canonical;
}

}  // namespace

// Header faults end the reading early. Row faults pile up, one per row. Faulty rows are still
// appended, so callers must look at `faults` first.
Plan readPlan(const QString& text, const QString& planFolder, const QString& settingsFile,
              const FileCheck& checkFile) {
    Plan plan;
    const auto parsed = readCsv(text);
    if (const auto* why = std::get_if<QString>(&parsed)) {
        plan.faults << *why;
        return plan;
    }
    const QList<CsvRecord>& records = std::get<QList<CsvRecord>>(parsed);
    if (records.isEmpty()) {
        plan.faults << QStringLiteral(
            "El plan está vacío: falta la fila de encabezados "
            "(name, port, file, node, sw, action).");
        return plan;
    }
    // -1 marks a column the header does not have.
    int at[ColumnCount];
    std::fill(std::begin(at), std::end(at), -1);
    const QStringList& headers = records.first().fields;
    for (int i = 0; i < headers.size(); ++i) {
        // Unnamed columns are ignored, so a spreadsheet may carry extra blank-headed columns.
        if (headers[i].trimmed().isEmpty()) continue;
        const auto column = columnOf(headers[i]);
        if (!column)
            plan.faults << QStringLiteral(
                               "Columna desconocida: \"%1\" (se esperan name, port, "
                               "file, node, sw, action o nombre, puerto, archivo, "
                               "nodo, version, accion).")
                               .arg(headers[i]);
        else if (at[*column] >= 0)
            plan.faults << QStringLiteral("La columna \"%1\" está repetida.").arg(headers[i]);
        else
            at[*column] = i;
    }
    // The required names are indexed by the Column value: Name, Port and File are 0, 1 and 2, and
    // ActionColumn (5) maps to index 3.
    const char* const required[] = {"name", "port", "file", "action"};
    for (const Column c : {Name, Port, File, ActionColumn})
        if (at[c] < 0)
            plan.faults << QStringLiteral("Falta la columna \"%1\".")
                               .arg(QLatin1String(required[c == ActionColumn ? 3 : c]));
    // Rows are not read under a broken header, since their cells could not be placed.
    if (!plan.faults.isEmpty()) return plan;

    QHash<QString, int> names;  // name -> line of its first row
    // Starts at 1 to skip the header record. cell() gives an empty string for an absent column or
    // a record too short to reach it.
    for (qsizetype r = 1; r < records.size(); ++r) {
        const CsvRecord& rec = records[r];
        const auto cell = [&](Column c) {
            return at[c] < 0 ? QString() : rec.fields.value(at[c]).trimmed();
        };
        // Blank rows, including rows of empty fields, are skipped without a fault.
        if (std::all_of(rec.fields.begin(), rec.fields.end(),
                        [](const QString& f) { return f.trimmed().isEmpty(); }))
            continue;
        PlanRow row;
        row.line = rec.line;
        row.name = cell(Name);
        QStringList why;
        // A repeated name is a fault that names the line of its first use; only the first use is
        // recorded.
        if (row.name.isEmpty())
            why << QStringLiteral("falta el nombre");
        else if (names.contains(row.name))
            why << QStringLiteral("el nombre ya está en la fila %1").arg(names.value(row.name));
        else
            names.insert(row.name, row.line);

        const auto action = actionOf(cell(ActionColumn));
        if (!action)
            why << QStringLiteral("acción no válida: \"%1\" (program, verify, audit o query)")
                       .arg(cell(ActionColumn));
        else
            row.action = *action;

        row.portText = cell(Port);
        if (row.portText.isEmpty()) {
            why << QStringLiteral("falta el puerto");
        } else {
            // Port refusals are sentences of their own; they lose their period and initial capital
            // to fit inside the row's fault text.
            const auto port = resolvePort(row.portText, settingsFile);
            if (const auto* refused = std::get_if<QString>(&port)) {
                QString reason = *refused;
                if (reason.endsWith(u'.')) reason.chop(1);
                why << reason.left(1).toLower() + reason.mid(1);
            } else {
                row.port = std::get<PortChoice>(port);
                row.portKey = deviceKey(row.port.device);
            }
        }
        // An empty node cell is allowed and leaves the choice to the defaults.
        row.node = cell(Node).toLower();
        if (!row.node.isEmpty() && row.node != QLatin1String("232") &&
            row.node != QLatin1String("eth"))
            why << QStringLiteral("tipo de nodo no válido: \"%1\" (232 o eth)").arg(cell(Node));
        row.sw = cell(Sw);

        const QString file = cell(File);
        // Only query rows go without a file; a row whose action is invalid is still treated as
        // needing one.
        const bool needsFile = !action || *action != Action::Query;
        if (needsFile && file.isEmpty()) why << QStringLiteral("falta el archivo de programa");
        // Relative paths are taken from the plan's folder and normalised: with folder /p,
        // "../a.nod" becomes /a.nod.
        if (!file.isEmpty()) row.file = QDir::cleanPath(QDir(planFolder).absoluteFilePath(file));
        // The check, which loads the file in a core, runs only for rows with no other fault.
        if (why.isEmpty() && needsFile && checkFile)
            if (const auto refused = checkFile(row)) why << *refused;

        if (!why.isEmpty()) {
            plan.faults << QStringLiteral("Fila %1 (%2): %3.")
                               .arg(row.line)
                               .arg(row.name.isEmpty() ? QStringLiteral("sin nombre") : row.name,
                                    why.join(QStringLiteral("; ")));
        }
        plan.rows << row;
    }
    // A header with no node rows is a fault, so an empty plan never runs as a success.
    if (plan.rows.isEmpty() && plan.faults.isEmpty())
        plan.faults << QStringLiteral("El plan no tiene ninguna fila de nodo.");
    return plan;
}

}  // namespace brisacli::fleet
