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

namespace {

using Rows = std::vector<QStringList>;

class ImportWindowTest : public ImportWindowFixture {
protected:
    template <typename T> T *control(const char *name)
    {
        T *found = window.findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    QString writeFile(const char *name, const QByteArray &bytes)
    {
        const QString path = folder.filePath(QString::fromLatin1(name));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }
    Rows mapping()
    {
        Rows rows;
        QTableWidget *list = window.mappingList();
        for (int row = 0; row < list->rowCount(); ++row)
            rows.push_back({ list->item(row, 0)->text(), list->item(row, 1)->text() });
        return rows;
    }
    void chooseTarget(int row, const QString &target)
    {
        window.mappingList()->selectRow(row);
        control<QComboBox>("ComboBoxFieldsContactManager")->setEditText(target);
    }
    Rows contacts()
    {
        Rows all;
        for (const valoresDeTabelas &entry : store().membershipCache()) {
            const TmeuPhotosData *contact = store().contactCache().find(entry.OrderPhotos);
            all.push_back({ contact->Name, contact->PhoneMobile, entry.Group });
        }
        return all;
    }
};

} // namespace

TEST_F(ImportWindowTest, TextFileImportsTheMappedColumnsIntoTheFileGroup)
{
    const QString path
        = writeFile("list.csv", "Nome;Telemovel;Contact\r\nAna;912;x\r\nRui;913;y\r\n;914;z\r\n");
    ASSERT_TRUE(window.ImportFromFile(path));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(control<QTableView>("StringGrid1")->isVisibleTo(&window));
    EXPECT_FALSE(control<QTableView>("DBGrid")->isVisibleTo(&window));
    EXPECT_FALSE(control<QComboBox>("ComboBox1")->isVisibleTo(&window));
    EXPECT_EQ(window.mappingList()->horizontalHeaderItem(0)->text(), "File field");
    EXPECT_EQ(control<QComboBox>("ComboBoxGroupnNameExcel")->currentText(), "list.csv");
    EXPECT_EQ(
        mapping(), Rows({ { "Nome", "Name" }, { "Telemovel", "none" }, { "Contact", "Phone (mobile)" } }));

    // Choosing a row shows its label; changing the chooser changes the row's label.
    window.mappingList()->selectRow(2);
    EXPECT_EQ(control<QComboBox>("ComboBoxFieldsContactManager")->currentText(), "Phone (mobile)");
    chooseTarget(1, "Mobile Phone");
    EXPECT_EQ(mapping()[1], QStringList({ "Telemovel", "Mobile Phone" }));

    control<QPushButton>("BitBtn1")->click();
    EXPECT_EQ(dialogs.shown, QStringList({ "Number of contacts imported: 2" }));
    EXPECT_EQ(
        contacts(), Rows({ { "Ana", "912", "GROUP:\\list.csv" }, { "Rui", "913", "GROUP:\\list.csv" } }));
    EXPECT_TRUE(window.isVisible());
}

// The separator, the encoding and the header row can be corrected: the preview and the mapping
// follow at once, and the import reads the file as the preview shows it.
TEST_F(ImportWindowTest, TextReadingChoicesReReadThePreview)
{
    ASSERT_TRUE(window.ImportFromFile(
        writeFile("list.csv", QStringLiteral("Nome;Telemovel\r\nJosé, Ana;912\r\n").toUtf8())));
    EXPECT_TRUE(control<QWidget>("TextImportOptions")->isVisibleTo(&window));
    auto *separator = control<QComboBox>("ComboBoxSeparator");
    auto *encoding = control<QComboBox>("ComboBoxEncoding");
    auto *grid = control<QTableView>("StringGrid1");
    const auto choose = [](QComboBox *combo, int index) {
        combo->setCurrentIndex(index);
        Q_EMIT combo->activated(index);
    };
    EXPECT_EQ(separator->currentText(), "Semicolon (;)");
    EXPECT_EQ(encoding->currentText(), "Detected (UTF-8)");
    EXPECT_EQ(mapping(), Rows({ { "Nome", "Name" }, { "Telemovel", "none" } }));

    choose(separator, 1);
    EXPECT_EQ(mapping(), Rows({ { "Nome;Telemovel", "Name" } }));
    EXPECT_EQ(grid->model()->index(0, 1).data().toString(), " Ana;912");
    choose(encoding, 3);
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), QStringLiteral("JosÃ©"));

    choose(separator, 3);
    auto *other = control<QLineEdit>("EditOtherSeparator");
    other->setText("|");
    Q_EMIT other->textEdited("|");
    EXPECT_EQ(mapping(), Rows({ { "Nome;Telemovel", "Name" } }));
    EXPECT_EQ(grid->model()->columnCount(), 1);

    choose(separator, 0);
    choose(encoding, 0);
    control<QCheckBox>("CheckBoxFirstRowNames")->setChecked(false);
    EXPECT_EQ(mapping(), Rows({ { "Column 1", "Name" }, { "Column 2", "none" } }));
    chooseTarget(1, "Mobile Phone");
    control<QPushButton>("BitBtn1")->click();
    EXPECT_EQ(dialogs.shown, QStringList({ "Number of contacts imported: 2" }));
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
    EXPECT_EQ(dialogs.shown, QStringList({ "Number of contacts imported: 2\n" + warning }));
    EXPECT_EQ(
        contacts(), Rows({ { "\"Ana", "912", "GROUP:\\list.csv" }, { "Rui", "913", "GROUP:\\list.csv" } }));
}

TEST_F(ImportWindowTest, WithoutANameColumnNothingIsImported)
{
    ASSERT_TRUE(window.ImportFromFile(writeFile("list.csv", "Nome;Telemovel\r\nAna;912\r\n")));
    chooseTarget(0, "name");
    control<QPushButton>("BitBtn1")->click();
    EXPECT_EQ(dialogs.shown, QStringList({ "ERROR: field \"Name\" must de defined." }));
    EXPECT_TRUE(contacts().empty());
}

// The labels the window wrote keep meaning the same field when the language changes meanwhile.
TEST_F(ImportWindowTest, LanguageSwitchWhileOpenKeepsTheMapping)
{
    Dictionary::instance().load(QStringLiteral(SENDALIX_DATA_DIR "/inglPort.tra"));
    ASSERT_TRUE(window.ImportFromFile(writeFile("list.csv", "Nome;Telemovel;Other\r\nAna;912;x\r\n")));
    chooseTarget(1, "Mobile Phone");
    chooseTarget(2, "name");
    LanguageState::instance().setLanguageIsEnglish(false);
    control<QPushButton>("BitBtn1")->click();
    LanguageState::instance().setLanguageIsEnglish(true);
    // A label typed by hand is taken as typed: in Portuguese "name" names no field.
    EXPECT_EQ(contacts(), Rows({ { "Ana", "912", "GROUP:\\list.csv" } }));
}

TEST_F(ImportWindowTest, WorkbookShowsItsSheetsAndReadsTheChosenOne)
{
    const QString path = QDir(QStringLiteral(SENDALIX_EXCHANGE_FIXTURES)).filePath("contacts.xlsx");
    ASSERT_TRUE(window.ImportFromFile(path));
    auto *sheets = control<QComboBox>("ComboBox1");
    EXPECT_TRUE(sheets->isVisibleTo(&window));
    EXPECT_TRUE(control<QTableView>("DBGrid")->isVisibleTo(&window));
    EXPECT_EQ(window.mappingList()->horizontalHeaderItem(0)->text(), "Excel field");
    EXPECT_EQ(sheets->count(), 2);
    EXPECT_EQ(mapping(),
        Rows({ { "Name", "Name" }, { "Mobile Phone", "Phone (mobile)" }, { "Birthday", "none" },
            { "Score", "none" } }));

    sheets->setCurrentIndex(1);
    Q_EMIT sheets->activated(1);
    EXPECT_EQ(mapping(), Rows({ { "Nome", "Name" }, { "Telemovel", "none" } }));
    chooseTarget(1, "Mobile Phone");
    control<QPushButton>("BitBtn1")->click();
    EXPECT_EQ(dialogs.shown, QStringList({ "Number of contacts imported: 1" }));
    EXPECT_EQ(contacts(), Rows({ { "Çelik Öz", "961000222", "GROUP:\\contacts.xlsx" } }));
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
        dialogs.shown.clear();
        const QString path = writeFile(c.name, c.bytes);
        EXPECT_FALSE(window.ImportFromFile(path)) << c.name;
        EXPECT_FALSE(window.isVisible()) << c.name;
        EXPECT_EQ(dialogs.shown,
            QStringList({ QString::fromLatin1(c.reason) + "\n" + QDir::toNativeSeparators(path) }))
            << c.name;
    }
}

TEST_F(ImportWindowTest, ExportsWriteTheListWhereTheUserChose)
{
    ASSERT_TRUE(store().AppendContact({ "Ana", "912", "351", "Portugal" }, "GROUP:\\Family"));
    list->RefreshList();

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
    EXPECT_EQ(table.columnNames, QStringList({ "Name", "Country", "Prefix", "Number" }));
    EXPECT_EQ(table.rows, Rows({ { "Ana", "Portugal", "351", "912" } }));

    dialogs.fileAnswers = { folder.filePath("no/such/folder/list.csv") };
    window.BitBtnExportToCVSClick();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown.first().startsWith("The file could not be written: "))
        << dialogs.shown.first().toStdString();
}

// With a vCard codec the card commands import and export through the same window.
TEST_F(ImportWindowTest, CardFilesImportWithTheirFieldsMapped)
{
    const QString path = writeFile("phone.vcf", "Ana|912\nRui|913\n");
    dialogs.fileAnswers = { path };
    window.BitBtnFromVCardFileClick();
    EXPECT_FALSE(window.isVisible()); // no codec: nothing happens

    window.setCardCodec(
        [](const QByteArray &bytes) {
            std::vector<VcardExchange::Card> cards;
            for (const QString &line : QString::fromUtf8(bytes).split(u'\n', Qt::SkipEmptyParts))
                cards.push_back({ line.section(u'|', 0, 0), line.section(u'|', 1, 1) });
            return cards;
        },
        [](const VcardExchange::Card &card) { return card.name + u'\n'; });
    ASSERT_TRUE(window.ImportFromCards(path));
    EXPECT_EQ(mapping(),
        Rows({ { "Name", "Name" }, { "Mobile Phone", "Mobile Phone" }, { "Prefix", "Prefix" },
            { "Country", "Country" } }));
    EXPECT_EQ(control<QComboBox>("ComboBoxGroupnNameExcel")->currentText(), "phone.vcf");
    control<QPushButton>("BitBtn1")->click();
    EXPECT_EQ(dialogs.shown, QStringList({ "Number of contacts imported: 2" }));
    EXPECT_EQ(
        contacts(), Rows({ { "Ana", "912", "GROUP:\\phone.vcf" }, { "Rui", "913", "GROUP:\\phone.vcf" } }));

    dialogs.shown.clear();
    const QString empty = writeFile("empty.vcf", "\n");
    EXPECT_FALSE(window.ImportFromCards(empty));
    EXPECT_EQ(dialogs.shown, QStringList({ "The file holds no vCard:\n" + QDir::toNativeSeparators(empty) }));
}

namespace {
// Notes, when the import shows it, whether the main window's page still takes input.
class WatchingProgress final : public ProgressDisplay {
public:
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
    void show() override { pageEnabledDuringImport = m_page->isEnabled(); }
    void tick() override { }
    bool cancelled() const override { return false; }
    void close() override { }

    bool pageEnabledDuringImport = true;

private:
    QWidget *m_page;
};
}

// The list cannot be edited while the import writes the tables, and takes input again after.
TEST_F(ImportWindowTest, MainWindowWaitsWhileImporting)
{
    QMainWindow main;
    ListPage *page = list.release();
    main.setCentralWidget(page);
    window.setContactList(&page->store(), page->findChild<QTableView *>("DBGridListaFotos"));
    WatchingProgress progress(page);
    ASSERT_TRUE(window.ImportFromFile(writeFile("list.csv", "Name\r\nAna\r\n")));
    control<QPushButton>("BitBtn1")->click();
    EXPECT_FALSE(progress.pageEnabledDuringImport);
    EXPECT_TRUE(page->isEnabled());
    EXPECT_TRUE(main.menuBar()->isEnabled());
    EXPECT_EQ(dialogs.shown, QStringList({ "Number of contacts imported: 1" }));
}
