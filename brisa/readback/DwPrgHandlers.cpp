/*
 * Wires the read-back window to an ImageReader that asks for node block 0 before the image. The
 * menu command clears the window and starts a reading, each stored block moves the progress bar,
 * and a whole image is copied into buffer_ and decoded by AnalizaRx into conf_ and the window's
 * lists and labels. Save and "Descompilar" need hasImage_, and "Descompilar" also needs no
 * exchange to be running. A broken reading leaves buffer_ and conf_ as they were, so the previous
 * whole image is shown again. The identity the node reported picks the main window's node type and
 * version before descompilar fills in the rest.
 */
#include "DwPrgHandlers.h"

#include <algorithm>

#include "Descompilar.h"
#include "NdFile.h"
#include "NodeConfig.h"

namespace brisa::readback {

DwPrgHandlers::DwPrgHandlers(DwPrgForm& dw, form::MainForm& main, Session& session,
                             exchange::NodeRequests& requests, exchange::Exchange& exchange,
                             exchange::BlockSelection& blocks, MessagePresenter& messages,
                             std::function<void()> startUpControls, QObject* parent)
    : QObject(parent),
      dw_(dw),
      main_(main),
      session_(session),
      exchange_(exchange),
      blocks_(blocks),
      messages_(messages),
      startUpControls_(std::move(startUpControls)),
      reader_(requests, exchange, main.pointer, true) {
    connect(&main.nmRecupProg, &form::MenuItem::click, this, &DwPrgHandlers::nmRecupProg_Click);
    connect(&dw.lstPrg, &form::ListControl::click, this, &DwPrgHandlers::lstPrg_Click);
    connect(&dw.cmdExit, &form::CommandButton::click, this, &DwPrgHandlers::cmdExit_Click);
    connect(&dw.cmdDescompilar, &form::CommandButton::click, this,
            &DwPrgHandlers::cmdDescompilar_Click);
    connect(&dw.cmdSave, &form::CommandButton::click, this, &DwPrgHandlers::cmdSave_Click);
    connect(&reader_, &ImageReader::blockStored, this, [this](int block) {
        // The bar counts image blocks from 1: block FirstImageBlock sets 1, the next one 2, and so
        // on.
        dw_.Pg1.setValue(block - FirstImageBlock + 1);
        dw_.lbEstado.setCaption(QStringLiteral("Leyendo bloque %1...").arg(block + 1));
    });
    connect(&reader_, &ImageReader::imageRead, this, &DwPrgHandlers::takeImage);
    connect(&reader_, &ImageReader::failed, this, [this] {
        // waitingFor is the block last asked for, which is 0 when the reading broke off while
        // asking for the identity.
        QString text = QStringLiteral("Error: la lectura no se completó (bloque %1).")
                           .arg(reader_.waitingFor());
        // The last whole image is still held: shown again and offered, and said to be older
        // than the node's memory may now be.
        if (hasImage_) {
            // clearWindow emptied the lists when this reading started; decoding the untouched
            // buffer_ again fills them back.
            AnalizaRx();
            dw_.cmdSave.setEnabled(true);
            dw_.cmdDescompilar.setEnabled(!exchange_.running());
            text += QStringLiteral(" Se muestra la lectura completa anterior.");
        }
        dw_.lbEstado.setCaption(text);
        emit failed();
    });
}

void DwPrgHandlers::clearWindow() {
    // Only the window is emptied; buffer_, conf_ and hasImage_ stay, which a broken reading relies
    // on.
    for (form::ListBox* l : {&dw_.lstPrg, &dw_.lstBloques}) l->clear();
    for (const DwPrgForm::Field& f : dw_.decodedFields()) f.label->setCaption(QString());
    dw_.lbIndex.setCaption(QString());
}

// While another exchange runs, nothing is changed or started.
void DwPrgHandlers::nmRecupProg_Click() {
    if (exchange_.running()) return;
    // Set before the exchange starts, whose end gives "Descompilar" back as it was then: on
    // only when an earlier whole image is held, which a broken reading shows again.
    dw_.cmdSave.setEnabled(false);
    dw_.cmdDescompilar.setEnabled(hasImage_);
    clearWindow();
    dw_.Pg1.setValue(0);
    dw_.lbEstado.setCaption(QStringLiteral("Consultando el nodo..."));
    // The window is shown before the first request, so the bar and status are visible from the
    // first reply.
    dw_.window.setVisible(true);
    reader_.start();
}

void DwPrgHandlers::takeImage(const NodeImage& image) {
    // Only the image's length is copied from the start of buffer_; any buffer bytes past it keep
    // their values.
    std::copy(image.begin(), image.end(), buffer_.begin());
    hasImage_ = true;
    AnalizaRx();
    // The bar reached only the block count; max marks the whole image as done.
    dw_.Pg1.setValue(dw_.Pg1.max());
    QString done = QStringLiteral("Programa recuperado");
    // The node is named only when the reader holds an identity from block 0.
    if (const auto& node = reader_.identity())
        done += QStringLiteral(" (nodo %1, software %2)")
                    .arg(NodeTypeShortName(node->modelCode), node->softwareVersion);
    dw_.lbEstado.setCaption(done);
    dw_.cmdSave.setEnabled(true);
    dw_.cmdDescompilar.setEnabled(!exchange_.running());
    emit completed();
}

// analizaRx decodes buffer_ into conf_ and returns every text the window shows; the two priority
// and IP/mask labels are indexed 0 and 1.
void DwPrgHandlers::AnalizaRx() {
    const DwPrgTexts t = analizaRx(buffer_, conf_);
    dw_.lstPrg.setVisible(false);
    dw_.lstPrg.clear();
    for (const QString& line : t.lstPrg) dw_.lstPrg.addItem(line);
    dw_.lstPrg.setVisible(true);
    dw_.lstBloques.clear();
    for (const QString& entry : t.lstBloques) dw_.lstBloques.addItem(entry);
    dw_.lbBlUsed.setCaption(t.lbBlUsed);
    for (int i = 0; i < 2; ++i) {
        dw_.lbPri[i].setCaption(t.lbPri[i]);
        dw_.lbIpMsk[i].setCaption(t.lbIpMsk[i]);
    }
    dw_.lbId485.setCaption(t.lbId485);
    dw_.lbBaud485.setCaption(t.lbBaud485);
    dw_.lbId232.setCaption(t.lbId232);
    dw_.lbBaud232.setCaption(t.lbBaud232);
    dw_.lbPort232.setCaption(t.lbPort232);
    dw_.lbTcpPort.setCaption(t.lbTcpPort);
}

void DwPrgHandlers::lstPrg_Click() {
    // A negative index means nothing is selected, which leaves the label empty.
    const int i = dw_.lstPrg.listIndex();
    dw_.lbIndex.setCaption(i < 0 ? QString() : QString::number(i));
}

void DwPrgHandlers::cmdExit_Click() { dw_.window.setVisible(false); }

// None without a whole image or an identity, when nodeTypeOfModel does not know the model, or when
// the version is not among cbSoftVer's entries; the position is that entry's index.
std::optional<DwPrgHandlers::ReportedNode> DwPrgHandlers::reportedNode() const {
    const auto& node = reader_.identity();
    if (!hasImage_ || !node) return std::nullopt;
    const auto type = nodeTypeOfModel(node->modelCode);
    const int position = main_.cbSoftVer.find(node->softwareVersion);
    if (!type || position < 0) return std::nullopt;
    return ReportedNode{*type, position};
}

QString DwPrgHandlers::reportedNodeProblem() const {
    const auto& node = reader_.identity();
    // Empty also when reportedNode succeeds; the model is checked first, so with both model and
    // version unknown only the model is named.
    if (!hasImage_ || !node || reportedNode()) return {};
    if (!nodeTypeOfModel(node->modelCode))
        return QStringLiteral("el nodo informó un modelo que el programa no conoce (código %1)")
            .arg(node->modelCode);
    return QStringLiteral("el nodo informó una versión de software que el programa no conoce (%1)")
        .arg(node->softwareVersion);
}

void DwPrgHandlers::cmdDescompilar_Click() {
    // The main window's program is what a running exchange sends.
    if (!hasImage_ || exchange_.running()) return;
    // The program is taken back for the node that holds it: its type and version decide what
    // the window offers (high memory, for one), and a file saved from it names them.
    if (const auto node = reportedNode()) {
        (node->nodeType == 4 ? main_.opNodoEth : main_.opNodo232x485).setValue(true);
        main_.cbSoftVer.setListIndex(node->versionPosition);
    } else if (const QString problem = reportedNodeProblem(); !problem.isEmpty()) {
        messages_.warning(QStringLiteral("Descompilar"),
                          QStringLiteral("No se eligió el tipo de nodo: %1. Se mantiene el "
                                         "elegido en la ventana.")
                              .arg(problem));
    }
    // Runs whether or not the node type could be chosen.
    descompilar(conf_, main_, session_, blocks_, startUpControls_);
}

void DwPrgHandlers::cmdSave_Click() {
    if (hasImage_) emit saveRequested();
}

bool DwPrgHandlers::saveTo(const QString& path) {
    // The earlier busy state is restored afterwards rather than cleared, so a save during other
    // busy work leaves the pointer busy.
    const bool wasBusy = main_.pointer.busy();
    main_.pointer.setBusy(true);
    const SaveResult r = saveNdFile(path, buffer_);
    main_.pointer.setBusy(wasBusy);
    if (!r.ok)
        messages_.warning(QStringLiteral("Guardar configuración nodo"),
                          QStringLiteral("No se pudo guardar el archivo \"%1\": %2.")
                              .arg(r.path.isEmpty() ? path : r.path, r.error));
    return r.ok;
}

}  // namespace brisa::readback
