/*
 * Exercises the vCard import and export commands of the import window from start to finish. The
 * fixture copies the country list into the test folder, runs the base setup and then plugs
 * VcardFileCodec's read and write functions into the window. contacts() reads back every
 * membership row, and importCards() drives one import: it answers the file dialog and then clicks
 * the confirm button. The tests export stored contacts, check the raw bytes of the file, import
 * that file again and compare the rows added after the originals. Other tests import a phone's
 * export file and files that hold no card.
 */
#include "vcard_file_codec.h"

#include "country_list.h"
#include "import_window_fixture.h"
#include "qt_printers.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Name, prefix, number, country and group of every membership row.
using Rows = std::vector<QStringList>;

// The card commands of the import window with the codec the program plugs in at start-up.
class VcardFileTest : public ImportWindowFixture {
protected:
    void SetUp() override
    {
        QFile::copy(QStringLiteral(SENDALIX_DATA_DIR "/") + CountryList::fileName,
            folder.filePath(QString::fromLatin1(CountryList::fileName)));
        ImportWindowFixture::SetUp();
        // From here on, the window's card commands go through these two codec functions.
        window.setCardCodec(VcardFileCodec::read, VcardFileCodec::write);
    }
    Rows contacts()
    {
        Rows all;
        // Gives one row per membership, in the cache's order, and finds the contact by the entry's
        // OrderPhotos key. The group column comes from the membership cache, not from the contact.
        for (const valoresDeTabelas &entry : store().membershipCache()) {
            const auto contact = store().contactCache().find(entry.OrderPhotos);
            all.push_back({ contact->Name, contact->countryPrefix, contact->PhoneMobile, contact->countryName,
                store().membershipCache().groupOf(entry) });
        }
        return all;
    }
    bool importCards(const QString &path)
    {
        // The next file dialog the window opens answers with this path.
        dialogs.fileAnswers = { path };
        window.BitBtnFromVCardFileClick();
        // When the window is not visible after the click, there is nothing to confirm and false is
        // returned; the tests with card-less files rely on this.
        if (!window.isVisible())
            return false;
        // Confirms the import that the window shows, so the new rows can be read through
        // contacts() afterwards.
        window.findChild<QPushButton *>("BitBtn1")->click();
        return true;
    }
};

} // namespace

// The three contacts cover a name with accents and a prefix, a name holding a semicolon with no
// prefix or country, and a contact with no number.
TEST_F(VcardFileTest, ExportedCardsImportBackWithAccentsAndPrefixes)
{
    const QString group = QStringLiteral("GROUP:\\friends");
    ASSERT_TRUE(store().AppendContact(
        { QString::fromUtf8("Conceição Águas"), "912345678", "351", "Portugal" }, group));
    ASSERT_TRUE(store().AppendContact({ QString::fromUtf8("Zoë Ñúñez; Jr."), "555 0100", "", "" }, group));
    ASSERT_TRUE(store().AppendContact({ QString::fromUtf8("Jürgen"), "", "49", "Germany" }, group));
    store().RefreshContactStore();
    list->RefreshList();

    // The path has no extension, and the file is then opened as path + ".vcf", so the export adds
    // the extension.
    const QString path = folder.filePath("out");
    dialogs.fileAnswers = { path };
    window.BitBtnExportToVCardClick();
    QFile file(path + ".vcf");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_TRUE(written.startsWith("BEGIN:VCARD\r\nVERSION:2.1\r\n")) << written.constData();
    EXPECT_EQ(written.count("BEGIN:VCARD"), 3);
    // Prefix "351" and number "912345678" are written as one international number with a plus
    // sign.
    EXPECT_TRUE(written.contains("TEL;CELL;VOICE:+351912345678\r\n")) << written.constData();
    // No blank line anywhere, not even for the card whose number is empty.
    EXPECT_FALSE(written.contains("\r\n\r\n")) << written.constData();

    // A filter that matches no name is switched on before the import, yet three contacts are
    // reported, so the import count does not follow the list's filter.
    store().listStateProvider = [](ListState &state) {
        state.filterOn = true;
        state.searchName = "none such";
    };
    ASSERT_TRUE(importCards(file.fileName()));
    EXPECT_TRUE(dialogs.shown.last().startsWith("Number of contacts imported: 3\n"));
    const Rows all = contacts();
    // The three originals come first and the three imported rows follow them, giving six.
    ASSERT_EQ(all.size(), 6u);
    // +351912345678 is split back into prefix "351" and number "912345678". The semicolon, the
    // accents and the empty number all come through unchanged.
    EXPECT_EQ(Rows(all.begin() + 3, all.end()),
        Rows({ { QString::fromUtf8("Conceição Águas"), "351", "912345678", "Portugal", group },
            { QString::fromUtf8("Zoë Ñúñez; Jr."), "", "555 0100", "", group },
            { QString::fromUtf8("Jürgen"), "", "", "Germany", group } }));
}

TEST_F(VcardFileTest, PhoneExportWithEncodedAndRawCardsImportsEveryCard)
{
    ASSERT_TRUE(importCards(QStringLiteral(SENDALIX_EXCHANGE_FIXTURES "/phone_export.vcf")));
    EXPECT_TRUE(dialogs.shown.last().startsWith("Number of contacts imported: 4\n"));
    // The group is named after the imported file.
    const QString group = QStringLiteral("GROUP:\\phone_export.vcf");
    // Cards whose number carries a known prefix get both prefix and country filled in; the others
    // keep both empty.
    EXPECT_EQ(contacts(),
        Rows({ { QString::fromUtf8("Álvaro Águas da Conceição e Silva"), "351", "912 345 678", "Portugal",
                   group },
            { QString::fromUtf8("João Gonçalves"), "1684", "633 1234", "American Samoa", group },
            { QString::fromUtf8("Jürgen Müller"), "", "912000111", "", group },
            { "Casa", "", "213000000", "", group } }));
    // The grid says which number each card gave.
    const QAbstractItemModel *rows = window.findChild<QTableView *>("StringGrid1")->model();
    QStringList taken;
    for (int row = 0; row < rows->rowCount(); ++row)
        taken << rows->index(row, 5).data().toString();
    EXPECT_EQ(taken, QStringList({ "mobile", "mobile", "mobile", "home" }));
}

TEST_F(VcardFileTest, FilesWithoutCardsImportNothing)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *message;
    };
    const Case cases[] = {
        { "empty.vcf", QByteArray(), "The file is empty:" },
        { "garbage.vcf", QByteArray("\x00\x01\xff\xfe PK\x03\x04 garbage", 20), "The file holds no vCard:" },
        { "list.vcf", QByteArray("Name;Phone\r\nAna;912\r\n"), "The file holds no vCard:" },
    };
    for (const Case &test : cases) {
        const QString path = folder.filePath(QString::fromLatin1(test.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(test.bytes);
        file.close();
        // Cleared so that each case compares only its own message.
        dialogs.shown.clear();
        EXPECT_FALSE(importCards(path)) << test.name;
        // Exactly one box: the message, a newline, and the path with native separators.
        EXPECT_EQ(dialogs.shown,
            QStringList({ QString::fromLatin1(test.message) + u'\n' + QDir::toNativeSeparators(path) }))
            << test.name;
    }
    // None of the three files added a contact.
    EXPECT_TRUE(contacts().empty());
}

// A card keeps its group and its country, even when several countries dial its prefix, and a
// number dialled with "00" is not given its prefix twice.
TEST_F(VcardFileTest, ExportedCardsKeepGroupAndCountry)
{
    // The group name holds a comma and a space, and both must survive the round trip.
    ASSERT_TRUE(store().AppendContact({ "Bob Smith", "2025550123", "1", "United States" }, "GROUP:\\Work, old"));
    ASSERT_TRUE(store().AppendContact({ "Zoë", "0044770090012", "44", "United Kingdom" }, "GROUP:\\Família"));
    store().RefreshContactStore();
    list->RefreshList();
    const QString path = folder.filePath("out.vcf");
    dialogs.fileAnswers = { path };
    window.BitBtnExportToVCardClick();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // "0044770090012" with prefix "44" is written with the "00" removed and the 44 only once.
    EXPECT_TRUE(written.contains("TEL;CELL;VOICE:+44770090012\r\n")) << written.constData();

    ASSERT_TRUE(importCards(path));
    const Rows all = contacts();
    ASSERT_EQ(all.size(), 4u);
    // Zoë comes back with prefix "44" and number "770090012": both the leading "00" and the "44"
    // are gone from the number.
    EXPECT_EQ(Rows(all.begin() + 2, all.end()),
        Rows({ { "Bob Smith", "1", "2025550123", "United States", "GROUP:\\Work, old" },
            { QString::fromUtf8("Zoë"), "44", "770090012", "United Kingdom", QString::fromUtf8("GROUP:\\Família") } }));
}
