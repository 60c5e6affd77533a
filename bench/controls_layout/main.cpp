// Field layout from a dataset against placing the same controls where it put them, and the
// speed button's painting with its glyph cache against preparing the glyph every time.

#include "bench/common/headless.h"
#include "bench/common/rounds.h"
#include "controls/VexorUtilsWin.h"
#include "controls/vexbuttons.h"
#include "controls/vexdbedit.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TFields.h"
#include "platform/dataset/TRxMemoryData.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TForm.h"
#include "platform/forms/TPanel.h"

#include <QPainter>

#include <cstdio>
#include <memory>

namespace {

// Two independent benchmarks that main runs in turn once the application object exists.
// LayoutBench lets the layout function place the controls once, untimed, and records the edits'
// rectangles; its rounds then compare a full layout with PlaceDirectly, which creates edits and
// labels from those rectangles. PaintBench renders two buttons set up alike, one left alone
// between paintings and one whose glyph style is switched before each. Both pass their contenders
// to bench::RunRounds, and the order in that list decides which times each ratio divides.
constexpr int kFields = 200;
// 15 rounds, or 15 / 3 = 5 in a short run.
const int kRounds = bench::Rounds(15);
constexpr int kPaintings = 1000;

// The recorded layout and both contenders start from this same font and size, so the recorded
// rectangles suit every later panel. Controls parented to the panel are destroyed with it.
std::unique_ptr<TPanel> NewPanel() {
    auto panel = std::make_unique<TPanel>();
    QFont f = panel->font();
    f.setPointSize(8);
    panel->setFont(f);
    panel->resize(800, 600);
    return panel;
}

// The same edits and labels at the given places.
void PlaceDirectly(TDataSource* source, QWidget* panel, const QList<QRect>& places) {
    // The index i pairs a field with its rectangle, so places must hold one for every field, in
    // field order.
    const TDataSet* ds = source->DataSet();
    for (int i = 0; i < ds->FieldCount(); ++i) {
        auto* edit = new TVexDBEdit(panel);
        edit->SetDataSource(source);
        edit->SetDataField(ds->Fields()[i]->FieldName());
        edit->setGeometry(places[i]);
        edit->SetReadOnlyColor(clBtnFace);
        edit->show();
        // The label is given a width and its edit but no position of its own.
        auto* label = new TVexLabel(panel);
        label->SetWidth(120);
        label->SetVexDBEdit(edit);
        label->SetDBEditCaption(QStringLiteral("FieldName"));
        QFont f = label->font();
        f.setPointSize(8);
        label->setFont(f);
        label->show();
    }
}

// The picture has eight times the button's side, 512 against 64, so fitting the glyph means real
// scaling work.
QImage BigPicture() {
    QImage image(512, 512, QImage::Format_ARGB32);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(250, 220, 90));
    p.setBrush(QColor(40, 80, 200));
    p.drawEllipse(image.rect().adjusted(40, 40, -40, -40));
    return image;
}

void LayoutBench() {
    TRxMemoryData table;
    // No record is added: the edits are bound to an empty table, and the rounds measure making and
    // placing controls, not showing data.
    for (int i = 0; i < kFields; ++i)
        table.FieldDefs().Add(QStringLiteral("CAMPO%1").arg(i), ftString, 20);
    table.Open();
    TDataSource source;
    source.SetDataSet(&table);

    QList<QRect> places;
    {
        // This panel goes at the end of the block, so its controls are no longer bound to the
        // source when the timed rounds begin.
        auto panel = NewPanel();
        int w = 0, h = 0;
        CrearCamposFromDataset(&source, panel.get(), false, 240, w, h);
        // Direct children come back in the order they were added to the panel, which is what lets
        // PlaceDirectly use the list by index.
        for (auto* edit : panel->findChildren<TVexDBEdit*>(Qt::FindDirectChildrenOnly))
            places.append(edit->geometry());
    }
    const std::vector<bench::Contender> contenders = {
        {"CrearCamposFromDataset",
         [&] {
             // Creating and destroying the panel is inside the timing of both contenders.
             auto panel = NewPanel();
             int w = 0, h = 0;
             CrearCamposFromDataset(&source, panel.get(), false, 240, w, h);
         }},
        {"edits and labels at known places",
         [&] {
             auto panel = NewPanel();
             PlaceDirectly(&source, panel.get(), places);
         }},
    };
    const auto times = bench::RunRounds(contenders, kRounds);
    std::printf("controls_layout: %d fields, median of %d rounds\n", kFields, kRounds);
    for (std::size_t c = 0; c < contenders.size(); ++c)
        std::printf("  %-36s %9.2f ms\n", contenders[c].name.c_str(),
                    bench::SpreadOf(times[c]).median);
    bench::Report("ratio layout / known places", bench::RatioOf(times[0], times[1]),
                  bench::AtMost(1.5));
    table.Close();
}

void PaintBench() {
    TVexSpeedButton cached, uncached;
    // Same size, picture and style for both, so the style switching in the rounds is the only
    // difference.
    for (TVexSpeedButton* b : {&cached, &uncached}) {
        b->resize(64, 64);
        b->Picture().SetImage(BigPicture());
        b->SetGlyphStyle(gsFit);
    }
    QImage canvas(64, 64, QImage::Format_ARGB32_Premultiplied);
    const std::vector<bench::Contender> contenders = {
        {"painting with the glyph cache",
         [&] {
             // This button outlives the rounds, so what its first painting prepares falls in the
             // uncounted warm-up.
             for (int i = 0; i < kPaintings; ++i)
                 cached.render(&canvas);
         }},
        {"painting, glyph prepared every time",
         [&] {
             for (int i = 0; i < kPaintings; ++i) {
                 // The button already has gsFit, so setting that alone would change nothing; the
                 // detour through gsCrop makes a real change, and ending on gsFit paints the same
                 // style as the cached button.
                 uncached.SetGlyphStyle(gsCrop); // a style change empties the cache
                 uncached.SetGlyphStyle(gsFit);
                 uncached.render(&canvas);
             }
         }},
    };
    const auto times = bench::RunRounds(contenders, kRounds);
    // With 1000 paintings to a run, the milliseconds printed read as microseconds for each
    // painting: 12 ms is 12 µs apiece.
    std::printf("speed button: %d paintings of 64 x 64 from a 512 x 512 picture\n", kPaintings);
    for (std::size_t c = 0; c < contenders.size(); ++c)
        std::printf("  %-36s %9.2f ms\n", contenders[c].name.c_str(),
                    bench::SpreadOf(times[c]).median);
    // The cache must spare most of the work: preparing every time costs at least three times
    // as much.
    bench::Report("ratio prepared / cached", bench::RatioOf(times[1], times[0]), bench::AtLeast(3));
}

} // namespace

int main(int argc, char** argv) {
    bench::Headless();
    GuardedApplication app(argc, argv);
    LayoutBench();
    PaintBench();
    return 0;
}
