#pragma once

#include "sheet_table.h"
#include "text_table_reader.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// The choices that steer how a text file is read: separator, encoding and whether the first row
// names the columns. Each starts as found from the file; any change asks for a new preview.
class TextImportOptionsPanel : public QWidget {
    Q_OBJECT
public:
    explicit TextImportOptionsPanel(QWidget *parent = nullptr);

    // Everything found from the file again, for a new file.
    void reset();
    TextReadOptions options() const;
    // Shows what the reading used, and warns of the quotes it found never closed.
    void showReading(const TextTableReader &reader);

Q_SIGNALS:
    void changed();

protected:
    void changeEvent(QEvent *event) override;

private:
    void composeTexts();
    void chooseSeparator();

    QLabel *m_separatorLabel;
    QComboBox *m_separator;
    QLineEdit *m_otherSeparator;
    QLabel *m_encodingLabel;
    QComboBox *m_encoding;
    QCheckBox *m_header;
    QLabel *m_warning;
    bool m_separatorChosen = false;
    TextReadOptions::Encoding m_detected = TextReadOptions::Encoding::Utf8;
    QList<qint64> m_unclosedLines;
    qint64 m_unclosedCount = 0;
};

// The warning for quotes never closed, naming the first lines; empty when there are none.
QString UnclosedQuoteWarning(const QList<qint64> &lines, qint64 count);
// A table read without a header row gets its columns named by number.
void NameColumnsByNumber(SheetTable &table);
