#pragma once

#include <QFont>
#include <QObject>
#include <QString>

#include <memory>

class TCustomDBGrid;
class TfrReport;

// Prints the visible columns of a data grid through the report engine: a title (the caption),
// the columns' titles on every page, a row per record and the page number at the foot.
class TFrPrintGrid : public QObject {
    Q_OBJECT

public:
    explicit TFrPrintGrid(QObject* owner = nullptr);
    ~TFrPrintGrid() override;

    TCustomDBGrid* Grid = nullptr;
    QString Caption = QStringLiteral("Grid");
    // The columns' titles; the caption is drawn in it too, larger.
    QFont TitleFont;
    // The printer Print() uses; -1 is the current one.
    int PrinterIndex = -1;
    bool ShowCaption = true;

    // Prepare the grid's rows and show them in the preview, or print them; the grid's
    // dataset stays on its record. Raises an Exception when there is no grid or the report
    // cannot be prepared.
    void Preview();
    void Print();
    // The report both build, prepared; it lives until the next one is made.
    TfrReport* PrepareReport();

private:
    // The report and its link.
    std::unique_ptr<QObject> reportOwner_;
};
