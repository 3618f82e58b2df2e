#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "NodeConfig.h"

namespace brisa {

// Every field of the configuration record, described once: its key in the files, what values
// it takes, the window control that shows it and which part of the configuration image
// carries it. The files are written in this order and read through it; the entry fields take
// their limits from it; the check before programming tests the window against it.
struct ConfigField {
    enum class Kind {
        Number,    // a whole number of the record's type; text that is no number refuses the file
        Entry,     // a number typed into an entry field: outside min..max it is skipped on load
        Text,      // free text of at most maxLength characters
        Flag,      // "True"/"False" (or a number) in the files
        Blocks,    // a block list or a priority field (BlockLists.h keeps their rules)
        Position,  // a list position; outside the list it is skipped on load
    };
    // The part of the image that carries the field; None: not sent to the node.
    enum class Part { None, Header, Network, Mail };

    QString section;
    QString key;
    Kind kind = Kind::Number;
    qint64 min = 0, max = 0;    // Number: the record's type; Entry, Position: what is valid
    int maxLength = 0;          // Entry, Text: characters the field takes (0: no limit)
    bool alphanumeric = false;  // Text: ASCII letters and digits only
    bool secret = false;        // a password: no message, report or JSON shows its value
    Part part = Part::None;
    bool saved = true;  // false: read for older files but written elsewhere (SoftVer)
    // Written by this program and not by the one before it: a program file holds all of these
    // keys (one saved here) or none of them (an older one). Every other saved key is in every
    // program file.
    bool laterKey = false;
    bool readApart = false;  // the loader reads it itself (the node: before everything else)
    QString label;           // how messages name the field ("Variable del PLC")

    // The value as the files write it, and taking a value read (already checked to be a
    // number, or text, as `kind` says).
    std::function<QString(const NodeConfig&)> text;
    std::function<void(NodeConfig&, qint64)> setNumber;
    std::function<void(NodeConfig&, const QString&)> setText;
    // The main window's control that shows the field, by its name there ("txtIP(2)",
    // "cbBaudios232"): an entry field (Entry, Text) or a list (Position); empty when no
    // control of its own shows it. The form library finds the control by this name.
    QString control;
    int listOffset = 0;  // Position: the stored value minus the list position

    // Whether the text an entry field holds is in this field's domain: for a number, empty
    // or a whole number min..max; for a text, within its length and characters.
    bool accepts(const QString& shown) const;
};

// Whether `text` may stand in an entry field of such limits: within `maxLength` characters
// (0: no limit), only ASCII letters and digits where `alphanumeric`, and, with a range, empty or
// a decimal number inside it.
struct EntryRange {
    int min;
    int max;
};
bool withinLimits(const QString& text, int maxLength, bool alphanumeric,
                  std::optional<EntryRange> range);

// The software version at a position of the version list (50: "1.50").
QString softwareVersionText(int position);

// In the order the files are written.
const QList<ConfigField>& configFields();
// The field of `key` (letter case ignored), or nullptr.
const ConfigField* configField(const QString& key);

}  // namespace brisa
