#pragma once

#include "platform/dataset/DBTypes.h"
#include "platform/grids/TImageList.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class TDataSet;
class TField;

enum TColumnButtonStyle { cbsAuto, cbsEllipsis, cbsNone, cbsPickList, cbsCheckBox, cbsButton };

// A column's title: the caption over it and its hint.
struct TColumnTitle {
    QString Caption;
    QString Hint;
};

// One column of a data-aware grid, bound to a field by name. A column the user did not
// configure takes its caption, width and alignment from the field.
class TRxColumn : public QObject {
    Q_OBJECT

public:
    explicit TRxColumn(QObject* owner = nullptr) : QObject(owner) {}

    QString FieldName;
    TColumnTitle Title;
    bool ShowHint = false;
    bool Visible = true;
    bool ReadOnly = false;
    TColumnButtonStyle ButtonStyle = cbsAuto;
    QStringList PickList;
    QString ValueChecked = QStringLiteral("True");
    QString ValueUnchecked = QStringLiteral("False");
    // Image columns: the value's position in KeyList picks the picture; a value outside
    // the list shows NotInKeyListIndex (-1: nothing).
    QPointer<TImageList> ImageList;
    QStringList KeyList;
    int NotInKeyListIndex = -1;

    // The field of FieldName in the dataset (null: none); resolved when the fields change.
    TField* Field() const;
    void ResolveField(TDataSet* dataSet);

    // Pixels; 0 takes the field's display width.
    int Width() const;
    void SetWidth(int pixels) { width_ = pixels; }
    bool HasOwnWidth() const { return width_ > 0; }
    TAlignment Alignment() const;
    void SetAlignment(TAlignment alignment);
    QString Caption() const;
    // What was set on another column of the same field for the user: its own width,
    // visibility, caption and read-only flag.
    void TakeSettings(const TRxColumn& other);
    // Whether the cell text is the field's own (not a check box or a picture).
    bool ShowsText() const;
    bool IsImageColumn() const { return ImageList != nullptr; }

    // The pixels one character of a field's display width takes.
    static int CharWidth();

private:
    // Gone with its dataset's fields (a dataset closed under disabled controls, a window
    // being freed) before the grid hears of it.
    QPointer<TField> field_;
    int width_ = 0;
    bool alignmentSet_ = false;
    TAlignment alignment_ = taLeftJustify;
};
