/*
 * Presents a DataSet as a Qt table model: each model row is a row at that position in the data
 * set's navigation, and each column reads the field its Column names. The model observes the data
 * set and turns its notices into model resets, row inserts, removals and change signals.
 * attachView binds one table view and keeps the view's current row and the data set's cursor in
 * step both ways, with m_following stopping each side from echoing the other's move.
 */
#include "data_set_model.h"

#include <QDateTime>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

DataSetModel::DataSetModel(DataSet &dataSet, QVector<Column> columns, QObject *parent)
    : QAbstractTableModel(parent), m_dataSet(dataSet), m_columns(std::move(columns))
{
    // Field positions are looked up once here, so data() indexes m_fields by column without any
    // name lookup.
    for (const Column &column : m_columns)
        m_fields << m_dataSet.fieldIndex(column.field);
    m_dataSet.addObserver(this);
}

DataSetModel::~DataSetModel()
{
    m_dataSet.removeObserver(this);
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent has no children, and an inactive data set shows no rows at all.
    return parent.isValid() || !m_dataSet.isActive() ? 0 : m_dataSet.recordCount();
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole) {
        const QVariant value = m_dataSet.valueAt(index.row(), m_fields[index.column()]);
        // Date-times get a fixed text form; every other value is passed to the view unchanged.
        return value.typeId() == QMetaType::QDateTime ? value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                                      : value;
    }
    // Only columns flagged centred get an alignment; the rest use the view's default.
    if (role == Qt::TextAlignmentRole && m_columns[index.column()].centred)
        return int(Qt::AlignCenter);
    return {};
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns[section].title;
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

bool DataSetModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    const bool titleRole = role == Qt::DisplayRole || role == Qt::EditRole;
    if (orientation != Qt::Horizontal || !titleRole || section < 0 || section >= m_columns.size())
        return false;
    m_columns[section].title = value.toString();
    Q_EMIT headerDataChanged(orientation, section, section);
    // A longer title may widen the column, never narrow it below its set width.
    fitColumnWidth(section);
    return true;
}

void DataSetModel::attachView(QTableView *view)
{
    m_view = view;
    view->setModel(this);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    for (int i = 0; i < m_columns.size(); ++i)
        fitColumnWidth(i);
    // A row chosen in the view moves the data set; if the data set ends up elsewhere, the view is
    // put back on the data set's position.
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (m_following || !current.isValid() || current.row() == m_dataSet.position())
                    return;
                m_following = true;
                m_dataSet.moveTo(current.row());
                m_following = false;
                if (m_dataSet.position() != current.row())
                    showCurrent();
            });
    showCurrent();
}

// A column keeps its width unless its title, which another language may make longer, needs more.
void DataSetModel::fitColumnWidth(int column)
{
    // A width of 0 or less leaves the view's own sizing alone; a width of 80 with a title hint of
    // 120 gives 120.
    if (m_view && m_columns[column].width > 0)
        m_view->setColumnWidth(column,
                               std::max(m_columns[column].width, m_view->horizontalHeader()->sectionSizeHint(column)));
}

void DataSetModel::showCurrent()
{
    if (!m_view || m_following)
        return;
    const int row = m_dataSet.position();
    m_following = true;
    // A position of -1 or past the rows leaves the selection as it is; the view's current column
    // is kept, or column 0 when there is none.
    if (row >= 0 && row < rowCount()) {
        const int column = std::max(0, m_view->currentIndex().column());
        m_view->selectionModel()->setCurrentIndex(index(row, column),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    m_following = false;
}

void DataSetModel::dataSetReset()
{
    // The empty begin/end pairs only announce the change so views fetch afresh from the data set.
    beginResetModel();
    endResetModel();
}

void DataSetModel::dataSetRowInserted(int position)
{
    beginInsertRows({}, position, position);
    endInsertRows();
}

void DataSetModel::dataSetRowRemoved(int position)
{
    beginRemoveRows({}, position, position);
    endRemoveRows();
}

void DataSetModel::dataSetRowChanged(int position)
{
    // The whole row, from its first to its last column, is reported changed.
    Q_EMIT dataChanged(index(position, 0), index(position, int(m_columns.size()) - 1));
}

void DataSetModel::dataSetCurrentChanged(int)
{
    showCurrent();
}
