#include "compound_file_check.h"
#include "import_source.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

namespace {

QByteArray fixtureBytes(const char *name)
{
    QFile file(QDir(QStringLiteral(SENDALIX_EXCHANGE_FIXTURES)).filePath(QString::fromLatin1(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void put16(QByteArray &bytes, qsizetype offset, quint16 value)
{
    qToLittleEndian(value, bytes.data() + offset);
}

void put32(QByteArray &bytes, qsizetype offset, quint32 value)
{
    qToLittleEndian(value, bytes.data() + offset);
}

// In the fixture the allocation table is sector 0 and the directory sector 10; the directory's
// second entry is the workbook stream.
constexpr qsizetype fatOffset = 512;
constexpr quint32 directorySector = 10;
constexpr qsizetype workbookEntry = 512 + directorySector * 512 + 128;

} // namespace

// Containers whose directory would make FreeXL read past its buffers are refused before it
// reads them; the office suite's own file passes.
TEST(CompoundFileCheckTest, RefusesDirectoriesFreexlWouldOverread)
{
    const QByteArray xls = fixtureBytes("contacts.xls");
    ASSERT_EQ(qFromLittleEndian<quint32>(xls.constData() + 48), directorySector);
    struct Case {
        const char *name;
        std::function<void(QByteArray &)> damage;
        bool sound;
    };
    const Case cases[] = {
        { "as saved", [](QByteArray &) {}, true },
        { "last sector cut short", [](QByteArray &b) { b.chop(100); }, true },
        { "name length 65535", [](QByteArray &b) { put16(b, workbookEntry + 64, 0xFFFF); }, false },
        { "name length past its field", [](QByteArray &b) { put16(b, workbookEntry + 64, 66); }, false },
        { "odd name length", [](QByteArray &b) { put16(b, workbookEntry + 64, 17); }, false },
        { "directory outside the file", [](QByteArray &b) { put32(b, 48, 5000); }, false },
        { "directory chain loops",
            [](QByteArray &b) { put32(b, fatOffset + directorySector * 4, directorySector); }, false },
        { "allocation table outside the file", [](QByteArray &b) { put32(b, 76, 900); }, false },
        { "unknown sector size", [](QByteArray &b) { put16(b, 30, 7); }, false },
        { "header cut short", [](QByteArray &b) { b.truncate(300); }, false },
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        QByteArray bytes = xls;
        c.damage(bytes);
        EXPECT_EQ(CompoundFileCheck::directoryIsSound(bytes), c.sound) << c.name;

        const QString path = dir.filePath(QStringLiteral("book.xls"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        const ImportSource source = ImportSource::open(path);
        if (!c.sound) {
            EXPECT_EQ(source.failure, ReadFailure::Damaged) << c.name;
            EXPECT_FALSE(source.isWorkbook()) << c.name;
        }
    }
}

// FreeXL sets memory aside for every cell each sheet declares, all at once: sheets declaring
// more than a sheet's limit between them are refused before it reads them.
TEST(CompoundFileCheckTest, SheetsDeclaringTooManyCellsAreRefused)
{
    const QByteArray xls = fixtureBytes("contacts.xls");
    EXPECT_EQ(CompoundFileCheck::declaredCells(xls), 5 * 4 + 2 * 2);

    // Each sheet's dimensions record raised to 65536 rows by 256 columns.
    QByteArray wide = xls;
    const QByteArray record("\x00\x02\x0e\x00", 4);
    int sheets = 0;
    for (qsizetype at = wide.indexOf(record); at >= 0; at = wide.indexOf(record, at + 1), ++sheets) {
        put32(wide, at + 8, 65536);
        put16(wide, at + 14, 256);
    }
    ASSERT_EQ(sheets, 2);
    EXPECT_EQ(CompoundFileCheck::declaredCells(wide), 2 * 65536 * 256);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.xls"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(wide);
    file.close();
    const ImportSource source = ImportSource::open(path);
    EXPECT_EQ(source.failure, ReadFailure::TooLarge);
    EXPECT_FALSE(source.isWorkbook());
}
