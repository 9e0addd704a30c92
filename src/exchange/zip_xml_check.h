#pragma once

#include <QByteArray>
#include <functional>
#include <initializer_list>
#include <string_view>

class QXmlStreamReader;

// Checks the XML inside a workbook's zip before liborcus reads it: liborcus is built with
// assertions, and some malformed XML (an "&" that starts no reference inside an attribute)
// makes its parser assert, ending the program.
namespace ZipXmlCheck {
// True when sound says so of the XML of each part named, or of every .xml and .rels part when
// none is named. An archive that cannot be read passes: liborcus refuses it itself.
bool partsAreSound(const QByteArray &zip, const std::function<bool(QXmlStreamReader &)> &sound,
    std::initializer_list<std::string_view> names = {});
// True when every .xml and .rels part of the archive is well-formed.
bool partsAreWellFormed(const QByteArray &zip);
}
