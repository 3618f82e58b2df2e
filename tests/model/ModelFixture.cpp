/*
 * Provides the shared test setup for the model tests. ReadOnlyFolder makes a folder where saving
 * must fail: it writes a Brisa.ini into a temporary folder, then drops the folder's write
 * permission, or uses /proc when running as root. ModelFixture builds MainFormHandlers over its
 * own form, session, files and recording presenter, with a port callback that logs every port,
 * then fills the fixed lists. windowState turns the window into comparable lines, and
 * fillEveryField sets each control away from its default.
 */
#include "ModelFixture.h"

#include <unistd.h>

#include <QDir>
#include <QFile>

#include "ProgramFiles.h"

using namespace brisa;

ReadOnlyFolder::ReadOnlyFolder() {
    // The file is written before the permissions drop, because creating it afterwards would fail.
    QFile f(dir_.filePath("Brisa.ini"));
    if (f.open(QIODevice::WriteOnly)) f.write(originalBytes());
    f.close();
    // Owner read and execute only: the folder can still be listed and read, but no file in it can
    // be created or replaced.
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::ExeOwner);
    // Root bypasses folder permissions, so /proc is used instead; hadFile_ stays false there and
    // tests skip the byte comparison.
    if (geteuid() == 0) {
        path_ = QStringLiteral("/proc");
    } else {
        path_ = dir_.path();
        hadFile_ = true;
    }
}

ReadOnlyFolder::~ReadOnlyFolder() {
    // Write permission is given back so QTemporaryDir can delete the folder and its file on
    // destruction.
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QByteArray ReadOnlyFolder::fileBytes() const {
    return ModelFixture::read(dir_.filePath("Brisa.ini"));
}

ModelFixture::ModelFixture() {
    session.appFolder = dir.path() + u'/';
    // The port callback records each port in pcPorts. A port above refusePortsAbove (8 by default,
    // so 9 is refused) returns error 6 and leaves driverPort unchanged; any other port becomes
    // driverPort. The second callback reports driverPort.
    handlers = std::make_unique<MainFormHandlers>(
        form, session, files, messages,
        [this](int port) -> ztklink::Result {
            pcPorts.append(port);
            if (port > refusePortsAbove)
                return ztklink::Result(
                    6, QStringLiteral("El puerto serie puede ser solo entre el 1 y el 8)"));
            driverPort = port;
            return {};
        },
        [this] { return driverPort; });
    // These calls fill the lists as start-up does, so the list indexes tests set (up to 254 in
    // fillEveryField) land on existing items.
    handlers->FillPortLists();
    handlers->cbMinutosPopStartUp();
    handlers->FillSoftVerList();
}

void ModelFixture::write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // On failure ASSERT_TRUE returns from this void function, so nothing is written and the
    // calling test records the failure.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray ModelFixture::read(const QString& path) {
    QFile f(path);
    // A missing or unreadable file yields empty bytes, so comparisons against expected content
    // fail instead of erroring.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

QByteArray ModelFixture::programFile(const QByteArray& body) {
    return testsupport::wholeProgramFile(body);
}

QStringList ModelFixture::windowState() const {
    QStringList s;
    const auto text = [&s](const form::TextBox& t) { s << t.objectName() + "=" + t.text(); };
    const auto list = [&s](const form::ListControl& l) {
        // Lists are written as name=index:items, e.g. index 1 of items a and b gives "name=1:a|b",
        // so both the selection and the contents are compared.
        s << l.objectName() + "=" + QString::number(l.listIndex()) + ":" + l.items().join(u'|');
    };
    const auto opt = [&s](const form::OptionButton& o) {
        s << o.objectName() + "=" + QString::number(o.value());
    };
    const auto chk = [&s](const form::CheckBox& c) {
        s << c.objectName() + "=" + QString::number(c.value());
    };
    for (int i = 0; i < 4; ++i) {
        text(form.txtIP[i]);
        text(form.txtMsk[i]);
        text(form.txtGW[i]);
    }
    text(form.txtPort);
    for (int n = 0; n < MailAccounts; ++n) {
        text(form.txtAsunto[n]);
        text(form.txtDestinatario[n]);
        text(form.txtMensaje[n]);
        text(form.txtVarAttach[n]);
        chk(form.chkAttachVar[n]);
        opt(form.opMailRta[n]);
    }
    for (int n = 0; n < TriggerSets; ++n) {
        text(form.txtTriggerMail[n]);
        text(form.txtValTriggerMail[n]);
        for (const auto* o : {&form.opVarTipoBit[n], &form.opVarTipoByte[n], &form.opVarTipoWord[n],
                              &form.opValMenor[n], &form.opValIgual[n], &form.opValMayor[n]})
            opt(*o);
    }
    for (const auto* t : {&form.txtSMTP, &form.txtPop, &form.txtRemitente, &form.txtAutUser,
                          &form.txtAutPass, &form.txtNodoPASS, &form.txtPri[0], &form.txtPri[1]})
        text(*t);
    chk(form.chkAutenticacion);
    for (const form::ListControl* l : std::initializer_list<const form::ListControl*>{
             &form.cbMinutosPop, &form.cbSoftVer, &form.cbBaudios232, &form.cbBaudios485,
             &form.cbId232, &form.cbId485, &form.lstBlockFree, &form.lstUsed, &form.cbPSerie})
        list(*l);
    opt(form.opPortPLC[0]);
    opt(form.opPortPLC[1]);
    // Panels contribute their enabled state as 0 or 1; the label contributes its caption.
    s << "pnlAutent=" + QString::number(form.pnlAutent.enabled());
    s << "frPopPLC=" + QString::number(form.frPopPLC.enabled());
    s << "lbPortPC=" + form.lbPortPC.caption();
    return s;
}

void ModelFixture::fillEveryField() {
    for (int i = 0; i < 4; ++i) {
        form.txtIP[i].setText(QString::number(192 - i));
        form.txtMsk[i].setText(QString::number(255 - i));
        form.txtGW[i].setText(QString::number(10 + i));
    }
    form.txtPort.setText("8080");
    form.cbPSerie.setListIndex(2);
    form.txtAutPass.setText("clave€ñ");
    form.txtAutUser.setText("usuario");
    form.txtPop.setText("pop.ejemplo.com");
    form.txtRemitente.setText("nodo@ejemplo.com");
    form.txtSMTP.setText("smtp.ejemplo.com");
    form.cbMinutosPop.setListIndex(8);
    form.txtNodoPASS.setText("Ab1Z");
    form.chkAutenticacion.setValue(1);
    for (int n = 0; n < MailAccounts; ++n) {
        // These texts include non-ASCII characters, commas, quotes, semicolons and an equals sign,
        // which exercise encoding and the file's separators.
        form.txtAsunto[n].setText(QStringLiteral("Alarma número %1").arg(n));
        form.txtDestinatario[n].setText(QStringLiteral("op%1@ejemplo.com").arg(n));
        form.txtMensaje[n].setText(QStringLiteral("Señal, \"alta\"; valor=%1").arg(n));
        form.txtVarAttach[n].setText(QString::number(500 + n));
        form.chkAttachVar[n].setValue(n % 2);
    }
    for (int n = 0; n < TriggerSets; ++n) {
        form.txtTriggerMail[n].setText(QString::number(100 + n));
        form.txtValTriggerMail[n].setText(QString::number(40000 + n));
        (n % 3 == 0   ? form.opVarTipoBit
         : n % 3 == 1 ? form.opVarTipoByte
                      : form.opVarTipoWord)[n]
            .setValue(true);
        (n % 3 == 0   ? form.opValMayor
         : n % 3 == 1 ? form.opValMenor
                      : form.opValIgual)[n]
            .setValue(true);
    }
    form.opMailRta[3].setValue(true);
    form.lstBlockFree.clear();
    for (const char* b : {"001", "004", "031"}) form.lstBlockFree.addItem(b);
    form.lstUsed.clear();
    for (const char* b : {"007", "005", "200"}) form.lstUsed.addItem(b);
    form.txtPri[0].setText("006");
    form.txtPri[1].setText("201");
    form.mnMemH.setChecked(true);
    // The session flag is set along with the menu check so both agree on the memory option.
    session.memH = true;
    form.cbBaudios232.setListIndex(4);
    form.cbBaudios485.setListIndex(5);
    form.opPortPLC[0].setValue(true);
    form.cbId232.setListIndex(9);
    form.cbId485.setListIndex(254);
    form.cbSoftVer.setListIndex(73);
}
