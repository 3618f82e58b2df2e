/*
 * Two subcommands that put a configuration file against a node. runProgram loads and compiles the
 * file on one core, sends its blocks through the program button and, with --verify, reads the
 * memory back and compares it. runAudit builds the file's image on a core that is discarded, then
 * reads the node's memory on a second, linked core and compares the two without sending anything.
 * Both count progress through MachineOutput's acknowledged calls, report differing bytes with the
 * field each belongs to, and tell refusals from link failures by the Ending they fail with.
 */
#include "ProgramCommands.h"

#include <unistd.h>

#include <QStringList>
#include <cstdio>

#include "FormSnapshot.h"
#include "LinkSession.h"
#include "compiler/Image.h"
#include "compiler/ProgrammingSequence.h"
#include "readback/ImageVerification.h"
#include "readback/NodeImage.h"

namespace brisacli {

namespace {

// The progress of a run on stderr, redrawn in place; only for a person at a terminal.
class ProgressLine {
  public:
    // Drawn only when stderr is a terminal; sent_ counts every block either way.
    explicit ProgressLine(int total) : total_(total), shown_(::isatty(STDERR_FILENO) == 1) {}
    void blockSent(int block) {
        ++sent_;
        if (!shown_) return;
        constexpr int Width = 30;
        // Worked: total 40 and 10 sent give 10*30/40 = 7 '#' and 23 '.'; a total of 0 draws no '#'
        // rather than dividing by zero. The leading \r redraws over the same line.
        const int done = total_ > 0 ? sent_ * Width / total_ : 0;
        std::fprintf(stderr, "\rProgramando [%s%s] %3d/%d bloque %03d",
                     QByteArray(done, '#').constData(), QByteArray(Width - done, '.').constData(),
                     sent_, total_, block);
        std::fflush(stderr);
    }
    void end() {
        // A newline only when a line was drawn, so the next message on stderr starts on a line of
        // its own.
        if (shown_ && sent_ > 0) std::fputc('\n', stderr);
    }

  private:
    int total_;
    int sent_ = 0;
    bool shown_;
};

// The node memory field a byte belongs to, as "Programa recuperado" names its labels.
QString fieldAt(int offset) {
    namespace O = brisa::readback::Offset;
    // Inclusive byte ranges; the first range holding the offset names it, e.g. O::Ip + 2 lies in
    // O::Ip..O::Ip + 3 and gives "Dirección IP".
    const struct {
        int first, last;
        const char* name;
    } fields[] = {
        {O::ScanList, O::Header - 1, "Lista de bloques"},
        {O::Priority1, O::Priority1 + 1, "Prioridad 1"},
        {O::Priority2, O::Priority2 + 1, "Prioridad 2"},
        {O::Id485, O::Id485, "Id 485"},
        {O::Id232, O::Id232, "Id 232"},
        {O::Baud232, O::Baud232 + 1, "Baudios 232"},
        {O::Baud485, O::Baud485 + 1, "Baudios 485"},
        {O::PlcPort, O::PlcPort, "Puerto PLC"},
        {O::EntryCount, O::EntryCount, "Bloques usados"},
        {O::Ip, O::Ip + 3, "Dirección IP"},
        {O::Mask, O::Mask + 3, "Máscara de red"},
        {O::TcpPort, O::TcpPort + 1, "Puerto Tcp/Ip"},
    };
    for (const auto& f : fields)
        if (offset >= f.first && offset <= f.last) return QString::fromUtf8(f.name);
    // A byte in no listed range is named by side: below O::Network the header, from it on the
    // network part.
    return offset < O::Network ? QStringLiteral("Cabecera") : QStringLiteral("Red");
}

// One line per differing byte, as the verification prints them, with the field it belongs to:
// "221: esperado 01, leído 05 (Id 232)".
QStringList differenceLines(const QList<brisa::readback::ByteDifference>& differences) {
    // The lines after the heading are paired by position with the differences, so line i gets the
    // field of differences[i].
    QStringList lines = brisa::readback::verificationText(differences).split(u'\n');
    lines.removeFirst();  // the heading
    for (qsizetype i = 0; i < lines.size(); ++i)
        lines[i] += QStringLiteral(" (%1)").arg(fieldAt(differences[i].offset));
    return lines;
}

}  // namespace

int runProgram(const QCommandLineParser& p) {
    MachineOutput out(p);
    NodeChoices choices;
    LinkChoices link;
    // Node and link options are checked before any core exists, so a bad command line is refused
    // without loading the file.
    if (auto f = readNodeChoices(p, choices)) return out.failWith(*f, Ending::Refused);
    if (auto f = readLinkChoices(p, link)) return out.failWith(*f, Ending::Refused);
    const bool verify = isSet(p, Option::Verify);
    StderrPresenter messages;
    brisa::App app(messages);
    out.watch(app);
    if (auto f = prepare(app, fileArgument(p), &choices, Skipped::Refuse))
        return out.failWith(*f, Ending::Refused);
    // Checked after the file is loaded, since the node type may come from it rather than from
    // --node.
    if (verify && !app.verification.available())
        return out.failWith(usage(QStringLiteral("--verify: falta elegir el tipo de nodo.")),
                            Ending::Refused);
    if (auto f = applyLink(app, link)) return out.failWith(*f, Ending::Failed);
    if (auto f = compile(app)) return out.failWith(*f, Ending::Refused);

    // The total is the blocks that the sending order holds for this hardware and software version,
    // plus every image block when --verify reads them back.
    const int blocks =
        int(brisa::compiler::sendingOrder(app.session.hardVer, app.session.softVer).size());
    constexpr int ImageBlocks =
        brisa::readback::LastImageBlock - brisa::readback::FirstImageBlock + 1;
    out.setTotal(blocks + (verify ? ImageBlocks : 0));
    ProgressLine progress(out.on() ? 0 : blocks);
    // A block sent means the one before it was acknowledged; the completion, the last one.
    int sent = 0;
    // Worked with 5 blocks: blockSent fires 5 times and acknowledges on the 2nd to 5th, which is
    // 4, and completed adds the 5th.
    QObject::connect(&app.programming, &brisa::exchange::Programming::blockSent, [&](int block) {
        if (sent++ > 0) out.acknowledged();
        progress.blockSent(block);
    });
    QObject::connect(&app.programming, &brisa::exchange::Programming::completed,
                     [&] { out.acknowledged(); });
    std::optional<QString> refused;
    QObject::connect(&app.programming, &brisa::exchange::Programming::refused,
                     [&](const QString& reason) { refused = reason; });
    const auto failure =
        runExchange(app, link.port, &app.programming, &brisa::exchange::Programming::completed,
                    [&] { app.form.cmdProgramar.press(); });
    progress.end();
    // Tested before the exchange's failure, so a node's refusal ends as Refused and not as a link
    // failure.
    if (refused) return out.failWith(Failure{1, *refused}, Ending::Refused);
    if (failure) return out.failWith(*failure, Ending::LinkFailure);
    const QString programmed = app.form.lbProgramado.caption();
    if (!verify) return out.succeed(programmed);
    // With --verify the programming result is printed now, before the read-back, unless machine
    // output is on.
    if (!out.on()) print(programmed + QLatin1Char('\n'));

    double stored = 0;
    QObject::connect(&app.form.PgBar1, &brisa::form::Control::changed, [&] {
        // Only a rise of the bar counts as a stored block; a reset or a repeated value
        // acknowledges nothing, and stored tracks the last value.
        if (app.form.PgBar1.value() > stored) out.acknowledged();
        stored = app.form.PgBar1.value();
    });
    QList<brisa::readback::ByteDifference> differences;
    QObject::connect(&app.verification, &brisa::readback::Verification::verified,
                     [&](const QList<brisa::readback::ByteDifference>& d) { differences = d; });
    if (auto f =
            runExchange(app, link.port, &app.verification, &brisa::readback::Verification::verified,
                        [&] { app.form.cmdVerificar.press(); }))
        return out.failWith(*f, Ending::LinkFailure);
    // What the node's memory cannot show (an Ethernet node's e-mail data) is named, as audit
    // names it.
    const QStringList notCompared = app.verification.notCompared();
    if (!out.on())
        for (const QString& line : notCompared) printError(QStringLiteral("No comparado: ") + line);
    // Any differing byte fails the command, listing one line per byte with its field and the
    // blocks not compared.
    if (!differences.isEmpty())
        return out.failWith(Failure{1, brisa::readback::verificationText(differences)},
                            Ending::Failed, differenceLines(differences), notCompared);
    return out.succeed(brisa::readback::verificationText(differences), notCompared);
}

// "Auditar": reads the node's memory back and compares it with what the file would program,
// without sending anything. The read-back takes the node memory only: blocks that land
// elsewhere (the e-mail data of an Ethernet node) are named as not compared.
int runAudit(const QCommandLineParser& p) {
    MachineOutput out(p);
    NodeChoices choices;
    if (auto f = readNodeChoices(p, choices)) return out.failWith(*f, Ending::Refused);
    QList<brisa::compiler::ImageBlock> image;
    {
        // Only the image is kept: the reading runs on a core of its own, which reads the
        // memory of any node type.
        StderrPresenter messages;  // skipped values named as `program` names them
        brisa::App loaded(messages);
        if (auto f = readyToSend(loaded, fileArgument(p), choices))
            return out.failWith(*f, Ending::Refused);
        // The image is built for the hardware and software version the file and options gave, from
        // a snapshot of the loaded form.
        image = brisa::compiler::buildImage(loaded.session.hardVer, loaded.session.softVer,
                                            brisa::exchange::imageSnapshot(loaded.form));
    }
    LinkedApp linked;
    if (auto f = readLinkChoices(p, linked.link)) return out.failWith(*f, Ending::Refused);
    // The second core is started without the file, then linked; the reading needs no configuration
    // of its own.
    startHeadless(linked.app);
    if (auto f = applyLink(linked.app, linked.link)) return out.failWith(*f, Ending::Failed);
    brisa::App& app = linked.app;
    out.watch(app);
    out.setTotal(brisa::readback::LastImageBlock - brisa::readback::FirstImageBlock + 1);
    // Each stored image block is one step of the total set above.
    QObject::connect(&app.readBack.reader(), &brisa::readback::ImageReader::blockStored,
                     [&] { out.acknowledged(); });
    if (auto f = runExchange(app, linked.link.port, &app.readBack,
                             &brisa::readback::DwPrgHandlers::completed,
                             [&] { app.form.nmRecupProg.choose(); }))
        return out.failWith(*f, Ending::LinkFailure);
    // Zero-initialized, then filled with the first read.size() bytes of the reading, the part
    // compared with the image.
    brisa::readback::NodeImage read{};
    std::copy_n(app.readBack.buffer().begin(), read.size(), read.begin());
    const auto differences = brisa::readback::compareNodeImage(image, read);
    const QStringList notCompared = brisa::readback::notComparedBlocks(image);
    if (!out.on())
        for (const QString& line : notCompared) printError(QStringLiteral("No comparado: ") + line);
    if (!differences.isEmpty())
        return out.failWith(
            Failure{
                1, QStringLiteral("El nodo no tiene lo que dice el archivo (%1):\n")
                           .arg(differences.size() == 1
                                    ? QStringLiteral("1 byte difiere")
                                    : QStringLiteral("%1 bytes difieren").arg(differences.size())) +
                       differenceLines(differences).join(u'\n')},
            Ending::Failed, differenceLines(differences), notCompared);
    return out.succeed(QStringLiteral("El nodo tiene lo que dice el archivo"), notCompared);
}

}  // namespace brisacli
