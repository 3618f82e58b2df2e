/*
 * Helpers for the node configuration record. One builds the block list of every ordinary block in
 * the files' comma-ended form, and two name node types from fixed tables. One maps a reported
 * model code to a hardware version, and two convert between a 16-bit value and its bytes through
 * the compiler's helpers.
 */
#include "NodeConfig.h"

#include "compiler/Text.h"

namespace brisa {

QString allBlocksList() {
    QString list;
    for (int b = 0; b < limits::AllBlocks; ++b)
        list += QStringLiteral("%1,").arg(b, 3, 10, QLatin1Char('0'));
    return list;
}

QString StrHardVer(float hardVer) {
    static const char* const names[] = {
        "Modbus <--> TALVO (485 <--> 232)",
        "TALVO <--> TALVO (485 <--> 232)",
        "Ethernet TALVO <--> TALVO (Ethernet <--> 232)",
        "Ethernet Modbus <--> TALVO (Ethernet <--> 232)",
        "Ethernet Modbus/Modbus <--> TALVO (Ethernet/485 <--> 232)",
        "Ethernet TALVO/ModBUS <--> TALVO (Ethernet/485 <--> 232)",
    };
    // The version must equal 1 to 6 exactly; 1.5 or 7 matches no name and gives an empty text.
    for (int h = 1; h <= 6; ++h)
        if (hardVer == float(h)) return QString::fromLatin1(names[h - 1]);
    return {};
}

QString NodeTypeShortName(int code) {
    static const char* const names[] = {
        "Modbus <> TALVO (485 <> 232)",
        "TALVO <> TALVO (485 <> 232)",
        "EtTALVO <> TALVO (Ethernet <> 232)",
        "EtModbus <> TALVO (Ethernet <> 232)",
        "EtModbus/Modbus <> TALVO (Ethernet/485 <> 232)",
    };
    if (code >= 1 && code <= 5) return QString::fromLatin1(names[code - 1]);
    return QStringLiteral("Desconocido %1").arg(code);
}

std::optional<qint16> nodeTypeOfModel(int code) {
    if (code == 1 || code == 2) return 1;
    if (code >= 3 && code <= 5) return 4;
    return std::nullopt;
}

qint16 BytesToWord(quint8 high, quint8 low) { return compiler::bytesToWord(high, low); }

std::pair<quint8, quint8> WordToBytes(qint16 value) {
    const auto bytes = compiler::wordToBytes(value);
    // The compiler's pair is handed back as (low, high), the order the header promises.
    return {bytes.low, bytes.high};
}

}  // namespace brisa
