#pragma once

#include "platform/reports/expressions.h"
#include "platform/reports/preparedpages.h"

#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QSet>

#include <memory>
#include <vector>

class TDataSet;
class TField;
class TfrDBDataSet;
class TfrReport;
class TReportBand;
class TReportObject;
class TReportText;

// One preparation of a report's design into pages: the bands over their links, groups,
// totals, page flow and the report's events. Lives for one PrepareReport call; while it
// runs it is the "current" preparation that function libraries evaluate through.
class TReportPreparation : public TExpressionContext {
public:
    explicit TReportPreparation(TfrReport& report);
    ~TReportPreparation() override;

    // The pages, or EReportError for the engine's own errors; a handler's exception passes.
    std::vector<TPreparedPage> Run();

    // The preparation running on this thread, or none.
    static TReportPreparation* Current();
    TReportValue EvaluateText(const QString& text);
    bool FindField(const QString& text, TfrDBDataSet*& link, TField*& field) const;

    TReportValue NameValue(const QString& name) override;
    TReportValue AggregateValue(const TExprNode& call) override;
    bool LibraryCall(const QString& name, const QStringList& argumentTexts,
                     TReportValue& result) override;

private:
    struct Section;
    struct Accumulator;
    struct LaidObject;
    struct LaidBand;
    class Rows;
    class LinkGuard;
    struct FontInfo;

    // Set-up.
    void BuildSections();
    void OpenLinks();
    void RegisterAggregates();
    void RegisterAggregate(const TExprNode& call, int owner);
    int DefaultTarget(int owner) const;
    int Index(const TReportBand* band) const;
    const TExpression& Expression(int band, const QString& text);

    // Passes and pages.
    void RunPass(bool finalPass);
    void StartPage();
    void FinishPage();
    void NewPage();
    int Bottom() const;

    // Bands.
    void RunSection(const Section& section);
    void RunDetail(const Section& section);
    void OpenGroups(const Section& section, size_t level, std::vector<QString>& values);
    void CloseGroups(const Section& section, size_t level);
    size_t ChangedLevel(const Section& section, std::vector<QString>& values);
    QString GroupValue(const TReportBand* header);
    void PlaceFixed(const TReportBand* band);
    void Place(const TReportBand* band);
    void EndBand(const TReportBand* band);

    // Layout.
    LaidBand LayOut(const TReportBand& band);
    void LayOutText(LaidObject& object, const TReportBand& band, int bandIndex);
    void ResolvePicture(LaidObject& object);
    QString Expand(int band, const QString& line);
    const FontInfo& Font(const TReportText& text);
    const std::vector<TTextPart>& Parts(const QString& line);
    static bool CanSplit(const LaidBand& band, int room);
    static LaidBand SplitOff(LaidBand& band, int room);
    void Clip(LaidBand& band, int room);
    void Emit(const LaidBand& band);

    // Totals.
    void ResetOwned(const TReportBand* owner);
    void Accumulate(const TReportBand* dataBand);

    TfrReport& report_;
    std::vector<const TReportBand*> bands_;
    std::vector<Section> sections_;
    const TReportBand* title_ = nullptr;
    const TReportBand* summary_ = nullptr;
    const TReportBand* pageHeader_ = nullptr;
    const TReportBand* pageFooter_ = nullptr;
    std::vector<TDataSet*> bandDataSets_; // by band index; none for a copies band
    std::unique_ptr<LinkGuard> linkGuard_;
    // Parsed once per preparation: expressions by band (aggregates are the band's own),
    // lines cut into parts, fonts and field names.
    std::vector<QHash<QString, std::shared_ptr<TExpression>>> expressions_;
    QHash<QString, std::vector<TTextPart>> parts_;
    std::vector<Accumulator> accumulators_;
    QHash<QString, std::shared_ptr<FontInfo>> fonts_;
    struct FieldName {
        TfrDBDataSet* Link = nullptr; // none: the link of the band being printed
        QString Field;
        bool Qualified = false;
    };
    mutable QHash<QString, FieldName> fieldNames_;
    QSet<QString> tracedPictures_;

    TReportValue date_;
    TReportValue time_;
    std::vector<TPreparedPage> pages_;
    std::vector<int> printings_;
    int pageNumber_ = 0;
    int totalPages_ = 0;
    int y_ = 0;
    int bodyTop_ = 0;
    bool pendingNewPage_ = false;
    TfrDBDataSet* currentLink_ = nullptr;
    int currentLine_ = 0;
    TReportPreparation* previous_ = nullptr;
};
