#pragma once

#include <QMainWindow>
#include <QStringList>

class QComboBox;

// Stands for the data navigator: the window walk knows it by its class name.
class RecordNavigator : public QWidget
{
    Q_OBJECT
public:
    explicit RecordNavigator(QWidget *parent = nullptr);
};

// A small window with one component of every kind the window walk knows, filled with English.
class TestWindow : public QMainWindow
{
    Q_OBJECT
public:
    TestWindow();

    // Every text a user reads (and the user data of the edits), for before/after comparisons.
    QStringList texts() const;
    QComboBox *countries() const;
};

// Pairs for every translatable text of the test window, as the dictionary file holds them.
QStringList TestWindowDictionary();
