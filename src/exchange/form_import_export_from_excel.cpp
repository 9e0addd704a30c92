/*
 * Builds the import window, which reads a workbook, a text file or a vCard file into m_table,
 * previews its rows and lists one mapping row per file column with a suggested contact field.
 * ImportFromFile and ImportFromCards each begin with startFile, which drops the previous source. A
 * workbook then goes through OpenWorkbook and ReadSheet; a text file goes through showTextPreview,
 * which ReadTextPreview runs again whenever the options panel changes. The user edits the labels
 * through the list and the field chooser. BitBtn1Click turns them into ContactImport settings,
 * counts the rows already present and runs the import with the controls disabled, while the
 * remaining slots export the store to vCard, CSV or a workbook.
 */
#include "form_import_export_from_excel.h"

#include "contact_import.h"
#include "contact_store.h"
#include "country_list.h"
#include "csv_export.h"
#include "data_set_model.h"
#include "dialogs.h"
#include "export_destination.h"
#include "import_duplicates.h"
#include "import_messages.h"
#include "import_source.h"
#include "progress_display.h"
#include "sheet_table_model.h"
#include "text_import_options_panel.h"
#include "translator.h"
#include "undo_history.h"
#include "vcard_exchange.h"
#include "wait_cursor.h"
#include "widget_helpers.h"
#include "workbook_export.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

namespace {

// Column indices of the mapping list: the file's column name sits in 0 and the contact-field label
// in 1.
enum MappingColumn { FileColumn = 0, LabelColumn = 1 };

// A mapping label the program wrote keeps its English words, so that a language switch while
// the window is open changes nothing about what it imports.
constexpr int englishLabelRole = Qt::UserRole;

// A read-only preview table with 100-pixel columns; both previews are made here and later share
// one model.
QTableView *grid(const char *name, QWidget *parent)
{
    auto *view = new QTableView(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->horizontalHeader()->setDefaultSectionSize(100);
    return view;
}

// One error dialog for every failed export: the path in native separators, then the writer's
// reason on the next line.
void reportUnwritten(const QString &path, const QString &reason)
{
    ShowMessage(Translate("The file could not be written: ") + QDir::toNativeSeparators(path)
            + QLatin1Char('\n') + reason,
        Dialogs::Kind::Error);
}

} // namespace

// The window stays on top but is not modal, so the main window stays usable until an import
// disables it. Every control is created in the initialiser list, before buildControls connects and
// lays them out.
TFormImportExportFromExcel::TFormImportExportFromExcel(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
    , m_label1(NewNamedLabel("Label1", QStringLiteral("Excel Sheets"), this))
    , m_comboBox1(new QComboBox(this))
    , m_label2(
          NewNamedLabel("Label2", QStringLiteral("Excel Original mapped to Contact Manager fields"), this))
    , m_listView1(new QTableWidget(0, 2, this))
    , m_label3(NewNamedLabel("Label3", QStringLiteral("Change Contact Manager Field"), this))
    , m_fields(new QComboBox(this))
    , m_label4(NewNamedLabel("Label4", QStringLiteral("Group Name "), this))
    , m_groupName(new QComboBox(this))
    , m_bitBtn1(new QPushButton("   Import", this))
    , m_bitBtn2(new QPushButton("Exit", this))
    , m_dbGrid(grid("DBGrid", this))
    , m_stringGrid1(grid("StringGrid1", this))
    , m_rowsModel(new SheetTableModel(this))
    , m_textOptions(new TextImportOptionsPanel(this))
{
    setObjectName("FormImportExportFromExcel");
    setWindowTitle("Import contacts from file");
    setModal(false);
    buildControls();
    resize(620, 520);
}

TFormImportExportFromExcel::~TFormImportExportFromExcel() = default;

void TFormImportExportFromExcel::buildControls()
{
    m_comboBox1->setObjectName("ComboBox1");
    m_comboBox1->setEditable(true);
    // activated fires only on a user choice, so picking a sheet from the list reads it.
    connect(m_comboBox1, &QComboBox::activated, this, [this] { ReadSheet(); });
    // A typed sheet name is read once the user leaves the box, Enter or not.
    connect(m_comboBox1->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        // The m_workbook check keeps leaving the hidden box during a text import from wiping that
        // file's mapping, because ReadSheet clears the mapping before it returns. The m_sheetRead
        // comparison keeps a focus change from reading the same sheet again.
        if (m_workbook && m_comboBox1->currentText() != m_sheetRead)
            ReadSheet();
    });

    m_listView1->setObjectName("ListView1");
    m_listView1->setHorizontalHeaderLabels(
        { QStringLiteral("Excel Field"), QStringLiteral("Contact Manager Field") });
    m_listView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listView1->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_listView1->verticalHeader()->hide();
    m_listView1->horizontalHeader()->setStretchLastSection(true);
    m_listView1->horizontalHeader()->setDefaultSectionSize(130);
    // cellClicked also covers a click on the row already selected, which changes no selection but
    // still reloads the chooser.
    connect(
        m_listView1, &QTableWidget::itemSelectionChanged, this, &TFormImportExportFromExcel::ListView1Change);
    connect(m_listView1, &QTableWidget::cellClicked, this, &TFormImportExportFromExcel::ListView1Change);

    m_fields->setObjectName("ComboBoxFieldsContactManager");
    m_fields->setEditable(true);
    m_fields->setEditText(QStringLiteral("none"));
    // editTextChanged fires on each keystroke, so typed text goes into the selected mapping row as
    // it is typed.
    connect(m_fields, &QComboBox::editTextChanged, this,
        &TFormImportExportFromExcel::ComboBoxFieldsContactManagerChange);

    m_groupName->setObjectName("ComboBoxGroupnNameExcel");
    m_groupName->setEditable(true);

    m_bitBtn1->setObjectName("BitBtn1");
    m_bitBtn1->setDefault(true);
    connect(m_bitBtn1, &QPushButton::clicked, this, &TFormImportExportFromExcel::BitBtn1Click);
    m_bitBtn2->setObjectName("BitBtn2");
    connect(m_bitBtn2, &QPushButton::clicked, this, &QDialog::close);

    // Both previews show m_rowsModel and share one grid cell below. showSpreadsheetControls keeps
    // only one of them visible: the column-selecting grid for workbooks, the headerless one
    // otherwise.
    m_dbGrid->setModel(m_rowsModel);
    m_dbGrid->setSelectionBehavior(QAbstractItemView::SelectColumns);
    m_stringGrid1->setModel(m_rowsModel);
    m_stringGrid1->horizontalHeader()->hide();
    m_stringGrid1->verticalHeader()->hide();

    connect(
        m_textOptions, &TextImportOptionsPanel::changed, this, &TFormImportExportFromExcel::ReadTextPreview);

    auto *side = new QVBoxLayout;
    side->addWidget(m_label3);
    side->addWidget(m_fields);
    side->addSpacing(12);
    side->addWidget(m_label4);
    side->addWidget(m_groupName);
    side->addStretch(1);
    side->addWidget(m_bitBtn1);
    side->addWidget(m_bitBtn2);

    auto *layout = new QGridLayout(this);
    layout->addWidget(m_label1, 0, 0);
    layout->addWidget(m_comboBox1, 1, 0);
    // The options panel shares the sheet box's row; startFile hides it, and only a text file shows
    // it, while the sheet box shows only for workbooks.
    layout->addWidget(m_textOptions, 1, 0, 1, 2);
    layout->addWidget(m_label2, 2, 0, 1, 2);
    layout->addWidget(m_listView1, 3, 0);
    layout->addLayout(side, 3, 1);
    layout->addWidget(m_dbGrid, 4, 0, 1, 2);
    layout->addWidget(m_stringGrid1, 4, 0, 1, 2);
    layout->setColumnStretch(0, 1);
    layout->setRowStretch(3, 1);
    layout->setRowStretch(4, 1);
    showSpreadsheetControls(false);
}

void TFormImportExportFromExcel::setContactList(ContactStore *store, QTableView *listGrid)
{
    m_store = store;
    m_listGrid = listGrid;
}

void TFormImportExportFromExcel::showSpreadsheetControls(bool spreadsheet)
{
    m_comboBox1->setVisible(spreadsheet);
    m_label1->setVisible(spreadsheet);
    m_dbGrid->setVisible(spreadsheet);
    m_stringGrid1->setVisible(!spreadsheet);
    m_label2->setText(spreadsheet ? Translate("Excel Original mapped to Contact Manager fields")
                                  : Translate("File columns mapped to Contact Manager fields"));
    m_listView1->horizontalHeaderItem(FileColumn)
        ->setText(spreadsheet ? Translate("Excel field") : Translate("File field"));
}

// Each chooser entry shows the translated word and carries the English word as data;
// ComboBoxFieldsContactManagerChange copies that data into the mapping row. The blocker keeps
// clear and setEditText from writing into the selected mapping row. The chooser starts on the
// first target word.
void TFormImportExportFromExcel::rebuildTargetList()
{
    const QSignalBlocker blocker(m_fields);
    m_fields->clear();
    for (const QString &word : std::as_const(m_targetWords))
        m_fields->addItem(Translate(word), word);
    m_fields->setEditText(Translate(m_targetWords.first()));
}

// Resetting the suggester makes its first-column and first-address rules start again for the next
// header.
void TFormImportExportFromExcel::clearMapping()
{
    m_suggester.reset();
    m_listView1->setRowCount(0);
}

// Target words are fetched before the chooser is rebuilt, so it shows the current ones. The group
// name defaults to the file name, e.g. "friends.csv". The model is detached before m_table is
// emptied, so the view never reads a table being replaced.
void TFormImportExportFromExcel::startFile(const QString &path)
{
    m_targetWords = ContactImport::targetWords();
    clearMapping();
    rebuildTargetList();
    m_groupName->setEditText(QFileInfo(path).fileName());
    m_rowsModel->setTable(nullptr);
    m_workbook.reset();
    m_table = {};
    m_textReader.reset();
    m_textOptions->reset();
    m_textOptions->hide();
}

// The window is hidden as well, so a refused file leaves no stale mapping on screen.
bool TFormImportExportFromExcel::refuseFile(ReadFailure failure, const QString &path)
{
    if (failure == ReadFailure::None)
        return false;
    ShowMessage(Translate(ReadFailureText(failure)) + QLatin1Char('\n') + QDir::toNativeSeparators(path),
        Dialogs::Kind::Error);
    hide();
    return true;
}

// Centres the frame on the screen's available area, then raises and activates the window so that
// it comes to the front.
void TFormImportExportFromExcel::showCentred()
{
    if (const QScreen *screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    show();
    raise();
    activateWindow();
}

// ImportSource decides between workbook and text. A workbook keeps its reader for sheet changes. A
// text file keeps the preview rows in m_table and the reader that the import runs over the whole
// file.
bool TFormImportExportFromExcel::ImportFromFile(const QString &path)
{
    WaitCursor wait;
    startFile(path);
    ImportSource source = ImportSource::open(path);
    if (refuseFile(source.failure, path))
        return false;
    showSpreadsheetControls(source.isWorkbook());
    if (source.isWorkbook()) {
        m_workbook = std::move(source.workbook);
        // A workbook with no sheet names returns false here without a message, and the window is
        // not shown.
        if (!OpenWorkbook())
            return false;
        ReadSheet();
    } else {
        m_table = std::move(source.text);
        m_textReader = std::move(source.textReader);
        m_textOptions->show();
        showTextPreview();
    }
    showCentred();
    return true;
}

// Bytes are decoded only when the file was read; either failure goes through refuseFile. The
// mapping's file column shows the translated card field, and a field that is not a target word
// maps to "none".
bool TFormImportExportFromExcel::ImportFromCards(const QString &path)
{
    WaitCursor wait;
    startFile(path);
    QByteArray bytes;
    ReadFailure failure = ImportSource::readBytes(path, bytes);
    if (failure == ReadFailure::None)
        failure = VcardExchange::readTable(bytes, m_cardReader, CountryList::load(), m_table);
    if (refuseFile(failure, path))
        return false;
    // No text reader is kept, so BitBtn1Click imports these rows straight from m_table.
    showSpreadsheetControls(false);
    // A card says which field each value is: no guessing.
    for (const QString &name : m_table.columnNames)
        addMappingRow(Translate(name), m_targetWords.contains(name) ? name : QStringLiteral("none"));
    m_rowsModel->setTable(&m_table);
    showCentred();
    return true;
}

// Fills the box with the sheet names and selects the first one without a signal; the caller reads
// that sheet itself.
bool TFormImportExportFromExcel::OpenWorkbook()
{
    const QSignalBlocker blocker(m_comboBox1);
    m_comboBox1->clear();
    m_comboBox1->addItems(m_workbook->sheetNames());
    if (m_comboBox1->count() > 0)
        m_comboBox1->setCurrentIndex(0);
    return m_comboBox1->count() > 0;
}

// The sheet is found by name in the reader's list. m_sheetRead is set before reading, so a failed
// name is not retried when focus leaves the box.
void TFormImportExportFromExcel::ReadSheet()
{
    clearMapping();
    m_rowsModel->setTable(nullptr);
    if (!m_workbook)
        return;
    const QString sheet = m_comboBox1->currentText();
    m_sheetRead = sheet;
    const ReadFailure failure = m_workbook->readSheet(m_workbook->sheetNames().indexOf(sheet), m_table);
    // The model is attached even after a failure, so the preview shows whatever the reader left in
    // the table.
    m_rowsModel->setTable(&m_table);
    // Another sheet of the workbook may still be imported.
    if (failure == ReadFailure::EmptySheet || failure == ReadFailure::FormulaResultsMissing) {
        ShowMessage(Translate(ReadFailureText(failure)) + QLatin1Char('\n') + sheet, Dialogs::Kind::Warning);
        return;
    }
    // Any other failure closes the window; closeEvent then drops the workbook through FormClose.
    if (failure != ReadFailure::None) {
        ShowMessage(
            Translate("Unable to read data from Excel!") + QLatin1Char('\n') + sheet, Dialogs::Kind::Error);
        close();
        return;
    }
    suggestColumns();
    // Selecting the first row loads its label into the chooser and highlights its column in the
    // preview.
    if (m_listView1->rowCount() > 0)
        m_listView1->selectRow(0);
}

// Runs on every options change: the reader re-reads its preview into m_table with the new options.
// A failure only warns, and the preview is still rebuilt from whatever the table now holds.
void TFormImportExportFromExcel::ReadTextPreview()
{
    m_rowsModel->setTable(nullptr);
    m_textReader->setOptions(m_textOptions->options());
    const ReadFailure failure = m_textReader->preview(m_table);
    if (failure != ReadFailure::None)
        ShowMessage(Translate(ReadFailureText(failure)) + QLatin1Char('\n')
                + QDir::toNativeSeparators(m_textReader->path()),
            Dialogs::Kind::Warning);
    showTextPreview();
}

// Without a header row the columns are named by number before suggesting, so each column still
// gets a mapping row.
void TFormImportExportFromExcel::showTextPreview()
{
    clearMapping();
    if (!m_textReader->options().firstRowIsHeader)
        NameColumnsByNumber(m_table);
    suggestColumns();
    m_rowsModel->setTable(&m_table);
    m_textOptions->showReading(*m_textReader);
}

// suggestAll takes the whole header, so known address-book layouts are recognised; its labels pair
// with the column names by position.
void TFormImportExportFromExcel::suggestColumns()
{
    const QStringList labels = m_suggester.suggestAll(m_table.columnNames);
    for (qsizetype column = 0; column < labels.size(); ++column)
        addMappingRow(m_table.columnNames.at(column), labels.at(column));
}

// The label shows in the current language, while englishLabelRole keeps the English word for
// mappingLabels.
void TFormImportExportFromExcel::addMappingRow(const QString &columnName, const QString &englishLabel)
{
    const int row = m_listView1->rowCount();
    m_listView1->insertRow(row);
    m_listView1->setItem(row, FileColumn, new QTableWidgetItem(columnName));
    auto *item = new QTableWidgetItem(Translate(englishLabel));
    item->setData(englishLabelRole, englishLabel);
    m_listView1->setItem(row, LabelColumn, item);
}

// Mapping rows were added one per column in order, so row n highlights preview column n. Setting
// the chooser's text calls ComboBoxFieldsContactManagerChange, which returns at once because the
// text already matches.
void TFormImportExportFromExcel::ListView1Change()
{
    const int row = m_listView1->currentRow();
    if (row < 0 || !m_listView1->item(row, LabelColumn))
        return;
    if (m_workbook)
        m_dbGrid->selectColumn(row);
    m_fields->setEditText(m_listView1->item(row, LabelColumn)->text());
}

// A chooser entry stores its English word, e.g. picking the translated "Name" stores "Name". Free
// text matches no entry, so the role is cleared and mappingLabels uses the typed text as it
// stands.
void TFormImportExportFromExcel::ComboBoxFieldsContactManagerChange(const QString &text)
{
    const int row = m_listView1->currentRow();
    QTableWidgetItem *item = m_listView1->item(row, LabelColumn);
    if (row < 0 || !item || item->text() == text)
        return;
    item->setText(text);
    const int entry = m_fields->findText(text);
    item->setData(englishLabelRole, entry >= 0 ? m_fields->itemData(entry) : QVariant());
}

// A text file is counted whole, not only the rows its preview shows.
int TFormImportExportFromExcel::presentInFile(
    const ContactImport::Settings &settings, const ImportDuplicates &present, ContactImport::CountedRows &counted)
{
    // Workbook and vCard rows are all in m_table. A text reader is restarted because its preview
    // has read only the start of the file.
    if (!m_textReader)
        return ContactImport::countPresent(m_table, settings, present, &counted);
    m_textReader->start();
    return ContactImport::countPresent(*m_textReader, settings, present, &counted);
}

// English labels are translated at the current language, as BitBtn1Click translates the targets,
// so a language switch leaves label and target matching.
QStringList TFormImportExportFromExcel::mappingLabels() const
{
    QStringList labels;
    for (int row = 0; row < m_listView1->rowCount(); ++row) {
        const QTableWidgetItem *item = m_listView1->item(row, LabelColumn);
        const QString english = item->data(englishLabelRole).toString();
        labels << (english.isEmpty() ? item->text() : Translate(english));
    }
    return labels;
}

// The import lets the message loop run for its cancel button; meanwhile nothing else may
// change the tables it writes, so the main window's pages and menus wait too.
void TFormImportExportFromExcel::setImporting(bool importing)
{
    // QPointer gives null once the list grid is gone; then only this window's controls are
    // disabled.
    m_importing = importing;
    QList<QWidget *> controls = { m_bitBtn1, m_bitBtn2, m_comboBox1, m_listView1, m_textOptions };
    if (auto *main = qobject_cast<QMainWindow *>(m_listGrid ? m_listGrid->window() : nullptr))
        controls << main->centralWidget() << main->menuBar();
    for (QWidget *control : controls) {
        if (control)
            control->setEnabled(!importing);
    }
}

// m_importing stops a second click while the running import lets the message loop run. Repeated
// columns are joined only for text and vCard sources. The name check comes before the duplicate
// count, so a mapping without "Name" reads no file.
void TFormImportExportFromExcel::BitBtn1Click()
{
    if (m_importing || !m_store)
        return;
    ContactImport::Settings settings;
    settings.mappingLabels = mappingLabels();
    for (const QString &word : std::as_const(m_targetWords))
        settings.targets << Translate(word);
    settings.groupName = m_groupName->currentText();
    settings.joinRepeatedColumns = !m_workbook;
    if (!ContactImport::hasNameColumn(settings)) {
        ShowMessage(Translate("ERROR: field \"Name\" must de defined."));
        return;
    }
    // The duplicate set lives on this stack frame; settings only points to it, so it outlives the
    // count and the run.
    ImportDuplicates present = ImportDuplicates::of(*m_store);
    settings.duplicates = &present;
    ContactImport::CountedRows counted;
    settings.skipPresent = ImportMessages::askSkipPresent(presentInFile(settings, present, counted));
    settings.counted = &counted;
    // Taken after presentInFile has read the whole text file.
    if (m_textReader)
        settings.expectedRows = m_textReader->rowsRead();
    setImporting(true);
    ProgressDisplay &progress = ProgressDisplay::instance();
    progress.setCaption(Translate("Import contacts from file"));
    // The undo step exists exactly while run executes; the optional lets it end before the
    // controls come back and the report appears.
    std::optional<UndoHistory::Addition> undoStep(std::in_place, UndoHistory::of(*m_store));
    // Rewound again, because the counting pass read the reader to its end.
    if (m_textReader)
        m_textReader->start();
    const ContactImport::Result result = m_textReader
        ? ContactImport::run(*m_store, *m_textReader, settings, progress)
        : ContactImport::run(*m_store, m_table, settings, progress);
    undoStep.reset();
    setImporting(false);
    // Only a text reader can report unclosed quotes; other sources report none.
    const QString quotes = m_textReader
        ? UnclosedQuoteWarning(m_textReader->unclosedQuoteLines(), m_textReader->unclosedQuoteCount())
        : QString();
    ImportMessages::report(result, quotes);
}

// Either file type goes through ImportFromFile, which tells a workbook from text by the file
// itself.
void TFormImportExportFromExcel::BitBtnFromTextFileClick()
{
    const QString path = Dialogs::instance().chooseOpenFile(
        Translate("Import contacts from file"), QString(),
        Translate("Text file (*.csv *.txt *.tsv)") + QStringLiteral(";;") + Translate("All files (*)"));
    if (!path.isEmpty())
        ImportFromFile(path);
}

void TFormImportExportFromExcel::BitBtnImportFromExcelClick()
{
    const QString path = Dialogs::instance().chooseOpenFile(
        Translate("Import contacts from file"), QString(), Translate("Workbook (*.xls *.xlsx *.ods)"));
    if (!path.isEmpty())
        ImportFromFile(path);
}

void TFormImportExportFromExcel::setCardCodec(
    VcardExchange::CardReader reader, VcardExchange::CardWriter writer)
{
    m_cardReader = std::move(reader);
    m_cardWriter = std::move(writer);
}

// Without a codec the command does nothing, not even open a dialog.
void TFormImportExportFromExcel::BitBtnFromVCardFileClick()
{
    if (!hasCardCodec())
        return;
    const QString path = Dialogs::instance().chooseOpenFile(
        Translate("Import contacts from file"), QString(), Translate("vCard file (*.vcf)"));
    if (!path.isEmpty())
        ImportFromCards(path);
}

// The whole store is written through the codec's writer; a failure names the file and the writer's
// reason.
void TFormImportExportFromExcel::BitBtnExportToVCardClick()
{
    if (!m_store || !hasCardCodec())
        return;
    const QString path = ExportDestination::choose(
        Translate("Export to vCard"), Translate("vCard file (*.vcf)"), QStringLiteral("vcf"));
    if (path.isEmpty())
        return;
    WaitCursor wait;
    QString error;
    if (!VcardExchange::write(*m_store, path, m_cardWriter, &error))
        reportUnwritten(path, error);
}

void TFormImportExportFromExcel::BitBtnExportToCVSClick()
{
    if (!m_store)
        return;
    const QString path = ExportDestination::choose(
        Translate("Export to CSV"), Translate("Comma Separated File (*.csv)"), QStringLiteral("csv"));
    if (path.isEmpty())
        return;
    WaitCursor wait;
    QString error;
    if (!CsvExport::write(*m_store, path, &error))
        reportUnwritten(path, error);
}

// Needs the list grid, because its visible columns decide what the workbook contains.
void TFormImportExportFromExcel::BitBtnExportToExcelClick()
{
    if (!m_store || !m_listGrid)
        return;
    const QString path = ExportDestination::choose(
        Translate("Export to Excel"), Translate("Excel Workbook (*.xlsx)"), QStringLiteral("xlsx"));
    if (path.isEmpty())
        return;
    ExportGridToExcel(m_listGrid, path, Translate("Contacts"));
}

// Columns follow the grid's visual order and skip hidden ones, pairing each heading with the
// model's field name. For example, visible Name and Mobile give Name, Mobile, then Group with a
// translated heading.
bool TFormImportExportFromExcel::ExportGridToExcel(
    QTableView *grid, const QString &path, const QString &sheetName)
{
    const auto *model = qobject_cast<const DataSetModel *>(grid->model());
    if (!model || !m_store)
        return false;
    WaitCursor wait;
    QVector<WorkbookExport::Column> columns;
    const QHeaderView *header = grid->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (!grid->isColumnHidden(column))
            columns.append({ model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(),
                model->fieldName(column) });
    }
    // The list shows no group; the workbook keeps it, so that importing it again restores it.
    const QString group = QStringLiteral("Group");
    if (std::none_of(
            columns.begin(), columns.end(), [&](const WorkbookExport::Column &c) { return c.field == group; }))
        columns.append({ Translate(group), group });
    QString error;
    if (WorkbookExport::write(*m_store, columns, sheetName, path, &error))
        return true;
    reportUnwritten(path, error);
    return false;
}

// Ignoring the close during an import also covers the Exit button and the close that ReadSheet can
// call.
void TFormImportExportFromExcel::closeEvent(QCloseEvent *event)
{
    if (m_importing) {
        event->ignore();
        return;
    }
    FormClose();
    QDialog::closeEvent(event);
}

// The model is detached before the sources are dropped; the mapping list and the chooser stay
// until the next file.
void TFormImportExportFromExcel::FormClose()
{
    m_rowsModel->setTable(nullptr);
    m_workbook.reset();
    m_textReader.reset();
    m_table = {};
}
