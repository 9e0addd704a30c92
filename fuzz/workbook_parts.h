#pragma once

#include <QByteArray>
#include <QList>

// Splits a fuzz input into the parts of a workbook: the parts follow each other, separated by
// a line holding only "--part--". A part the input does not reach is left out of the list.
QList<QByteArray> WorkbookParts(const QByteArray &input);
