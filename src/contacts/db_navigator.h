#pragma once

#include "data_set.h"

#include <QWidget>
#include <functional>

class QToolButton;

// The record navigator: first, prior, next, last, insert, delete, edit, post, cancel, refresh.
// Owners may route insert, delete, post, cancel and refresh through their own rules.
class DBNavigator : public QWidget, private DataSetObserver
{
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh, ButtonCount };

    DBNavigator(DataSet &dataSet, QWidget *parent = nullptr);
    ~DBNavigator() override;

    void setAction(Button button, std::function<void()> action);
    QToolButton *button(Button button) const { return m_buttons[button]; }
    void updateButtons();

private:
    void run(Button button);
    void dataSetReset() override { updateButtons(); }
    void dataSetRowInserted(int) override { updateButtons(); }
    void dataSetRowRemoved(int) override { updateButtons(); }
    void dataSetRowChanged(int) override {}
    void dataSetCurrentChanged(int) override { updateButtons(); }
    void dataSetStateChanged() override { updateButtons(); }

    DataSet &m_dataSet;
    QToolButton *m_buttons[ButtonCount] = {};
    std::function<void()> m_actions[ButtonCount];
};
