#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TBarcodeSymbol;

// A report design: one page, its bands in print order, each band's objects. Every length is
// in hundredths of a millimetre.

enum class TBandKind {
    ReportTitle,
    ReportSummary,
    PageHeader,
    PageFooter,
    MasterHeader,
    MasterData,
    MasterFooter,
    DetailHeader,
    DetailData,
    DetailFooter,
    GroupHeader,
    GroupFooter,
};

enum class THAlign { Left, Center, Right };
enum class TVAlign { Top, Center, Bottom };
enum class TPageOrientation { Portrait, Landscape };

// Frame sides, or-ed.
enum TFrameSide { fsNone = 0, fsLeft = 1, fsTop = 2, fsRight = 4, fsBottom = 8, fsAll = 15 };

class TReportObject {
public:
    virtual ~TReportObject() = default;
    virtual std::unique_ptr<TReportObject> Clone() const = 0;

    QString Name;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    QColor FillColor; // invalid: no fill
    int FrameSides = fsNone;
    int FrameWidth = 10;

    QStringList& Lines() { return lines_; }
    const QStringList& Lines() const { return lines_; }

private:
    QStringList lines_;
};

// Text lines whose "[...]" parts are expressions.
class TReportText : public TReportObject {
public:
    std::unique_ptr<TReportObject> Clone() const override;

    QString FontFamily = QStringLiteral("DejaVu Sans");
    int FontSize = 10; // points
    bool Bold = false;
    bool Italic = false;
    QColor Color = Qt::black;
    THAlign HAlign = THAlign::Left;
    TVAlign VAlign = TVAlign::Top;
    bool WordWrap = true;
    bool Stretch = false;
};

// A stored picture, or the text of its source; drawn keeping its aspect, centred. On a
// print-time copy a handler may set a picture or a bar-code symbol of its own.
class TfrPictureView : public TReportObject {
public:
    std::unique_ptr<TReportObject> Clone() const override;

    QImage Picture;
    std::shared_ptr<const TBarcodeSymbol> Symbol;

    // The symbol of the value in the kind (QR, MICROQR, AZTEC, DATAMATRIX); raises an
    // Exception when the kind cannot hold the value.
    void SetBarCode(const QString& value, const QString& kind);
    // Format from the content; false when the file is missing or is not a picture.
    bool LoadPicture(const QString& fileName);
};

class TReportBand {
public:
    TReportBand() = default;
    TReportBand(const TReportBand& other);
    TReportBand& operator=(const TReportBand&) = delete;

    TBandKind Kind() const { return kind_; }
    void SetKind(TBandKind kind) { kind_ = kind; }
    QString Name;
    int Height = 0;
    // A data band reads the link named here, or prints RecordCount copies.
    QString DataSet;
    int RecordCount = 0;
    bool NewPageAfter() const { return newPageAfter_; }
    void SetNewPageAfter(bool on) { newPageAfter_ = on; }
    bool Stretch = false;
    // Group bands only: an expression, written like the inside of a text's brackets.
    QString GroupCondition() const;
    void SetGroupCondition(const QString& condition) { condition_ = condition; }
    bool IsDataBand() const;
    bool IsGroupBand() const;

    std::vector<std::unique_ptr<TReportObject>>& Objects() { return objects_; }
    const std::vector<std::unique_ptr<TReportObject>>& Objects() const { return objects_; }
    template <class T> T* Add() {
        objects_.push_back(std::make_unique<T>());
        return static_cast<T*>(objects_.back().get());
    }

private:
    TBandKind kind_ = TBandKind::MasterData;
    bool newPageAfter_ = false;
    QString condition_;
    std::vector<std::unique_ptr<TReportObject>> objects_;
};

class TReportPage {
public:
    int Width = 21000;
    int Height = 29700;
    TPageOrientation Orientation = TPageOrientation::Portrait;
    int LeftMargin = 1000;
    int TopMargin = 1000;
    int RightMargin = 1000;
    int BottomMargin = 1000;

    // The size as printed: landscape swaps the sides.
    int PrintWidth() const;
    int PrintHeight() const;

    std::vector<std::unique_ptr<TReportBand>>& Bands() { return bands_; }
    const std::vector<std::unique_ptr<TReportBand>>& Bands() const { return bands_; }
    TReportBand* AddBand(TBandKind kind, const QString& name, int height);

private:
    std::vector<std::unique_ptr<TReportBand>> bands_;
};

// The whole design; copies are deep.
class TReportDesign {
public:
    TReportDesign() = default;
    TReportDesign(const TReportDesign& other);
    TReportDesign& operator=(const TReportDesign& other);

    TReportPage& Page() { return page_; }
    const TReportPage& Page() const { return page_; }

private:
    TReportPage page_;
};
