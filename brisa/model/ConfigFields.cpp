/*
 * Builds the table of configuration fields that ConfigFields.h describes. Each entry is a
 * ConfigField whose text/setNumber/setText lambdas read and write one NodeConfig member through a
 * REF accessor. The helper builders set the attributes shared by a kind (number, entry, text,
 * flag, position, blocks), and build() lists every field in one fixed order. configFields() builds
 * that list once into a function-local static that every caller shares. configField() finds a
 * field by key, and accepts()/withinLimits() test typed text against a field's length, characters
 * and, for Entry fields, its range.
 */
#include "ConfigFields.h"

#include <algorithm>
#include <limits>

#include "NumberText.h"
#include "compiler/Text.h"

namespace brisa {

namespace {

using Kind = ConfigField::Kind;
using Part = ConfigField::Part;

// The same three section names are declared in ConfigFiles.cpp, which writes the files by hand, so
// a key's section must agree in both places.
const QString Sets = QStringLiteral("Sets");
const QString Net = QStringLiteral("Net");
const QString Prog = QStringLiteral("Prog");

// The digit comes first: key(2, "IP") gives "2IP", and key(0, "Msg") gives "0Msg".
QString key(int digit, const char* name) { return QString::number(digit) + QLatin1String(name); }

// The name of a control of an array of them in the window ("txtIP(2)").
QString indexed(const char* control, int i) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(control)).arg(i);
}

// A field held in the record as a number of type T, reached through `ref`.
template <typename T, typename Ref>
ConfigField number(const QString& section, const QString& key, Ref ref) {
    // min and max start as the full range of T (for qint16, -32768..32767), which is the Number
    // kind's limit. Each lambda captures its own copy of ref, so every field keeps its own
    // accessor.
    ConfigField f;
    f.section = section;
    f.key = key;
    f.min = std::numeric_limits<T>::min();
    f.max = std::numeric_limits<T>::max();
    f.text = [ref](const NodeConfig& c) {
        // REF accessors take a NodeConfig& and return a mutable reference, so the const record is
        // cast only to read through them.
        return QString::number(ref(const_cast<NodeConfig&>(c)));
    };
    // A number the record's type cannot hold takes the nearest it can.
    f.setNumber = [ref](NodeConfig& c, qint64 v) {
        // With T = qint16, 40000 is stored as 32767 and -50000 as -32768.
        ref(c) =
            T(std::clamp<qint64>(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    };
    return f;
}

// A number typed into the entry field `entry`, min..max, at most `length` characters.
template <typename T, typename Ref>
ConfigField entry(const QString& section, const QString& key, Ref ref, qint64 max, int length,
                  Part part, const QString& label, const QString& control) {
    // Narrows the range to 0..max for accepts(), but setNumber, inherited from number<T>, still
    // clamps only to T's own range.
    ConfigField f = number<T>(section, key, ref);
    f.kind = Kind::Entry;
    f.min = 0;
    f.max = max;
    f.maxLength = length;
    f.part = part;
    f.label = label;
    f.control = control;
    return f;
}

// A Text field has no min/max and no setNumber; its value passes through as the record's QString,
// unchanged both ways.
template <typename Ref>
ConfigField text(const QString& section, const QString& key, Ref ref, int length, Part part,
                 const QString& label, const QString& control) {
    ConfigField f;
    f.section = section;
    f.key = key;
    f.kind = Kind::Text;
    f.maxLength = length;
    f.part = part;
    f.label = label;
    f.text = [ref](const NodeConfig& c) { return ref(const_cast<NodeConfig&>(c)); };
    f.setText = [ref](NodeConfig& c, const QString& v) { ref(c) = v; };
    f.control = control;
    return f;
}

// A flag is always in section Net and Part::Mail, with no label or control. It is written
// "True"/"False", and setNumber turns any nonzero value into true (5 gives true, 0 gives false).
template <typename Ref>
ConfigField flag(const QString& key, Ref ref) {
    ConfigField f;
    f.section = Net;
    f.key = key;
    f.kind = Kind::Flag;
    f.min = 0;
    f.max = 1;
    f.part = Part::Mail;
    f.text = [ref](const NodeConfig& c) {
        return ref(const_cast<NodeConfig&>(c)) ? QStringLiteral("True") : QStringLiteral("False");
    };
    f.setNumber = [ref](NodeConfig& c, qint64 v) { ref(c) = v != 0; };
    return f;
}

// A stored value is the list position plus offset, so the valid range is offset..offset+entries-1.
// For example, entries 4 and offset 1 give 1..4, and position 0 is stored as 1.
template <typename Ref>
ConfigField position(const QString& section, const QString& key, Ref ref, int entries, int offset,
                     Part part, const QString& label, const QString& control) {
    ConfigField f = number<qint16>(section, key, ref);
    f.kind = Kind::Position;
    f.min = offset;
    f.max = offset + entries - 1;
    f.listOffset = offset;
    f.part = part;
    f.label = label;
    f.control = control;
    return f;
}

// Block fields are always in Prog and Part::Header, with text accessors only. maxLength stays 0,
// so accepts() sets them no length limit.
template <typename Ref>
ConfigField blocks(const QString& key, Ref ref, const QString& label) {
    ConfigField f;
    f.section = Prog;
    f.key = key;
    f.kind = Kind::Blocks;
    f.part = Part::Header;
    f.label = label;
    f.text = [ref](const NodeConfig& c) { return ref(const_cast<NodeConfig&>(c)); };
    f.setText = [ref](NodeConfig& c, const QString& v) { ref(c) = v; };
    return f;
}

// The lambda returns a reference to c.expr. The [=] capture copies loop variables such as i or n,
// so each field built inside a loop keeps its own index after the loop moves on.
#define REF(expr) \
    [=](NodeConfig & c) -> auto& { return c.expr; }

// The limits namespace supplies the list sizes and maxima (PcPorts, Octet, TextLen, ...) used
// below.
QList<ConfigField> build() {
    using namespace limits;
    QList<ConfigField> all;
    // A plain Number with no label, no control and Part::None: it is kept in the files only.
    all << number<qint16>(Sets, QStringLiteral("Baudios"), REF(baudios));
    // Offset 1: the first entry of cbPSerie is stored as Port 1.
    all << position(Sets, QStringLiteral("Port"), REF(port), PcPorts, 1, Part::None,
                    QStringLiteral("Puerto serie"), QStringLiteral("cbPSerie"));
    // Written by the software version list itself, into the settings file only.
    ConfigField softVer =
        position(Sets, QStringLiteral("SoftVer"), REF(softVer), SoftVersions, 0, Part::None,
                 QStringLiteral("Versión de software"), QStringLiteral("cbSoftVer"));
    // The field stays in the table so older settings files can still be read by key.
    softVer.saved = false;
    all << softVer;
    // The node the program is for: keys that older readers do not know, so they ignore them.
    ConfigField nodeType = number<qint16>(Sets, QStringLiteral("TipoNodo"), REF(nodeType));
    // readApart: the loader reads it itself. laterKey: only newer program files carry it.
    nodeType.readApart = true;
    nodeType.laterKey = true;
    all << nodeType;
    // VerNodo binds the same member as SoftVer. Its text writes the version form, so position 50
    // becomes "1.50", while setNumber, kept from number<qint16>, stores a raw number.
    ConfigField version = number<qint16>(Sets, QStringLiteral("VerNodo"), REF(softVer));
    version.readApart = true;
    version.laterKey = true;
    version.text = [](const NodeConfig& c) { return softwareVersionText(c.softVer); };
    all << version;
    // Four octets each, with keys 0IP..3IP and controls txtIP(0)..txtIP(3), and likewise for MASK
    // and Gate.
    for (int i = 0; i < 4; ++i) {
        all << entry<qint16>(Net, key(i, "IP"), REF(ip[i]), Octet, 3, Part::Network,
                             QStringLiteral("Dirección IP"), indexed("txtIP", i));
        all << entry<qint16>(Net, key(i, "MASK"), REF(mask[i]), Octet, 3, Part::Network,
                             QStringLiteral("Máscara de red"), indexed("txtMsk", i));
        all << entry<qint16>(Net, key(i, "Gate"), REF(gate[i]), Octet, 3, Part::Network,
                             QStringLiteral("Puerta de enlace"), indexed("txtGW", i));
    }
    all << text(Net, QStringLiteral("From"), REF(from), TextLen, Part::Mail,
                QStringLiteral("Remitente"), QStringLiteral("txtRemitente"));
    ConfigField pass =
        text(Net, QStringLiteral("Pass"), REF(pass), PassLen, Part::Mail,
             QStringLiteral("Contraseña del servidor"), QStringLiteral("txtAutPass"));
    // Marked secret so no message, report or JSON shows its value.
    pass.secret = true;
    all << pass;
    all << text(Net, QStringLiteral("POP"), REF(pop), TextLen, Part::Mail,
                QStringLiteral("Servidor POP"), QStringLiteral("txtPop"));
    all << text(Net, QStringLiteral("SMTP"), REF(smtp), TextLen, Part::Mail,
                QStringLiteral("Servidor SMTP"), QStringLiteral("txtSMTP"));
    all << text(Net, QStringLiteral("Usser"), REF(usser), TextLen, Part::Mail,
                QStringLiteral("Usuario del servidor"), QStringLiteral("txtAutUser"));
    all << position(Net, QStringLiteral("MinPop"), REF(minPop), MinPopEntries, 0, Part::Mail,
                    QStringLiteral("Revisar correo"), QStringLiteral("cbMinutosPop"));
    ConfigField nodoPass =
        text(Net, QStringLiteral("NodoPASS"), REF(nodoPass), NodoPassLen, Part::Mail,
             QStringLiteral("Contraseña del nodo"), QStringLiteral("txtNodoPASS"));
    // accepts() refuses any character other than an ASCII letter or digit here.
    nodoPass.alphanumeric = true;
    nodoPass.secret = true;
    all << nodoPass;
    all << number<qint16>(Net, QStringLiteral("MailRta"), REF(mailRta));
    all << number<qint16>(Net, QStringLiteral("Autenticar"), REF(autenticar));
    // Held as qint32 in a five-character entry. It is a laterKey but is read with the other keys,
    // not apart.
    ConfigField tcpPort =
        entry<qint32>(Net, QStringLiteral("TcpPort"), REF(tcpPort), TcpPort, 5, Part::Network,
                      QStringLiteral("Puerto Tcp/Ip"), QStringLiteral("txtPort"));
    tcpPort.laterKey = true;
    all << tcpPort;
    // Captures the list by reference and is called per account and for PopTrigger. Its six keys
    // match Reader::triggerFlags and SaveConfig.
    const auto triggerFlags = [&all](int n) {
        all << flag(key(n, "MBit"), REF(trigger[n].mBit));
        all << flag(key(n, "MByte"), REF(trigger[n].mByte));
        all << flag(key(n, "MWord"), REF(trigger[n].mWord));
        all << flag(key(n, "Menor"), REF(trigger[n].menor));
        all << flag(key(n, "Igual"), REF(trigger[n].igual));
        all << flag(key(n, "Mayor"), REF(trigger[n].mayor));
    };
    // VrTr is a qint16 of up to 3 characters; VlTr is a qint32 of up to 5 characters.
    const auto triggerValues = [&all](int n) {
        all << entry<qint16>(Net, key(n, "VrTr"), REF(trigger[n].vrTr), Variable, 3, Part::Mail,
                             QStringLiteral("Variable del PLC"), indexed("txtTriggerMail", n));
        all << entry<qint32>(Net, key(n, "VlTr"), REF(trigger[n].vlTr), Value, 5, Part::Mail,
                             QStringLiteral("Valor de comparación"),
                             indexed("txtValTriggerMail", n));
    };
    // Per account the order is Msg, Dst, Subject, VrTr, VlTr, VarAttch, Attch, then the six flags,
    // the same order SaveConfig writes them.
    for (int n = 0; n < MailAccounts; ++n) {
        all << text(Net, key(n, "Msg"), REF(mail[n].msg), MsgLen, Part::Mail,
                    QStringLiteral("Texto del correo"), indexed("txtMensaje", n));
        all << text(Net, key(n, "Dst"), REF(mail[n].dst), TextLen, Part::Mail,
                    QStringLiteral("Destinatario"), indexed("txtDestinatario", n));
        all << text(Net, key(n, "Subject"), REF(mail[n].subject), TextLen, Part::Mail,
                    QStringLiteral("Asunto"), indexed("txtAsunto", n));
        triggerValues(n);
        all << entry<qint16>(Net, key(n, "VarAttch"), REF(mail[n].varAttch), Variable, 5,
                             Part::Mail, QStringLiteral("Variable adjunta"),
                             indexed("txtVarAttach", n));
        all << number<qint16>(Net, key(n, "Attch"), REF(mail[n].attch));
        triggerFlags(n);
    }
    // For PopTrigger the flags come before VrTr/VlTr, the reverse of the accounts, matching
    // SaveConfig. It has no Msg, Dst or Subject.
    triggerFlags(PopTrigger);
    triggerValues(PopTrigger);
    // Free and used block lists, then the two priority blocks; their rules are checked by
    // checkBlockLists, not by accepts().
    all << blocks(QStringLiteral("BlockFree"), REF(blockFree), QStringLiteral("Libres"));
    all << blocks(QStringLiteral("BlockUsed"), REF(blockUsed), QStringLiteral("Usados"));
    all << blocks(QStringLiteral("BlockF1"), REF(blockF1), QStringLiteral("Bloque prioritario 1"));
    all << blocks(QStringLiteral("BlockF2"), REF(blockF2), QStringLiteral("Bloque prioritario 2"));
    all << position(Prog, QStringLiteral("Baud232"), REF(baud232), Speeds, 0, Part::Header,
                    QStringLiteral("Velocidad RS-232"), QStringLiteral("cbBaudios232"));
    all << position(Prog, QStringLiteral("Baud485"), REF(baud485), Speeds, 0, Part::Header,
                    QStringLiteral("Velocidad RS-485"), QStringLiteral("cbBaudios485"));
    // A plain number: CollectSettings stores 0 or -1 in it, and fillWindow maps it onto opPortPLC.
    all << number<qint16>(Prog, QStringLiteral("Port232"), REF(port232));
    all << position(Prog, QStringLiteral("Id232"), REF(id232), Ids, 0, Part::Header,
                    QStringLiteral("ID RS-232"), QStringLiteral("cbId232"));
    all << position(Prog, QStringLiteral("Id485"), REF(id485), Ids, 0, Part::Header,
                    QStringLiteral("ID RS-485"), QStringLiteral("cbId485"));
    return all;
}

#undef REF

}  // namespace

QString softwareVersionText(int position) {
    // For example, 50 gives v 150, which yields "1.50". 5 gives 105, which yields "1.05" because
    // the hundredths are zero-padded to two digits, and 100 gives "2.00". ConfigFiles.cpp computes
    // the same in versionText.
    const int v = 100 + position;
    return QStringLiteral("%1.%2").arg(v / 100).arg(v % 100, 2, 10, QLatin1Char('0'));
}

bool withinLimits(const QString& text, int maxLength, bool alphanumeric,
                  std::optional<EntryRange> range) {
    // Checks run in order: length, then characters, then range. With maxLength 3 and range 0..255,
    // "1234" fails on length, "256" on range, and "" passes because empty text is never
    // range-checked.
    if (maxLength > 0 && text.size() > maxLength) return false;
    if (alphanumeric && !compiler::isAsciiAlphanumeric(text)) return false;
    if (!range || text.isEmpty()) return true;
    // Text that parseInteger cannot read fails the range check, so "12a" is refused for an Entry
    // field.
    const auto n = parseInteger(text);
    return n && *n >= range->min && *n <= range->max;
}

bool ConfigField::accepts(const QString& shown) const {
    std::optional<EntryRange> range;
    // Only Entry fields get a range here. For Number and Position fields only maxLength and
    // alphanumeric apply, and both are 0/false for them. min and max are narrowed to int for
    // EntryRange.
    if (kind == Kind::Entry) range = EntryRange{int(min), int(max)};
    return withinLimits(shown, maxLength, alphanumeric, range);
}

const QList<ConfigField>& configFields() {
    // Built on the first call only. The returned reference and every pointer into it stay valid
    // for the rest of the program.
    static const QList<ConfigField> all = build();
    return all;
}

const ConfigField* configField(const QString& key) {
    // A linear scan that returns the first match, so with duplicate keys the one listed first
    // wins. The comparison ignores letter case, so "2ip" finds "2IP".
    for (const ConfigField& f : configFields())
        if (f.key.compare(key, Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}

}  // namespace brisa
