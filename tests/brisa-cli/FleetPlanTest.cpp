// The plan of `brisa-cli fleet`: the CSV a spreadsheet exports, and the check of every row.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "FleetPlan.h"
#include "QtPrinters.h"

namespace {

using namespace brisacli::fleet;

TEST(FleetCsv, ReadsWhatSpreadsheetsWrite) {
    using Records = QList<QStringList>;
    const struct {
        const char* name;
        QString text;
        Records records;
        QList<int> lines;
    } cases[] = {
        {"commas", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}, {1, 2}},
        {"semicolons, CR LF, a comma in a value",
         "a;b\r\n1;2,5\r\n",
         {{"a", "b"}, {"1", "2,5"}},
         {1, 2}},
        {"quoted separator and doubled quotes",
         "a,b\n\"x,y\",\"dice \"\"hola\"\"\"\n",
         {{"a", "b"}, {"x,y", "dice \"hola\""}},
         {1, 2}},
        {"a line break inside quotes",
         "a,b\n\"l1\r\nl2\",z\nq,r\n",
         {{"a", "b"}, {"l1\r\nl2", "z"}, {"q", "r"}},
         {1, 2, 4}},
        {"an empty last field", "a,b,\n", {{"a", "b", ""}}, {1}},
        {"blank lines left out", "a\n\n\nb\n", {{"a"}, {"b"}}, {1, 4}},
        {"no line end at the end", "a,b", {{"a", "b"}}, {1}},
        {"lone CR line ends", "a\rb\r", {{"a"}, {"b"}}, {1, 2}},
        {"a separator inside quotes does not choose",
         "\"x;y\",b,c\n1,2,3\n",
         {{"x;y", "b", "c"}, {"1", "2", "3"}},
         {1, 2}},
        {"quoted empty field", "\"\",b\n", {{"", "b"}}, {1}},
    };
    // readCsv returns either the records or an error message, so a case that yields a message
    // stops here with its name.
    for (const auto& c : cases) {
        const auto parsed = readCsv(c.text);
        ASSERT_TRUE(std::holds_alternative<QList<CsvRecord>>(parsed)) << c.name;
        const auto& records = std::get<QList<CsvRecord>>(parsed);
        Records fields;
        QList<int> lines;
        // The records are flattened into fields and start lines so that each list can be compared
        // with the case as a whole.
        for (const CsvRecord& r : records) {
            fields << r.fields;
            lines << r.line;
        }
        EXPECT_EQ(fields, c.records) << c.name;
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

TEST(FleetCsv, AnUnterminatedQuoteNamesItsLine) {
    const auto parsed = readCsv("a,b\nc,d\n\"x,y\n1,2\n");
    ASSERT_TRUE(std::holds_alternative<QString>(parsed));
    EXPECT_EQ(std::get<QString>(parsed),
              QStringLiteral("Línea 3: unas comillas abiertas no se cierran."));
}

// A leading UTF-8 byte order mark is dropped. Bytes that are not valid UTF-8 are read as
// Windows-1252, where 0xF1 is ñ and 0x80 is €. Plain ASCII reads the same either way.
TEST(FleetCsv, TextIsUtf8OrElseWindows1252) {
    EXPECT_EQ(decodeSpreadsheetText("\xEF\xBB\xBFPe\xC3\xB1"
                                    "a"),
              QStringLiteral("Peña"));
    EXPECT_EQ(decodeSpreadsheetText("Pe\xF1"
                                    "a \x80"),
              QStringLiteral("Peña €"));
    EXPECT_EQ(decodeSpreadsheetText("plain"), QStringLiteral("plain"));
}

class FleetPlanCheck : public ::testing::Test {
  protected:
    // "tty" is made as an empty regular file and "link" as a symbolic link to it, so a row can
    // name the same path directly or through the link.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QFile device(dir.filePath("tty"));
        ASSERT_TRUE(device.open(QIODevice::WriteOnly));
        ASSERT_TRUE(QFile::link(dir.filePath("tty"), dir.filePath("link")));
    }
    // readPlan resolves relative files against the temporary folder and calls the lambda for rows
    // that have a file to check. The lambda records the row's name and turns any file ending in
    // malo.nod into the fault "no se envía", which then appears as that row's reason.
    Plan read(const QString& text) {
        return readPlan(text, dir.path(), dir.filePath("none.ini"),
                        [this](const PlanRow& row) -> std::optional<QString> {
                            checked << row.name;
                            if (row.file.endsWith(QLatin1String("malo.nod")))
                                return QStringLiteral("no se envía");
                            return std::nullopt;
                        });
    }
    QTemporaryDir dir;
    // Row names, in the order the file check was called for them.
    QStringList checked;
};

TEST_F(FleetPlanCheck, ReadsEveryColumnInAnyOrderWithEnglishOrSpanishNames) {
    // The same plan is read twice: once with an English header and once with a Spanish one whose
    // names carry accents, other letter case and padding spaces.
    for (const QString& header : {QStringLiteral("action,sw,node,file,port,name"),
                                  QStringLiteral(" Acción ;Versión;NODO;Archivo;Puerto;Nombre")}) {
        QString text =
            header + "\n" + "verify,1.50,eth,sub/a.nod,%1,bomba 1\n" + "query,,,,%2,bomba 2\n";
        // Every comma, data included, becomes ";", so the Spanish variant is a semicolon plan
        // throughout.
        if (header.contains(u';')) text.replace(u',', u';');
        const Plan plan = read(text.arg(dir.filePath("tty"), dir.filePath("link")));
        ASSERT_TRUE(plan.faults.isEmpty()) << plan.faults.join('\n').toStdString();
        ASSERT_EQ(plan.rows.size(), 2);
        const PlanRow& a = plan.rows[0];
        EXPECT_EQ(a.name, QStringLiteral("bomba 1"));
        EXPECT_EQ(a.action, Action::Verify);
        EXPECT_EQ(a.node, QStringLiteral("eth"));
        EXPECT_EQ(a.sw, QStringLiteral("1.50"));
        EXPECT_EQ(a.file, QDir(dir.path()).filePath("sub/a.nod"));
        EXPECT_EQ(a.line, 2);
        EXPECT_EQ(plan.rows[1].action, Action::Query);
        EXPECT_TRUE(plan.rows[1].file.isEmpty());
        // A link to the same device is the same port: those rows never run at once.
        EXPECT_EQ(a.portKey, plan.rows[1].portKey);
        EXPECT_EQ(plan.rows[1].portText, dir.filePath("link"));  // passed on as written
        EXPECT_EQ(checked, QStringList{"bomba 1"});              // a query has no file to check
        checked.clear();
    }
}

// Row numbers count the header as row 1. All reasons for one row join into a single message
// separated by "; ". A row without a name shows "(sin nombre)", and a repeated name points back to
// the row that used it first. The query row d has no file and gets no fault. The bad-values header
// has no sw column, and no fault asks for one.
TEST_F(FleetPlanCheck, EveryBadRowIsNamedWithItsReasons) {
    const QString tty = dir.filePath("tty");
    const struct {
        const char* name;
        QString text;
        QStringList faults;
    } cases[] = {
        {"unknown and missing columns",
         "name,port,fichero,action\n",
         {"Columna desconocida: \"fichero\" (se esperan name, port, file, node, sw, action o "
          "nombre, "
          "puerto, archivo, nodo, version, accion).",
          "Falta la columna \"file\"."}},
        {"a repeated column",
         "name,port,file,action,nombre\n",
         {"La columna \"nombre\" está repetida."}},
        {"no rows",
         "name,port,file,action\n,,,\n , ,,\n",
         {"El plan no tiene ninguna fila de nodo."}},
        {"empty",
         "",
         {"El plan está vacío: falta la fila de encabezados (name, port, file, node, sw, "
          "action)."}},
        {"bad values",
         "name,port,file,node,action\n"
         "a," +
             tty +
             ",a.nod,232,borrar\n"
             ",COM9,a.nod,rs485,program\n"
             "a,," +
             ",,audit\n"
             "\"b\nc\",COM2,malo.nod,,program\n"
             "d,COM2,,,query\n",
         {"Fila 2 (a): acción no válida: \"borrar\" (program, verify, audit o query).",
          "Fila 3 (sin nombre): falta el nombre; el puerto COM9 no se puede usar: el enlace solo "
          "acepta COM1 a COM8. Indique su dispositivo (--port /dev/ttyS8); tipo de nodo no válido: "
          "\"rs485\" (232 o eth).",
          "Fila 4 (a): el nombre ya está en la fila 2; falta el puerto; falta el archivo de "
          "programa.",
          "Fila 5 (b\nc): no se envía."}},
    };
    // The whole fault list is compared, so both the order and the number of faults must match.
    for (const auto& c : cases) {
        const Plan plan = read(c.text);
        EXPECT_EQ(plan.faults, c.faults) << c.name;
    }
}

}  // namespace
