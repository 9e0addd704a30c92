/*
 * Drives the import and export window end to end through its named child controls: each test
 * writes a small file into the fixture's folder, opens it with ImportFromFile or ImportFromCards,
 * checks the column-to-field mapping table and the preview grid, clicks the import button and
 * reads back what reached the contact store. Dialog text is checked through the fixture's
 * dialogs.shown list, while dialogs.fileAnswers and dialogs.yesNoAnswers supply the answers to
 * file and yes/no questions in the order they are asked. Exports are run by calling the click
 * handlers directly, and the written files are reopened with ImportSource or imported again. The
 * expected contact lists assume the store holds no memberships when each test starts.
 */
#include "form_import_export_from_excel.h"

#include "dictionary.h"
#include "import_source.h"
#include "import_window_fixture.h"
#include "language_state.h"
#include "progress_display.h"
#include "qt_printers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace {

using Rows = std::vector<QStringList>;

// The message at the end of an import.
QString importedMessage(int imported, int skipped = 0, int refused = 0)
{
    // Comparisons with dialogs.shown are exact, so the wording and line breaks must match the
    // window's summary; importedMessage(2, 0, 1) gives "Number of contacts imported: 2", then
    // "Skipped as already present: 0", then "Refused for having no name: 1".
    return QStringLiteral("Number of contacts imported: %1\nSkipped as already present: %2\n"
                          "Refused for having no name: %3")
        .arg(imported)
        .arg(skipped)
        .arg(refused);
}

// Helpers on top of the fixture that read the window's state in plain strings, so each test can
// compare whole tables with one EXPECT_EQ.
class ImportWindowTest : public ImportWindowFixture {
protected:
    // findChild searches every descendant by object name; a missing control is reported with its
    // name, the test carries on, and the caller gets a null pointer.
    template <typename T> T *control(const char *name)
    {
        T *found = window.findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    // Bytes are written exactly as given, with no text-mode conversion, so "\r\n" endings and
    // non-UTF-8 bytes reach the reader unchanged; the QFile closes when it goes out of scope, so
    // the data is on disk before the caller opens the path.
    QString writeFile(const char *name, const QByteArray &bytes)
    {
        const QString path = folder.filePath(QString::fromLatin1(name));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }
    // Each row becomes a pair of the file's column name (column 0) and the field label shown for
    // it (column 1); labels are compared as displayed text, so expectations follow the current
    // language.
    Rows mapping()
    {
        Rows rows;
        QTableWidget *list = window.mappingList();
        for (int row = 0; row < list->rowCount(); ++row)
            rows.push_back({ list->item(row, 0)->text(), list->item(row, 1)->text() });
        return rows;
    }
    // The row has to be selected first, because the field chooser edits the label of the selected
    // row; setting its edit text then rewrites that row's label, as the check after the first
    // import shows.
    void chooseTarget(int row, const QString &target)
    {
        window.mappingList()->selectRow(row);
        control<QComboBox>("ComboBoxFieldsContactManager")->setEditText(target);
    }
    // Rows come out in membership-cache order, which the tests expect to be import order; each
    // entry's OrderPhotos finds its contact, giving name, mobile number and the group the cache
    // reports for that entry.
    Rows contacts()
    {
        Rows all;
        for (const valoresDeTabelas &entry : store().membershipCache()) {
            const auto contact = store().contactCache().find(entry.OrderPhotos);
            all.push_back({ contact->Name, contact->PhoneMobile, store().membershipCache().groupOf(entry) });
        }
        return all;
    }
};

} // namespace

TEST_F(ImportWindowTest, TextFileImportsTheMappedColumnsIntoTheFileGroup)
{
    // The last data row has an empty first field, so under the Name mapping it is refused, which
    // gives the 2/0/1 counts below.
    const QString path
        = writeFile("list.csv", "Nome;Telemovel;Contact\r\nAna;912;x\r\nRui;913;y\r\n;914;z\r\n");
    // A text file uses the StringGrid1 preview; the workbook grid DBGrid and the sheet chooser
    // ComboBox1 stay hidden.
    ASSERT_TRUE(window.ImportFromFile(path));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(control<QTableView>("StringGrid1")->isVisibleTo(&window));
    EXPECT_FALSE(control<QTableView>("DBGrid")->isVisibleTo(&window));
    EXPECT_FALSE(control<QComboBox>("ComboBox1")->isVisibleTo(&window));
    EXPECT_EQ(window.mappingList()->horizontalHeaderItem(0)->text(), "File field");
    // The group name is offered as the file name, and the stored group becomes "GROUP:\\" followed
    // by it.
    EXPECT_EQ(control<QComboBox>("ComboBoxGroupnNameExcel")->currentText(), "list.csv");
    EXPECT_EQ(
        mapping(), Rows({ { "Nome", "Name" }, { "Telemovel", "Mobile Phone" }, { "Contact", "Mobile Phone" } }));

    // Choosing a row shows its label; changing the chooser changes the row's label.
    window.mappingList()->selectRow(1);
    EXPECT_EQ(control<QComboBox>("ComboBoxFieldsContactManager")->currentText(), "Mobile Phone");
    // Without this, two columns would map to Mobile Phone; setting "Contact" to none leaves only
    // the Telemovel numbers.
    chooseTarget(2, "none");
    EXPECT_EQ(mapping()[2], QStringList({ "Contact", "none" }));

    control<QPushButton>("BitBtn1")->click();
    EXPECT_EQ(dialogs.shown, QStringList({ importedMessage(2, 0, 1) }));
    EXPECT_EQ(
        contacts(), Rows({ { "Ana", "912", "GROUP:\\list.csv" }, { "Rui", "913", "GROUP:\\list.csv" } }));
    // The window stays open after an import, so the user can import again without reopening it.
    EXPECT_TRUE(window.isVisible());
}

// The separator, the encoding and the header row can be corrected: the preview and the mapping
// follow at once, and the import reads the file as the preview shows it.
TEST_F(ImportWindowTest, TextReadingChoicesReReadThePreview)
{
    // "José, Ana" contains a comma, so the separator choice decides whether it is one field or
    // two.
    ASSERT_TRUE(window.ImportFromFile(
        writeFile("list.csv", QStringLiteral("Nome;Telemovel\r\nJosé, Ana;912\r\n").toUtf8())));
    EXPECT_TRUE(control<QWidget>("TextImportOptions")->isVisibleTo(&window));
    auto *separator = control<QComboBox>("ComboBoxSeparator");
    auto *encoding = control<QComboBox>("ComboBoxEncoding");
    auto *grid = control<QTableView>("StringGrid1");
    // Setting the index from code does not emit activated, which Qt sends only for user choices,
    // so the lambda emits it to make the window react as it would to a click.
    const auto choose = [](QComboBox *combo, int index) {
        combo->setCurrentIndex(index);
        Q_EMIT combo->activated(index);
    };
    EXPECT_EQ(separator->currentText(), "Semicolon (;)");
    EXPECT_EQ(encoding->currentText(), "Detected (UTF-8)");
    EXPECT_EQ(mapping(), Rows({ { "Nome", "Name" }, { "Telemovel", "Mobile Phone" } }));

    // The results show index 1 splits on commas: the header has no comma and becomes one column,
    // while the data row splits into "José" and " Ana;912" with its leading space kept.
    choose(separator, 1);
    EXPECT_EQ(mapping(), Rows({ { "Nome;Telemovel", "Name" } }));
    EXPECT_EQ(grid->model()->index(0, 1).data().toString(), " Ana;912");
    // Index 3 reads the bytes as a single-byte encoding, so the two UTF-8 bytes of "é" show as
    // "Ã©".
    choose(encoding, 3);
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), QStringLiteral("JosÃ©"));

    // Index 3 takes its separator from EditOtherSeparator; "|" never occurs in the file, so each
    // line is one column.
    choose(separator, 3);
    auto *other = control<QLineEdit>("EditOtherSeparator");
    other->setText("|");
    // setText does not emit textEdited, which Qt sends only for user edits, so it is emitted here.
    Q_EMIT other->textEdited("|");
    EXPECT_EQ(mapping(), Rows({ { "Nome;Telemovel", "Name" } }));
    EXPECT_EQ(grid->model()->columnCount(), 1);

    // Back to the first separator and the detected encoding; once the first row stops being names,
    // the header line becomes data and the columns are called "Column 1" and "Column 2", mapped as
    // the suggester maps two empty names.
    choose(separator, 0);
    choose(encoding, 0);
    control<QCheckBox>("CheckBoxFirstRowNames")->setChecked(false);
    EXPECT_EQ(mapping(), Rows({ { "Column 1", "Name" }, { "Column 2", "none" } }));
    chooseTarget(1, "Mobile Phone");
    control<QPushButton>("BitBtn1")->click();
    // Two contacts: the former header line "Nome;Telemovel" now imports as a contact too.
    const QString counts
        = "Number of contacts imported: 2\nSkipped as already present: 0\nRefused for having no name: 0";
    EXPECT_EQ(dialogs.shown, QStringList({ counts }));
    EXPECT_EQ(contacts(),
        Rows({ { "Nome", "Telemovel", "GROUP:\\list.csv" }, { "José, Ana", "912", "GROUP:\\list.csv" } }));
}

// A quote never closed takes only its own line, and the user is told which.
TEST_F(ImportWindowTest, UnclosedQuoteIsNamedAndTakesOnlyItsLine)
{
    ASSERT_TRUE(window.ImportFromFile(writeFile("list.csv", "Nome;Telemovel\r\n\"Ana;912\r\nRui;913\r\n")));
    const QString warning = "A quote is never closed; these lines were read as written: 2";
    EXPECT_TRUE(control<QLabel>("LabelTextWarning")->isVisibleTo(&window));
    EXPECT_EQ(control<QLabel>("LabelTextWarning")->text(), warning);
    chooseTarget(1, "Mobile Phone");
    control<QPushButton>("BitBtn1")->click();
    // The unclosed-quote warning repeats at the end of the import summary, after a line break.
    EXPECT_EQ(dialogs.shown,
        QStringList({ "Number of contacts imported: 2\nSkipped as already present: 0\n"
                      "Refused for having no name: 0\n"
            + warning }));
    EXPECT_EQ(
        contacts(), Rows({ { "\"Ana", "912", "GROUP:\\list.csv" }, { "Rui", "913", "GROUP:\\list.csv" } }));
}

TEST_F(ImportWindowTest, WithoutANameColumnNothingIsImported)
{
    ASSERT_TRUE(window.ImportFromFile(writeFile("list.csv", "Nome;Telemovel\r\nAna;912\r\n")));
    // The lower-case "name" matches no field label, so no column maps to Name and the import
    // refuses to start.
    chooseTarget(0, "name");
    control<QPushButton>("BitBtn1")->click();
    // The error text is compared character for character with what the window shows.
    EXPECT_EQ(dialogs.shown, QStringList({ "ERROR: field \"Name\" must de defined." }));
    EXPECT_TRUE(contacts().empty());
}

// The labels the window wrote keep meaning the same field when the language changes meanwhile.
TEST_F(ImportWindowTest, LanguageSwitchWhileOpenKeepsTheMapping)
{
    // Loads the translation table, so switching language changes the labels the window displays.
    Dictionary::instance().load(QStringLiteral(SENDALIX_DATA_DIR "/inglPort.tra"));
    ASSERT_TRUE(window.ImportFromFile(writeFile("list.csv", "Nome;Telemovel;Other\r\nAna;912;x\r\n")));
    chooseTarget(1, "Mobile Phone");
    // The third column gets a hand-typed label that names no field, so it adds nothing to the
    // contact.
    chooseTarget(2, "name");
    // The labels were written in English; switching to Portuguese before the click checks that
    // Mobile Phone still means the mobile field.
    LanguageState::instance().setLanguageIsEnglish(false);
    control<QPushButton>("BitBtn1")->click();
    // The language state is a shared instance, so English is restored before later checks and
    // tests read labels.
    LanguageState::instance().setLanguageIsEnglish(true);
    // A label typed by hand is taken as typed: in Portuguese "name" names no field.
    EXPECT_EQ(contacts(), Rows({ { "Ana", "912", "GROUP:\\list.csv" } }));
}

TEST_F(ImportWindowTest, WorkbookShowsItsSheetsAndReadsTheChosenOne)
{
    // The workbook comes from the shared fixtures folder, not from the test's own folder.
    const QString path = QDir(QStringLiteral(SENDALIX_EXCHANGE_FIXTURES)).filePath("contacts.xlsx");
    ASSERT_TRUE(window.ImportFromFile(path));
    auto *sheets = control<QComboBox>("ComboBox1");
    EXPECT_TRUE(sheets->isVisibleTo(&window));
    EXPECT_TRUE(control<QTableView>("DBGrid")->isVisibleTo(&window));
    // A workbook's mapping header says "Excel field" where a text file's says "File field".
    EXPECT_EQ(window.mappingList()->horizontalHeaderItem(0)->text(), "Excel field");
    EXPECT_EQ(sheets->count(), 2);
    EXPECT_EQ(mapping(),
        Rows({ { "Name", "Name" }, { "Mobile Phone", "Mobile Phone" }, { "Birthday", "none" },
            { "Score", "none" } }));
    EXPECT_EQ(control<QLabel>("Label2")->text(), "Excel Original mapped to Contact Manager fields");

    // As with the text choices, activated is emitted by hand because setCurrentIndex alone does
    // not send it.
    sheets->setCurrentIndex(1);
    Q_EMIT sheets->activated(1);
    EXPECT_EQ(mapping(), Rows({ { "Nome", "Name" }, { "Telemovel", "Mobile Phone" } }));
    control<QPushButton>("BitBtn1")->click();
    EXPECT_EQ(dialogs.shown, QStringList({ importedMessage(1) }));
    // Only the second sheet's single contact is imported, with its non-ASCII name kept intact.
    EXPECT_EQ(contacts(), Rows({ { "Çelik Öz", "961000222", "GROUP:\\contacts.xlsx" } }));
}

// A sheet whose text formulas have no stored results is refused with the reason; the window
// stays open for the workbook's other sheets.
TEST_F(ImportWindowTest, ASheetWithoutFormulaResultsIsRefusedAndAnotherCanBeRead)
{
    // An .xls fixture whose text formulas have no stored results.
    const QString path = QDir(QStringLiteral(SENDALIX_EXCHANGE_FIXTURES)).filePath("shared_formulas.xls");
    ASSERT_TRUE(window.ImportFromFile(path));
    // The reason comes from ReadFailureText, so the test follows its wording; the refused sheet is
    // named on the line below.
    EXPECT_EQ(dialogs.shown,
        QStringList({ ReadFailureText(ReadFailure::FormulaResultsMissing) + QStringLiteral("\nTextos") }));
    EXPECT_TRUE(window.isVisible());
    // Nothing is mapped while the refused sheet is selected, so the import button has no columns
    // to use.
    EXPECT_EQ(mapping(), Rows());

    auto *sheets = control<QComboBox>("ComboBox1");
    sheets->setCurrentIndex(1);
    Q_EMIT sheets->activated(1);
    // The workbook's other sheet reads normally and gives five columns.
    EXPECT_EQ(mapping().size(), 5u);
}

TEST_F(ImportWindowTest, UnreadableFilesAreNamedAndTheWindowStaysHidden)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *reason;
    };
    const Case cases[] = {
        { "empty.csv", QByteArray(), "The file is empty:" },
        { "binary.csv", QByteArray("\x01\x00\x02\x00", 4),
            "The file is neither a text file nor a workbook:" },
    };
    for (const Case &c : cases) {
        // dialogs.shown accumulates across calls, so it is cleared for each case.
        dialogs.shown.clear();
        const QString path = writeFile(c.name, c.bytes);
        EXPECT_FALSE(window.ImportFromFile(path)) << c.name;
        EXPECT_FALSE(window.isVisible()) << c.name;
        // The path in the message uses the platform's native separators.
        EXPECT_EQ(dialogs.shown,
            QStringList({ QString::fromLatin1(c.reason) + "\n" + QDir::toNativeSeparators(path) }))
            << c.name;
    }
}

TEST_F(ImportWindowTest, ExportsWriteTheListWhereTheUserChose)
{
    // AppendContact takes name, mobile number, prefix and country, then the group.
    ASSERT_TRUE(store().AppendContact({ "Ana", "912", "351", "Portugal" }, "GROUP:\\Family"));
    list->RefreshList();

    // The answer has no extension; each export adds its own, giving list.csv here and list.xlsx
    // below.
    dialogs.fileAnswers = { folder.filePath("list") };
    window.BitBtnExportToCVSClick();
    EXPECT_TRUE(QFile::exists(folder.filePath("list.csv")));

    dialogs.fileAnswers = { folder.filePath("list") };
    window.BitBtnExportToExcelClick();
    ImportSource book = ImportSource::open(folder.filePath("list.xlsx"));
    ASSERT_TRUE(book.isWorkbook());
    EXPECT_EQ(book.workbook->sheetNames(), QStringList({ "Contacts" }));
    SheetTable table;
    ASSERT_EQ(book.workbook->readSheet(0, table), ReadFailure::None);
    // The workbook's column order differs from AppendContact's: the number comes after the country
    // and prefix.
    EXPECT_EQ(table.columnNames, QStringList({ "Name", "Country", "Prefix", "Number", "Group" }));
    EXPECT_EQ(table.rows, Rows({ { "Ana", "Portugal", "351", "912", "GROUP:\\Family" } }));

    // The folder does not exist, so the CSV export fails and shows exactly one message.
    dialogs.fileAnswers = { folder.filePath("no/such/folder/list.csv") };
    window.BitBtnExportToCVSClick();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown.first().startsWith("The file could not be written: "))
        << dialogs.shown.first().toStdString();
}

// With a vCard codec the card commands import and export through the same window.
TEST_F(ImportWindowTest, CardFilesImportWithTheirFieldsMapped)
{
    // Lines in a "name|number" form that only this test's decoder understands.
    const QString path = writeFile("phone.vcf", "Ana|912\nRui|913\n");
    dialogs.fileAnswers = { path };
    window.BitBtnFromVCardFileClick();
    // Without a codec the command returns quietly and the window stays hidden.
    EXPECT_FALSE(window.isVisible()); // no codec: nothing happens

    // The decoder makes one card per non-empty line from the parts before and after "|"; the
    // encoder writes just the name.
    window.setCardCodec(
        [](const QByteArray &bytes) {
            std::vector<VcardExchange::Card> cards;
            for (const QString &line : QString::fromUtf8(bytes).split(u'\n', Qt::SkipEmptyParts))
                cards.push_back({ line.section(u'|', 0, 0), line.section(u'|', 1, 1) });
            return cards;
        },
        [](const VcardExchange::Card &card) { return card.name + u'\n'; });
    ASSERT_TRUE(window.ImportFromCards(path));
    // Cards arrive as fixed columns that map to themselves; "Number taken" maps to none.
    EXPECT_EQ(mapping(),
        Rows({ { "Name", "Name" }, { "Mobile Phone", "Mobile Phone" }, { "Prefix", "Prefix" },
            { "Country", "Country" }, { "Group", "Group" }, { "Number taken", "none" } }));
    EXPECT_EQ(control<QComboBox>("ComboBoxGroupnNameExcel")->currentText(), "phone.vcf");
    control<QPushButton>("BitBtn1")->click();
    EXPECT_EQ(dialogs.shown, QStringList({ importedMessage(2) }));
    EXPECT_EQ(
        contacts(), Rows({ { "Ana", "912", "GROUP:\\phone.vcf" }, { "Rui", "913", "GROUP:\\phone.vcf" } }));

    dialogs.shown.clear();
    // A lone newline splits into no parts under SkipEmptyParts, so the decoder returns no cards
    // and the import is refused.
    const QString empty = writeFile("empty.vcf", "\n");
    EXPECT_FALSE(window.ImportFromCards(empty));
    EXPECT_EQ(dialogs.shown, QStringList({ "The file holds no vCard:\n" + QDir::toNativeSeparators(empty) }));
}

namespace {
// Notes, when the import shows it, whether the main window's page still takes input.
class WatchingProgress final : public ProgressDisplay {
public:
    // Installs itself as the progress display for as long as it lives; the destructor removes it
    // so nothing later calls a destroyed object.
    explicit WatchingProgress(QWidget *page)
        : m_page(page)
    {
        ProgressDisplay::install(this);
    }
    ~WatchingProgress() override { ProgressDisplay::install(nullptr); }
    void setCaption(const QString &) override { }
    void setCancelVisible(bool) override { }
    void setSource(Source) override { }
    void setPosition(int) override { }
    int position() const override { return 0; }
    // The page's enabled state is sampled at the moment the import shows its progress.
    void show() override { pageEnabledDuringImport = m_page->isEnabled(); }
    void tick() override { }
    bool cancelled() const override { return false; }
    void close() override { }

    // Starts true, so if the import never shows progress the later EXPECT_FALSE fails.
    bool pageEnabledDuringImport = true;

private:
    QWidget *m_page;
};
}

// The list cannot be edited while the import writes the tables, and takes input again after.
TEST_F(ImportWindowTest, MainWindowWaitsWhileImporting)
{
    QMainWindow main;
    // The page leaves the fixture's ownership; QMainWindow takes ownership of its central widget,
    // so main deletes it at the end of the test.
    ListPage *page = list.release();
    main.setCentralWidget(page);
    // Points the window at this page's store and grid, so the page being watched is the one the
    // import writes to.
    window.setContactList(&page->store(), page->findChild<QTableView *>("DBGridListaFotos"));
    WatchingProgress progress(page);
    ASSERT_TRUE(window.ImportFromFile(writeFile("list.csv", "Name\r\nAna\r\n")));
    control<QPushButton>("BitBtn1")->click();
    EXPECT_FALSE(progress.pageEnabledDuringImport);
    // After the import the page and the main menu bar take input again.
    EXPECT_TRUE(page->isEnabled());
    EXPECT_TRUE(main.menuBar()->isEnabled());
    EXPECT_EQ(dialogs.shown, QStringList({ importedMessage(1) }));
}

namespace {

// Each layout's header as its program writes it, with one contact.
struct LayoutCase {
    const char *layout;
    QByteArray file;
    QStringList contact; // name, mobile
};

// Each header is as its program writes it; the Google rows spell "João" in raw UTF-8 bytes, and
// the Outlook row quotes "Rua A, 1" so its comma stays inside one field.
const LayoutCase layoutCases[] = {
    { "Google, older",
        "Name,Given Name,Additional Name,Family Name,Yomi Name,Given Name Yomi,Additional Name Yomi,"
        "Family Name Yomi,Name Prefix,Name Suffix,Initials,Nickname,Short Name,Maiden Name,Birthday,Gender,"
        "Location,Billing Information,Directory Server,Mileage,Occupation,Hobby,Sensitivity,Priority,Subject,"
        "Notes,Group Membership,E-mail 1 - Type,E-mail 1 - Value,Phone 1 - Type,Phone 1 - Value\r\n"
        "Jo\xC3\xA3o Silva,Jo\xC3\xA3o,,Silva,,,,,,,,,,,,,,,,,,,,,,,* myContacts,* Home,joao@example.org,"
        "Mobile,+351 912 345 678\r\n",
        { "João Silva", "+351 912 345 678" } },
    { "Google",
        "First Name,Middle Name,Last Name,Phonetic First Name,Phonetic Middle Name,Phonetic Last Name,"
        "Name Prefix,Name Suffix,Nickname,File As,Organization Name,Organization Title,"
        "Organization Department,Birthday,Notes,Photo,Labels,E-mail 1 - Label,E-mail 1 - Value,"
        "Phone 1 - Label,Phone 1 - Value\r\n"
        "Ana,,Costa,,,,,,Aninhas,,,,,,,,* myContacts,* Home,ana@example.org,Mobile,912 000 111\r\n",
        { "Ana Costa", "912 000 111" } },
    { "Outlook",
        "Title,First Name,Middle Name,Last Name,Suffix,Company,Department,Job Title,Business Street,"
        "Business Phone,Home Phone,Mobile Phone,E-mail Address,Categories\r\n"
        "Dr.,Rui,Manuel,Sousa,,ACME,,,\"Rua A, 1\",213000000,214000000,961000222,rui@example.org,\r\n",
        { "Rui Manuel Sousa", "961000222" } },
    { "Thunderbird",
        "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,Screen Name,Work Phone,"
        "Home Phone,Fax Number,Pager Number,Mobile Number\r\n"
        "Eva,Lima,Eva Lima,,eva@example.org,,,,,,,934000333\r\n",
        { "Eva Lima", "934000333" } },
    { "Yahoo",
        "First,Middle,Last,Nickname,Email,Category,Distribution Lists,Messenger ID,Home,Work,Pager,Fax,"
        "Mobile\r\n"
        "Teo,,Reis,,teo@example.org,,,,217000000,,,,925000444\r\n",
        { "Teo Reis", "925000444" } },
};

} // namespace

// Address books' exports import as they are: one name per contact, never doubled, and the
// mobile number, without changing any mapping.
TEST_F(ImportWindowTest, KnownLayoutsImportOneNameAndTheMobileNumber)
{
    // Every layout is written to the same file name, so all contacts land in group contacts.csv;
    // the list is compared once at the end, so a doubled name or an extra contact would show.
    Rows expected;
    for (const LayoutCase &c : layoutCases) {
        dialogs.shown.clear();
        ASSERT_TRUE(window.ImportFromFile(writeFile("contacts.csv", c.file))) << c.layout;
        control<QPushButton>("BitBtn1")->click();
        EXPECT_EQ(dialogs.shown, QStringList({ importedMessage(1) })) << c.layout;
        expected.push_back({ c.contact[0], c.contact[1], "GROUP:\\contacts.csv" });
    }
    EXPECT_EQ(contacts(), expected);
}

// Google's export gives several numbers per contact, in typed column pairs and joined in a cell:
// the mobile one is taken, else the best other, and the grid says which.
TEST_F(ImportWindowTest, GoogleNumbersTakeTheMobileOneAndSayWhich)
{
    // Ana has three numbers (213..., then 912... and 913... joined by " ::: " under "* Mobile"),
    // Rui has a Work Fax and a Work number, and Eva has none.
    const QByteArray file = "First Name,Last Name,Labels,Phone 1 - Label,Phone 1 - Value,Phone 2 - Label,"
                            "Phone 2 - Value\r\n"
                            "Ana,Costa,* myContacts,Home,213 000 111,* Mobile,912 000 111 ::: 913 000 222\r\n"
                            "Rui,Sousa,* myContacts,Work Fax,215 000 444,Work,214 000 333\r\n"
                            "Eva,Lima,* myContacts,,,,\r\n";
    ASSERT_TRUE(window.ImportFromFile(writeFile("contacts.csv", file)));
    // Two columns are added after the file's own: "Mobile Phone" with the chosen number and
    // "Number taken"; the file's phone columns map to none so no number is taken twice.
    EXPECT_EQ(mapping(),
        Rows({ { "First Name", "First Name" }, { "Last Name", "Last Name" }, { "Labels", "none" },
            { "Phone 1 - Label", "none" }, { "Phone 1 - Value", "none" }, { "Phone 2 - Label", "none" },
            { "Phone 2 - Value", "none" }, { "Mobile Phone", "Mobile Phone" }, { "Number taken", "none" } }));
    // Column 8 of DBGrid is the added "Number taken" column, the ninth column.
    const QAbstractItemModel *grid = control<QTableView>("DBGrid")->model();
    QStringList taken;
    for (int row = 0; row < grid->rowCount(); ++row)
        taken << grid->index(row, 8).data().toString();
    // "mobile (2/3)" says Ana's number is the second of her three; for Rui the work number beats
    // the work fax, and Eva's cell is empty.
    EXPECT_EQ(taken, QStringList({ "mobile (2/3)", "work", "" }));

    control<QPushButton>("BitBtn1")->click();
    EXPECT_EQ(contacts(),
        Rows({ { "Ana Costa", "912 000 111", "GROUP:\\contacts.csv" },
            { "Rui Sousa", "214 000 333", "GROUP:\\contacts.csv" }, { "Eva Lima", "", "GROUP:\\contacts.csv" } }));
}

// The group name is shown before the import and the user's change is the group used.
TEST_F(ImportWindowTest, GroupNameCanBeChangedBeforeTheImport)
{
    // A .txt file with semicolons is read as text like a .csv.
    ASSERT_TRUE(window.ImportFromFile(writeFile("list.txt", "Name;Mobile\r\nAna;912\r\n")));
    auto *group = control<QComboBox>("ComboBoxGroupnNameExcel");
    EXPECT_TRUE(group->isVisibleTo(&window));
    EXPECT_EQ(group->currentText(), "list.txt");
    EXPECT_EQ(control<QLabel>("Label2")->text(), "File columns mapped to Contact Manager fields");
    // The group chooser is editable; the text typed here is the group used, not the file name.
    group->setEditText("Friends");
    control<QPushButton>("BitBtn1")->click();
    EXPECT_EQ(contacts(), Rows({ { "Ana", "912", "GROUP:\\Friends" } }));
}

// A sheet name typed into the chooser is read when the user leaves it, without Enter.
TEST_F(ImportWindowTest, TypedSheetNameIsReadWithoutEnter)
{
    ASSERT_TRUE(window.ImportFromFile(QDir(QStringLiteral(SENDALIX_EXCHANGE_FIXTURES)).filePath("contacts.xlsx")));
    auto *sheets = control<QComboBox>("ComboBox1");
    // The second sheet's name, as listed by the chooser.
    const QString second = sheets->itemText(1);
    sheets->setEditText(second);
    // No focus change happens in the test, so editingFinished is emitted by hand, as it would be
    // when the user leaves the field.
    Q_EMIT sheets->lineEdit()->editingFinished();
    EXPECT_EQ(mapping(), Rows({ { "Nome", "Name" }, { "Telemovel", "Mobile Phone" } }));
}

// With "skip" chosen, importing a file again adds nothing and says why.
TEST_F(ImportWindowTest, ImportingTheSameFileTwiceAddsNothingWhenSkipping)
{
    // The first pass imports Ana and Rui and refuses the row without a name.
    const QString path = writeFile("list.csv", "Name;Mobile\r\nAna;912\r\nRui;913\r\n;914\r\n");
    ASSERT_TRUE(window.ImportFromFile(path));
    control<QPushButton>("BitBtn1")->click();
    EXPECT_EQ(dialogs.shown, QStringList({ importedMessage(2, 0, 1) }));

    dialogs.shown.clear();
    // Yes answers the question whether to skip contacts already present.
    dialogs.yesNoAnswers = { true };
    ASSERT_TRUE(window.ImportFromFile(path));
    control<QPushButton>("BitBtn1")->click();
    // The question comes first, counting 2 contacts that match on name and number, then the
    // summary with both skipped.
    EXPECT_EQ(dialogs.shown,
        QStringList({ "Contacts of the file already present (same name and number): 2\n"
                      "Skip them? No adds them again.",
            importedMessage(0, 2, 1) }));
    EXPECT_EQ(contacts(), Rows({ { "Ana", "912", "GROUP:\\list.csv" }, { "Rui", "913", "GROUP:\\list.csv" } }));

    // "No" adds them all the same.
    dialogs.shown.clear();
    dialogs.yesNoAnswers = { false };
    // The window is still open, so a second click imports again; No adds Ana and Rui again, giving
    // four memberships, and the nameless row is refused once more.
    control<QPushButton>("BitBtn1")->click();
    EXPECT_EQ(dialogs.shown.last(), importedMessage(2, 0, 1));
    EXPECT_EQ(contacts().size(), 4u);
}

// What the CSV and workbook exports write imports back as the same contacts in the same groups,
// every field mapped without a change, whatever countries share the prefix.
TEST_F(ImportWindowTest, ExportsImportBackWhole)
{
    // The names test CSV quoting (semicolon, double quote, newline) and cells a spreadsheet would
    // read as formulas; "Nobody" has no number, prefix or country, and Zoë's number keeps its
    // leading zeros.
    const Rows saved = {
        { "Conceição Águas", "912345678", "351", "Portugal", "GROUP:\\Família" },
        { "Bob Smith", "2025550123", "1", "United States", "GROUP:\\Work" },
        { "Zoë", "0044770090012", "44", "United Kingdom", "GROUP:\\Work" },
        { "Nobody", "", "", "", "GROUP:\\Work" },
        // Names that a CSV must quote, and names a spreadsheet would take for a formula.
        { "Silva; Rui", "912000001", "351", "Portugal", "GROUP:\\Work" },
        { "Ana \"Nini\" Lopes", "912000002", "351", "Portugal", "GROUP:\\Work" },
        { "Maria\nJosé", "912000003", "351", "Portugal", "GROUP:\\Família" },
        { "=1+1 Equipa", "912000004", "351", "Portugal", "GROUP:\\Work" },
        { "-Rui-", "912000005", "351", "Portugal", "GROUP:\\Work" },
        { "'=já", "912000006", "351", "Portugal", "GROUP:\\Work" },
    };
    for (const QStringList &c : saved)
        ASSERT_TRUE(store().AppendContact({ c[0], c[1], c[2], c[3] }, c[4]));
    // The store and the list are both refreshed before exporting the appended contacts.
    store().RefreshContactStore();
    list->RefreshList();

    // The two answers are consumed in order, one for each export.
    dialogs.fileAnswers = { folder.filePath("list.csv"), folder.filePath("list.xlsx") };
    window.BitBtnExportToCVSClick();
    window.BitBtnExportToExcelClick();
    for (const char *file : { "list.csv", "list.xlsx" }) {
        ASSERT_TRUE(window.ImportFromFile(folder.filePath(QString::fromLatin1(file)))) << file;
        // Only memberships added by this import are compared, so the saved contacts already in the
        // store are left out.
        const size_t before = store().membershipCache().size();
        // The contacts are already present, so the skip question is asked; No imports them all so
        // they can be compared with saved.
        dialogs.yesNoAnswers = { false }; // add them again
        control<QPushButton>("BitBtn1")->click();
        Rows imported;
        for (size_t i = before; i < store().membershipCache().size(); ++i) {
            const valoresDeTabelas &entry = store().membershipCache()[i];
            const auto contact = store().contactCache().find(entry.OrderPhotos);
            imported.push_back({ contact->Name, contact->PhoneMobile, contact->countryPrefix,
                contact->countryName, store().membershipCache().groupOf(entry) });
        }
        EXPECT_EQ(imported, saved) << file;
    }
}

// A name typed without an extension may name an existing file once the extension is added:
// each export asks, and only a Yes replaces it. A new workbook gets the usual file mode.
TEST_F(ImportWindowTest, NoExportReplacesAFileWithoutAYes)
{
    ASSERT_TRUE(store().AppendContact({ "Ana", "912", "351", "Portugal" }, "GROUP:\\Family"));
    list->RefreshList();
    // A codec is set so the vCard export runs; its decoder is never used here.
    window.setCardCodec([](const QByteArray &) { return std::vector<VcardExchange::Card>(); },
        [](const VcardExchange::Card &card) { return card.name + u'\n'; });
    struct Export {
        const char *file;
        void (TFormImportExportFromExcel::*command)();
    };
    // Member function pointers let each export command run through the same checks.
    const Export exports[] = { { "mine.csv", &TFormImportExportFromExcel::BitBtnExportToCVSClick },
        { "mine.xlsx", &TFormImportExportFromExcel::BitBtnExportToExcelClick },
        { "mine.vcf", &TFormImportExportFromExcel::BitBtnExportToVCardClick } };
    for (const Export &e : exports) {
        // The existing file already has the extension that each export adds to the name "mine"
        // given below.
        const QString path = writeFile(e.file, "kept");
        for (const bool yes : { false, true }) {
            dialogs.shown.clear();
            dialogs.fileAnswers = { folder.filePath("mine") };
            dialogs.yesNoAnswers = { yes };
            (window.*e.command)();
            EXPECT_EQ(dialogs.shown,
                QStringList({ "The file already exists. Replace it?\n" + QDir::toNativeSeparators(path) }))
                << e.file;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // The file still reads "kept" after No; after Yes it has been replaced, because No
            // runs first.
            EXPECT_EQ(file.readAll() == "kept", !yes) << e.file;
        }
    }

    // umask returns the previous mask, which is restored after the exports; with 022, a file
    // created with ordinary permissions keeps the group read bit.
    const mode_t usual = umask(022);
    dialogs.fileAnswers = { folder.filePath("new.csv"), folder.filePath("new.xlsx") };
    window.BitBtnExportToCVSClick();
    window.BitBtnExportToExcelClick();
    umask(usual);
    // The workbook must get the same permissions as the CSV file; one created with owner-only
    // permissions would fail both checks.
    EXPECT_EQ(QFile::permissions(folder.filePath("new.xlsx")), QFile::permissions(folder.filePath("new.csv")));
    EXPECT_TRUE(QFile::permissions(folder.filePath("new.xlsx")) & QFile::ReadGroup);
}
