#include "table_file.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
DataSet makeTable()
{
    return DataSet(QStringLiteral("T"),
                   {{"Id", FieldType::AutoInc}, {"Name", FieldType::Text, 40}, {"Country", FieldType::Text, 40},
                    {"Num", FieldType::Integer}});
}

// Enough rows that a column of repeated values is shared and a column of distinct ones is not.
constexpr int rowCount = 600;

QVariantList expectedRow(int i)
{
    const QVariant name = i == 0 ? QVariant() : QVariant(i == 1 ? QString("") : QStringLiteral("Name %1").arg(i));
    const QVariant country = QStringLiteral("Country %1").arg(i % 3);
    const QVariant number = i % 7 == 0 ? QVariant() : QVariant(qlonglong(i) * 1000000007LL);
    return {qlonglong(i + 1), name, country, number};
}
} // namespace

TEST(TableFileTest, ReopenedTableHoldsEveryValueNullAndEmptyText)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("t.db"));
    {
        DataSet table = makeTable();
        TableFile file(table);
        table.setStorage(&file);
        ASSERT_EQ(file.open(path), TableFile::OpenResult::Created);
        file.beginBulk();
        for (int i = 0; i < rowCount; ++i) {
            const QVariantList row = expectedRow(i);
            table.append();
            for (int field = 1; field < row.size(); ++field)
                table.setValue(field, row[field]);
            ASSERT_TRUE(table.post());
        }
        file.endBulk();
    }
    DataSet table = makeTable();
    TableFile file(table);
    ASSERT_EQ(file.open(path), TableFile::OpenResult::Opened);
    ASSERT_EQ(table.recordCount(), rowCount);
    for (int i = 0; i < rowCount; ++i) {
        ASSERT_TRUE(table.moveTo(i));
        const QVariantList row = expectedRow(i);
        for (int field = 0; field < row.size(); ++field) {
            const QVariant value = table.value(field);
            EXPECT_EQ(value.isNull(), row[field].isNull()) << "row " << i << " field " << field;
            if (!row[field].isNull()) {
                EXPECT_EQ(value, row[field]) << "row " << i << " field " << field;
            }
        }
    }
    EXPECT_EQ(table.nextAutoInc(), rowCount + 1);
}
