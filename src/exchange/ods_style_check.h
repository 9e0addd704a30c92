#pragma once

#include <QByteArray>

// Checks the styles of an OpenDocument workbook before liborcus reads them: liborcus aborts, or
// follows a null pointer, when a row's or column's properties sit outside a style of that
// family.
namespace OdsStyleCheck {
// True when content.xml and styles.xml are well-formed and every row and column property block
// belongs to a style of its own family. An archive that cannot be read passes: liborcus refuses
// it itself.
bool stylesAreSound(const QByteArray &workbook);
}
