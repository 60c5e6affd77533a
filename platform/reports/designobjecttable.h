#pragma once

#include "platform/reports/design.h"

#include <QTableWidget>

// Hundredths of a millimetre as millimetres with the decimal separator of the fixed settings
// ("12,5"), and back; reading raises an Exception naming a text that is no length.
QString MillimetreText(int units);
int MillimetreUnits(const QString& text);

// The objects of one band, a row each: kind, name, position and size in millimetres, the
// first line of text, font, colour, alignment, word wrap, stretch, fill and frame. What is
// typed goes to the object at once; a value that is not valid raises and the row shows the
// object again.
class TDesignObjectTable : public QTableWidget {
    Q_OBJECT

public:
    enum Column {
        cKind,
        cName,
        cLeft,
        cTop,
        cWidth,
        cHeight,
        cText,
        cFont,
        cSize,
        cBold,
        cItalic,
        cColor,
        cHAlign,
        cVAlign,
        cWordWrap,
        cStretch,
        cFill,
        cFrame,
        cFrameWidth,
        cCount
    };

    explicit TDesignObjectTable(QWidget* parent = nullptr);

    // The band shown, with the width of the page between its margins; none for null.
    void SetBand(TReportBand* band, int contentWidth);
    // Shows the object's row again after it changed elsewhere.
    void RefreshRow(int row);

signals:
    // The user changed an object in its row.
    void ObjectEdited(int row);

private:
    void FillRow(int row);
    QTableWidgetItem* CellItem(int row, int column);
    void SetCell(int row, int column, const QString& text, bool editable = true);
    void SetCheck(int row, int column, bool on);
    void SetChoice(int row, int column, const QStringList& choices, int current);
    void OnItemChanged(QTableWidgetItem* item);
    void OnChoice(int row, int column, int index);
    void Apply(TReportObject& object, int column, const QTableWidgetItem& item);

    TReportBand* band_ = nullptr;
    int contentWidth_ = 0;
    bool filling_ = false;
};
