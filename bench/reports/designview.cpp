/*
 * Times redraws of a page view widget against a hand-written QPainter loop over the same generated
 * design. One design object feeds both sides: the view holds a pointer to it and the bare loop a
 * reference, so it must outlive them. The contenders run in rounds, and the results are reported
 * as ratios to the bare loop, once for plain redraws and once with a key press before each redraw.
 */
#include "bench/reports/designview.h"

#include "bench/common/rounds.h"
#include "platform/reports/design.h"
#include "platform/reports/designpageview.h"
#include "platform/reports/fonts.h"

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>

#include <vector>

namespace {

constexpr int kBands = 10;
constexpr int kObjectsPerBand = 50;
// Kept even so that the alternating right and left presses cancel out within each timed batch.
constexpr int kRedraws = 20;

// Ten data bands of 50 text objects each, in a grid of 5 columns and 10 rows.
TReportDesign ManyObjects() {
    TReportDesign design;
    const QStringList families = ReportFontFamilies();
    for (int b = 0; b < kBands; ++b) {
        TReportBand* band = design.Page().AddBand(TBandKind::MasterData,
                                                  QStringLiteral("Banda%1").arg(b + 1), 6000);
        for (int i = 0; i < kObjectsPerBand; ++i) {
            auto* text = band->Add<TReportText>();
            text->Name = QStringLiteral("Texto%1_%2").arg(b).arg(i);
            // Positions are in hundredths of a millimetre. Object 12 lands in column 2, row 2, at
            // 7600, 1200; the last one, 49, ends at 5900, inside the band's height of 6000.
            text->Left = (i % 5) * 3800;
            text->Top = (i / 5) * 600;
            text->Width = 3600;
            text->Height = 500;
            text->FontFamily = families[i % families.size()];
            text->Bold = i % 2 == 0;
            text->FontSize = 8;
            text->Lines() << QStringLiteral("[frDatos.CAMPO%1]").arg(i);
        }
    }
    return design;
}

// The same bands, boxes and texts drawn straight, with the fonts made beforehand.
class BareDraw {
public:
    explicit BareDraw(const TReportDesign& design) : design_(design) {
        for (const auto& band : design.Page().Bands())
            for (const auto& object : band->Objects()) {
                // The unchecked cast holds because ManyObjects adds nothing but TReportText.
                const auto& text = static_cast<const TReportText&>(*object);
                // Fonts are stored in band and object order, the order in which Draw takes them
                // back by a running index. Adding, removing or reordering objects after
                // construction would break that match.
                fonts_.push_back(ReportFont(text.FontFamily, text.FontSize, text.Bold, false));
            }
    }

    void Draw(QImage& image) const {
        image.fill(Qt::white);
        QPainter painter(&image);
        // Pixels per hundredth of a millimetre at 96 dpi: a band 6000 high takes 226.8 pixels,
        // rounded up to 227 when top advances.
        const double scale = 96.0 / 2540.0;
        const int strip = 18;
        const TReportPage& page = design_.Page();
        const int contentWidth = page.PrintWidth() - page.LeftMargin - page.RightMargin;
        // The top of the band's body, not of its title strip, which is drawn in the 18 pixels
        // above it.
        double top = 8 + strip;
        size_t font = 0;
        for (const auto& band : page.Bands()) {
            painter.fillRect(QRectF(8, top - strip, page.PrintWidth() * scale, strip),
                             QColor(225, 230, 240));
            painter.setFont(QFont());
            painter.drawText(QRectF(12, top - strip, 400, strip), Qt::AlignVCenter, band->Name);
            painter.save();
            painter.translate(8 + page.LeftMargin * scale, top);
            painter.scale(scale, scale);
            // Set after the translation and scaling, so the clip is in design units. The restore
            // below lifts it; otherwise the next band's strip would be cut off.
            painter.setClipRect(QRectF(0, 0, contentWidth, band->Height));
            for (const auto& object : band->Objects()) {
                const QRectF box(object->Left, object->Top, object->Width, object->Height);
                // Width 0 makes a cosmetic pen, one pixel wide whatever the painter's scale.
                painter.setPen(QPen(QColor(160, 160, 160), 0, Qt::DotLine));
                painter.drawRect(box);
                painter.setFont(fonts_[font++]);
                painter.setPen(Qt::black);
                painter.drawText(box.adjusted(50, 0, -50, 0), Qt::AlignLeft | Qt::TextWordWrap,
                                 object->Lines().join('\n'));
            }
            painter.restore();
            top += strip + std::ceil(band->Height * scale);
        }
    }

private:
    const TReportDesign& design_;
    std::vector<QFont> fonts_;
};

} // namespace

void BenchDesignView(int rounds) {
    TReportDesign design = ManyObjects();
    TDesignPageView view;
    view.SetDesign(&design);
    view.SetSelection(4, 12);
    QImage viewImage(view.sizeHint(), QImage::Format_RGB32);
    QImage bareImage(view.sizeHint(), QImage::Format_RGB32);
    // Built before the rounds start, so making the fonts is not part of the timed work.
    const BareDraw bare(design);

    const auto redraw = [&] {
        QPainter painter(&viewImage);
        view.Draw(painter);
    };
    // Lives outside the contenders, so the alternation carries on from one batch to the next; the
    // first press, with step at 1, is to the right.
    int step = 0;
    const auto times = bench::RunRounds(
        {
            {"page view, redraw",
             [&] {
                 for (int i = 0; i < kRedraws; ++i)
                     redraw();
             }},
            {"bare loop, redraw",
             [&] {
                 for (int i = 0; i < kRedraws; ++i)
                     bare.Draw(bareImage);
             }},
            {"page view, arrow key",
             [&] {
                 for (int i = 0; i < kRedraws; ++i) {
                     // Right and left in turn, so the object stays where it was.
                     QKeyEvent key(QEvent::KeyPress, ++step % 2 ? Qt::Key_Right : Qt::Key_Left,
                                   Qt::NoModifier);
                     // Delivered synchronously, so the key has been handled before the redraw that
                     // follows.
                     QCoreApplication::sendEvent(&view, &key);
                     redraw();
                 }
             }},
        },
        rounds, 1, bench::CpuMs);
    // The indexes into times follow the order of the contenders above.
    std::printf("page view of %d objects, %d redraws: %.1f ms; bare loop %.1f ms\n",
                kBands * kObjectsPerBand, kRedraws, bench::SpreadOf(times[0]).median,
                bench::SpreadOf(times[1]).median);
    bench::Report("page view redraw / bare loop", bench::RatioOf(times[0], times[1]),
                  bench::AtMost(1.3));
    // The bare loop handles no key, so this ratio also carries the cost of the move itself.
    bench::Report("arrow-key move and redraw / bare loop", bench::RatioOf(times[2], times[1]),
                  bench::AtMost(1.5));
}
