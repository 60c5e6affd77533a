#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTreeWidget;
class TRxDBGrid;

// Finds a text in a column of the grid; stays open for the next search.
class TGridFindDialog : public QDialog {
    Q_OBJECT

public:
    explicit TGridFindDialog(TRxDBGrid* grid);

    QLineEdit* TextEdit() const { return text_; }
    QComboBox* ColumnBox() const { return column_; }
    QRadioButton* AtStartButton() const { return atStart_; }
    // Searches once; tells the user when nothing matches.
    bool FindNext();

private:
    TRxDBGrid* grid_;
    QLineEdit* text_;
    QComboBox* column_;
    QRadioButton* anywhere_;
    QRadioButton* atStart_;
};

// The grid's columns with their visibility, in order; applied on accept.
class TGridColumnsDialog : public QDialog {
    Q_OBJECT

public:
    explicit TGridColumnsDialog(TRxDBGrid* grid);

    QListWidget* List() const { return list_; }
    void MoveSelected(int step);
    void Apply();

private:
    TRxDBGrid* grid_;
    QListWidget* list_;
};

// The fields to sort on, in order, each ascending or descending; applied on accept.
class TGridSortDialog : public QDialog {
    Q_OBJECT

public:
    explicit TGridSortDialog(TRxDBGrid* grid);

    QTreeWidget* List() const { return list_; }
    void MoveSelected(int step);
    void Apply();

private:
    TRxDBGrid* grid_;
    QTreeWidget* list_;
};
