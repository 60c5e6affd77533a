#pragma once

#include "platform/grids/TRxDateEdit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

class TVexDBGrid;

// The framework grid's cell editors. Each takes the grid's colours and hands a double click
// to the grid's OnDblClick with itself as sender.

// A "..." button; its click goes to the grid's edit-button handling. Its Text only carries
// the cell's value through, so closing it changes nothing.
class TVexButtonCellEditor : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QString Text MEMBER value_ USER true)

public:
    static constexpr int kWidth = 25;
    TVexButtonCellEditor(TVexDBGrid* grid, QWidget* parent);

private:
    QString value_;
};

// A frameless line edit; Home and End (alone or with Ctrl) move the grid, not the caret.
class TVexStringCellEditor : public QLineEdit {
    Q_OBJECT

public:
    TVexStringCellEditor(TVexDBGrid* grid, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<TVexDBGrid> grid_;
};

// An editable combo box of the column's pick list.
class TVexPickListCellEditor : public QComboBox {
    Q_OBJECT

public:
    TVexPickListCellEditor(TVexDBGrid* grid, QWidget* parent);
};

// The string editor filling the cell with the button editor on its right.
class TVexCompositeCellEditor : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText USER true)

public:
    TVexCompositeCellEditor(TVexDBGrid* grid, QWidget* parent);

    QString Text() const;
    void SetText(const QString& text);
    TVexStringCellEditor* StringEditor() const { return string_; }
    TVexButtonCellEditor* ButtonEditor() const { return button_; }

private:
    TVexStringCellEditor* string_;
    TVexButtonCellEditor* button_;
};

// The grid base's date edit, masked in the date format.
class TVexRxDBGridDateEditor : public TCustomRxDateEdit {
    Q_OBJECT

public:
    TVexRxDBGridDateEditor(TVexDBGrid* grid, QWidget* parent);
};
