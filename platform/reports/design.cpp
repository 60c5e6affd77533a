/*
 * Copies report designs deeply and answers questions that depend on a band's kind or the page's
 * orientation. A copy runs from TReportDesign through its page and bands down to each object's
 * Clone, so adding, moving or editing objects in the copy leaves the source as it was.
 */
#include "platform/reports/design.h"

#include <utility>

std::unique_ptr<TReportObject> TReportText::Clone() const {
    return std::make_unique<TReportText>(*this);
}

std::unique_ptr<TReportObject> TfrPictureView::Clone() const {
    return std::make_unique<TfrPictureView>(*this);
}

// Fields are copied by name, so a new one must be added here too. Clone keeps each object's real
// type.
TReportBand::TReportBand(const TReportBand& other)
    : Name(other.Name), Height(other.Height), DataSet(other.DataSet),
      RecordCount(other.RecordCount), Stretch(other.Stretch), kind_(other.kind_),
      newPageAfter_(other.newPageAfter_), condition_(other.condition_) {
    for (const auto& object : other.objects_)
        objects_.push_back(object->Clone());
}

// The text stays in condition_ while the band has another kind and shows again once it is a group
// band.
QString TReportBand::GroupCondition() const {
    return IsGroupBand() ? condition_ : QString();
}

bool TReportBand::IsDataBand() const {
    return kind_ == TBandKind::MasterData || kind_ == TBandKind::DetailData;
}

bool TReportBand::IsGroupBand() const {
    return kind_ == TBandKind::GroupHeader || kind_ == TBandKind::GroupFooter;
}

int TReportPage::PrintWidth() const {
    return Orientation == TPageOrientation::Portrait ? Width : Height;
}

int TReportPage::PrintHeight() const {
    return Orientation == TPageOrientation::Portrait ? Height : Width;
}

TReportBand* TReportPage::AddBand(TBandKind kind, const QString& name, int height) {
    auto band = std::make_unique<TReportBand>();
    band->SetKind(kind);
    band->Name = name;
    band->Height = height;
    bands_.push_back(std::move(band));
    // Bands are held by pointer, so the result stays valid as later bands are added.
    return bands_.back().get();
}

TReportDesign::TReportDesign(const TReportDesign& other) {
    *this = other;
}

TReportDesign& TReportDesign::operator=(const TReportDesign& other) {
    if (this == &other)
        return *this;
    // Built aside and moved in last, so a copy that throws leaves this design unchanged.
    TReportPage page;
    page.Width = other.page_.Width;
    page.Height = other.page_.Height;
    page.Orientation = other.page_.Orientation;
    page.LeftMargin = other.page_.LeftMargin;
    page.TopMargin = other.page_.TopMargin;
    page.RightMargin = other.page_.RightMargin;
    page.BottomMargin = other.page_.BottomMargin;
    for (const auto& band : other.page_.Bands())
        page.Bands().push_back(std::make_unique<TReportBand>(*band));
    page_ = std::move(page);
    return *this;
}
