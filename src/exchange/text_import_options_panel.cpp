/*
 * Builds the panel for text-import options, plus two helpers for unclosed quotes and numbered
 * columns. Combo item texts start blank and are written by composeTexts. It runs at construction,
 * on reset, after showReading and on a language change. User actions reach chooseSeparator or emit
 * changed directly; options() reads the widgets back into TextReadOptions. showReading writes back
 * the separator and encoding the reader used, through calls that do not fire the connected user
 * signals.
 */
#include "text_import_options_panel.h"

#include "translator.h"
#include "widget_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

using Encoding = TextReadOptions::Encoding;

// A null separator marks the entry whose character comes from the line edit beside it.
struct SeparatorEntry {
    const char *english;
    QChar separator; // null: the one typed beside
};
const SeparatorEntry separatorEntries[] = {
    { "Semicolon (;)", u';' },
    { "Comma (,)", u',' },
    { "Tab", u'\t' },
    { "Other", {} },
};
// The index of "Other" in separatorEntries; it must stay in step with that array.
constexpr int otherEntry = 3;

// The encodings offered after "Detected", in the order of TextReadOptions::Encoding.
const char *const encodingNames[] = { "UTF-8", "UTF-16", "Windows-1252", "ISO-8859-1" };

QString encodingName(Encoding encoding)
{
    // The encoding combo's index is cast straight to Encoding, with item 0 as Detected. Every
    // other value therefore indexes encodingNames at int(encoding) − 1.
    return encoding == Encoding::Detected ? QString() : QString::fromLatin1(encodingNames[int(encoding) - 1]);
}

} // namespace

QString UnclosedQuoteWarning(const QList<qint64> &lines, qint64 count)
{
    // Lines names only the first lines, while count gives the total; an ellipsis marks the rest.
    // Example: lines {3, 17} with count 5 gives "3, 17, …".
    if (count == 0)
        return {};
    QStringList numbers;
    for (const qint64 line : lines)
        numbers << QString::number(line);
    if (count > lines.size())
        numbers << QStringLiteral("…");
    return Translate("A quote is never closed; these lines were read as written: ")
        + numbers.join(QStringLiteral(", "));
}

void NameColumnsByNumber(SheetTable &table)
{
    // The number of names is the widest row's length, and the old header is replaced entirely.
    qsizetype columns = 0;
    for (const QStringList &row : table.rows)
        columns = std::max(columns, row.size());
    table.columnNames.clear();
    for (qsizetype column = 1; column <= columns; ++column)
        table.columnNames << Translate("Column") + QLatin1Char(' ') + QString::number(column);
}

TextImportOptionsPanel::TextImportOptionsPanel(QWidget *parent)
    : QWidget(parent)
    , m_separatorLabel(NewNamedLabel("LabelSeparator", QStringLiteral("Separator"), this))
    , m_separator(new QComboBox(this))
    , m_otherSeparator(new QLineEdit(this))
    , m_encodingLabel(NewNamedLabel("LabelEncoding", QStringLiteral("Encoding"), this))
    , m_encoding(new QComboBox(this))
    , m_header(new QCheckBox(QStringLiteral("First row holds the column names"), this))
    , m_warning(NewNamedLabel("LabelTextWarning", QString(), this))
{
    setObjectName("TextImportOptions");
    m_separator->setObjectName("ComboBoxSeparator");
    // Item data holds the separator character, read back in options() through currentData; the
    // texts come from composeTexts.
    for (const SeparatorEntry &entry : separatorEntries)
        m_separator->addItem(QString(), entry.separator);
    m_otherSeparator->setObjectName("EditOtherSeparator");
    // Only one character can be typed, since options() uses just the first.
    m_otherSeparator->setMaxLength(1);
    m_otherSeparator->setFixedWidth(m_otherSeparator->fontMetrics().horizontalAdvance(u'W') * 3);
    m_encoding->setObjectName("ComboBoxEncoding");
    // Item 0 is "Detected", labelled later with the encoding found.
    m_encoding->addItem(QString());
    for (const char *name : encodingNames)
        m_encoding->addItem(QString::fromLatin1(name));
    m_header->setObjectName("CheckBoxFirstRowNames");
    m_header->setChecked(true);
    // Composed again on a language change: see changeEvent.
    m_warning->setProperty("Composed", true);
    m_warning->setWordWrap(true);
    m_warning->setStyleSheet(QStringLiteral("color: #a04000"));
    composeTexts();

    // activated and textEdited fire only on user action, not on setCurrentIndex or setText, so
    // reset and showReading do not emit changed.
    connect(m_separator, &QComboBox::activated, this, &TextImportOptionsPanel::chooseSeparator);
    connect(m_otherSeparator, &QLineEdit::textEdited, this, &TextImportOptionsPanel::chooseSeparator);
    connect(m_encoding, &QComboBox::activated, this, &TextImportOptionsPanel::changed);
    connect(m_header, &QCheckBox::toggled, this, &TextImportOptionsPanel::changed);

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_separatorLabel, 0, 0);
    layout->addWidget(m_separator, 0, 1);
    layout->addWidget(m_otherSeparator, 0, 2);
    layout->addWidget(m_encodingLabel, 0, 3);
    layout->addWidget(m_encoding, 0, 4);
    layout->setColumnStretch(5, 1);
    layout->addWidget(m_header, 1, 0, 1, 6);
    layout->addWidget(m_warning, 2, 0, 1, 6);
    // The constructor finishes in the same state reset gives a new file.
    reset();
}

void TextImportOptionsPanel::reset()
{
    // toggled would fire on setChecked, so the check box's signals are blocked here to keep reset
    // from emitting changed.
    const QSignalBlocker blockHeader(m_header);
    m_separatorChosen = false;
    m_separator->setCurrentIndex(0);
    m_otherSeparator->clear();
    m_otherSeparator->setEnabled(false);
    m_encoding->setCurrentIndex(0);
    m_header->setChecked(true);
    m_unclosedLines.clear();
    m_unclosedCount = 0;
    composeTexts();
}

void TextImportOptionsPanel::chooseSeparator()
{
    // Choosing Other with nothing typed only moves focus to the edit. changed is emitted once a
    // character is typed and textEdited calls back here.
    const bool other = m_separator->currentIndex() == otherEntry;
    m_otherSeparator->setEnabled(other);
    if (other && m_otherSeparator->text().isEmpty()) {
        m_otherSeparator->setFocus();
        return;
    }
    m_separatorChosen = true;
    Q_EMIT changed();
}

TextReadOptions TextImportOptionsPanel::options() const
{
    TextReadOptions options;
    options.encoding = Encoding(m_encoding->currentIndex());
    options.firstRowIsHeader = m_header->isChecked();
    // Until the user picks a separator, the separator field is left untouched, so the reader keeps
    // finding one itself.
    if (m_separatorChosen) {
        const QChar listed = m_separator->currentData().value<QChar>();
        const QString typed = m_otherSeparator->text();
        // A listed entry's character wins. For Other, the typed character is used; an empty edit
        // gives a null character, which the reader treats as "sniff".
        options.separator = !listed.isNull() ? listed : typed.isEmpty() ? QChar() : typed.front();
    }
    return options;
}

void TextImportOptionsPanel::showReading(const TextTableReader &reader)
{
    const QChar used = reader.separator();
    int entry = otherEntry;
    // A separator not among the listed entries shows as Other, with its character typed into the
    // edit.
    for (int i = 0; i < otherEntry; ++i) {
        if (separatorEntries[i].separator == used)
            entry = i;
    }
    m_separator->setCurrentIndex(entry);
    m_otherSeparator->setEnabled(entry == otherEntry);
    if (entry == otherEntry)
        m_otherSeparator->setText(QString(used));
    // The detected encoding is refreshed only when the reader detected it, so a forced encoding
    // leaves the "Detected (…)" label at the last one found.
    if (reader.options().encoding == Encoding::Detected)
        m_detected = reader.encoding();
    m_unclosedLines = reader.unclosedQuoteLines();
    m_unclosedCount = reader.unclosedQuoteCount();
    composeTexts();
}

void TextImportOptionsPanel::composeTexts()
{
    // Items are in separatorEntries order, so index i takes entry i's text.
    for (int i = 0; i < m_separator->count(); ++i)
        m_separator->setItemText(i, Translate(QString::fromLatin1(separatorEntries[i].english)));
    m_encoding->setItemText(
        0, Translate("Detected") + QStringLiteral(" (") + encodingName(m_detected) + u')');
    const QString warning = UnclosedQuoteWarning(m_unclosedLines, m_unclosedCount);
    m_warning->setText(warning);
    // The warning label is hidden when empty, so it takes no room.
    m_warning->setVisible(!warning.isEmpty());
}

void TextImportOptionsPanel::changeEvent(QEvent *event)
{
    // Labels are composed from English at each language change, so the panel follows the installed
    // translator.
    if (event->type() == QEvent::LanguageChange)
        composeTexts();
    QWidget::changeEvent(event);
}
