/*
 * Picks one phone number per row from paired type and value columns. `of` scans the header once,
 * recording each value column with its type column and the header's width. extendHeader and
 * extendRow must then use the same choice: both pad to that width and put the two added columns
 * there, so the header and every extended row agree. The enum order of Kind is the order of
 * preference the row uses.
 */
#include "phone_column_choice.h"

#include "translator.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

const QString joiner = QStringLiteral(" ::: ");
const QString primaryMark = QStringLiteral("* ");

enum class Kind { Mobile, Home, Work, Other, Unreachable };

// Fax and pager are tested first, so "Work Fax" is Unreachable, not Work; mobile is tested before
// home, so a type naming both counts as Mobile.
Kind kindOf(const QString &type)
{
    const auto has = [&type](const char *word) { return type.contains(QLatin1String(word), Qt::CaseInsensitive); };
    if (has("fax") || has("pager"))
        return Kind::Unreachable;
    if (has("mobile") || has("cell") || has("iphone"))
        return Kind::Mobile;
    if (has("home"))
        return Kind::Home;
    if (has("work"))
        return Kind::Work;
    return Kind::Other;
}

const char *kindName(Kind kind)
{
    switch (kind) {
    case Kind::Mobile:
        return "mobile";
    case Kind::Home:
        return "home";
    case Kind::Work:
        return "work";
    default:
        return "other";
    }
}

struct Candidate {
    Kind kind;
    bool primary;
    QString number;
};

} // namespace

std::optional<PhoneColumnChoice> PhoneColumnChoice::of(const QStringList &columnNames)
{
    // The value column's name is matched trimmed, and its type column is looked up as "Phone N -
    // Type", then "- Label". When neither exists the index is -1, and row.value(-1) gives an empty
    // type, which reads as Other.
    static const QRegularExpression value(QStringLiteral("^Phone (\\d+) - Value$"));
    PhoneColumnChoice choice;
    choice.m_width = columnNames.size();
    for (qsizetype column = 0; column < columnNames.size(); ++column) {
        const QRegularExpressionMatch match = value.match(columnNames.at(column).trimmed());
        if (!match.hasMatch())
            continue;
        const QString stem = QStringLiteral("Phone %1 - ").arg(match.captured(1));
        qsizetype type = columnNames.indexOf(stem + QStringLiteral("Type"));
        if (type < 0)
            type = columnNames.indexOf(stem + QStringLiteral("Label"));
        choice.m_pairs.push_back({ type, column });
    }
    // A header that already has "Mobile Phone" gets no choice, so a file holding that column is
    // not extended again.
    if (choice.m_pairs.empty() || columnNames.contains(addedColumns().first()))
        return std::nullopt;
    return choice;
}

const QStringList &PhoneColumnChoice::addedColumns()
{
    static const QStringList names = { QStringLiteral("Mobile Phone"), QStringLiteral("Number taken") };
    return names;
}

void PhoneColumnChoice::extendHeader(QStringList &columnNames) const
{
    // Padding to the width recorded by `of` puts the added columns at that width.
    while (columnNames.size() < m_width)
        columnNames << QString();
    columnNames << addedColumns();
}

void PhoneColumnChoice::extendRow(QStringList &row) const
{
    std::vector<Candidate> candidates;
    for (const Pair &pair : m_pairs) {
        // A cell without the joiner splits into one item. Where there are fewer types than
        // numbers, the last type serves the rest: type "Mobile" with "1 ::: 2" gives two Mobile
        // candidates.
        const QStringList types = row.value(pair.type).split(joiner);
        const QStringList numbers = row.value(pair.value).split(joiner);
        for (qsizetype i = 0; i < numbers.size(); ++i) {
            const QString number = numbers.at(i).trimmed();
            const QString type = types.value(i, types.last()).trimmed();
            const Kind kind = kindOf(type);
            if (!number.isEmpty() && kind != Kind::Unreachable)
                candidates.push_back({ kind, type.startsWith(primaryMark), number });
        }
    }
    if (candidates.empty())
        return;
    // min_element keeps the first of equal candidates. A lower Kind wins, and within a kind a
    // primary one wins. Example: Work, "* Mobile", Mobile picks the second, giving "mobile (2/3)".
    const auto best = std::min_element(candidates.cbegin(), candidates.cend(),
        [](const Candidate &a, const Candidate &b) {
            return a.kind != b.kind ? a.kind < b.kind : a.primary && !b.primary;
        });
    QString taken = Translate(QString::fromLatin1(kindName(best->kind)));
    if (candidates.size() > 1)
        taken += QStringLiteral(" (%1/%2)").arg(best - candidates.cbegin() + 1).arg(candidates.size());
    // Fields past the header's own keep their places after the added columns.
    while (row.size() < m_width)
        row << QString();
    // Both inserts go at m_width, so the number ends up before the kind, matching the order of
    // addedColumns.
    row.insert(m_width, taken);
    row.insert(m_width, best->number);
}
