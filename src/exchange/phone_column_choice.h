#pragma once

#include <QStringList>
#include <optional>
#include <vector>

// Address book exports (Google Contacts) that give a contact's numbers in column pairs
// "Phone N - Type" (or "- Label") and "Phone N - Value", a cell holding several numbers joined
// by " ::: ". One number is taken for each row, best first: mobile, home, work, then any other
// that reaches a person (never a fax or pager); the primary one ("* Mobile") first among equals.
// It goes into an added column "Mobile Phone", and "Number taken" says which it was.
class PhoneColumnChoice {
public:
    // Nothing for a header without such pairs.
    static std::optional<PhoneColumnChoice> of(const QStringList &columnNames);
    static const QStringList &addedColumns();

    void extendHeader(QStringList &columnNames) const;
    // A row without a number stays as it is, so that rows still end at their last filled cell.
    void extendRow(QStringList &row) const;

private:
    struct Pair {
        qsizetype type;
        qsizetype value;
    };
    std::vector<Pair> m_pairs;
    qsizetype m_width = 0;
};
