#pragma once

#include <QByteArray>

// Checks the XML inside a workbook's zip before liborcus reads it: liborcus is built with
// assertions, and some malformed XML (an "&" that starts no reference inside an attribute)
// makes its parser assert, ending the program.
namespace ZipXmlCheck {
// True when every .xml and .rels part of the archive is well-formed. An archive that cannot be
// read passes: liborcus refuses it itself.
bool partsAreWellFormed(const QByteArray &zip);
}
