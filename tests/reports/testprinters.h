#pragma once

#include "platform/reports/printers.h"
#include "tests/reports/reportfixture.h"

#include <QPainter>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

// Test printers: print targets that keep what each page drew.

// The resolution the test printers draw at.
constexpr int kDpi = 300;

struct PrintedPage {
    QString Printer;
    QString Document;
    QSize Size;
    TPageOrientation Orientation;
    std::vector<RecordingDevice::TextRun> Texts;
};

// Keeps what each page drew, on a device of the page's size at kDpi.
class RecordingTarget : public TPrintTarget {
public:
    RecordingTarget(std::vector<PrintedPage>& pages, QString printer)
        : pages_(pages), printer_(std::move(printer)) {}
    ~RecordingTarget() override { Finish(); }

    void Begin(const QString& documentName) override { document_ = documentName; }
    void NewPage(QSize size, TPageOrientation orientation) override {
        Finish();
        device_ = std::make_unique<RecordingDevice>(kDpi, size * kDpi / 2540);
        painter_.begin(device_.get());
        pages_.push_back({printer_, document_, size, orientation, {}});
    }
    QPainter& Painter() override { return painter_; }
    void End() override { Finish(); }

private:
    void Finish() {
        if (!painter_.isActive())
            return;
        painter_.end();
        pages_.back().Texts = device_->Texts;
    }

    std::vector<PrintedPage>& pages_;
    QString printer_;
    QString document_;
    std::unique_ptr<RecordingDevice> device_;
    QPainter painter_;
};

// Three test printers whose pages land in Printed.
struct TestPrinters {
    explicit TestPrinters(const QStringList& names = {"Primera", "Segunda", "Tercera"}) {
        PrinterList().ReplaceForTests(names, [this](const QString& printer) {
            return std::make_unique<RecordingTarget>(Printed, printer);
        });
    }
    // No printer is left with a target that would write here.
    ~TestPrinters() { PrinterList().ReplaceForTests({}, {}); }
    TestPrinters(const TestPrinters&) = delete;
    TestPrinters& operator=(const TestPrinters&) = delete;
    // The page number each printed page shows.
    std::vector<int> Numbers() const {
        std::vector<int> numbers;
        for (const PrintedPage& page : Printed)
            numbers.push_back(page.Texts.empty() ? 0 : page.Texts.front().Text.mid(7).toInt());
        return numbers;
    }
    std::vector<PrintedPage> Printed;
};

// Five pages, "Página n" on each.
struct FivePages : ReportFixture {
    explicit FivePages(TPageOrientation orientation = TPageOrientation::Portrait) {
        Report().Page().Orientation = orientation;
        TReportBand* band = Report().Page().AddBand(TBandKind::MasterData, "Filas", 600);
        band->RecordCount = 5;
        band->SetNewPageAfter(true);
        AddText(band, "Página [PAGE#]");
        Report().SetTitle("Cinco");
        EXPECT_TRUE(Report().PrepareReport()) << Report().LastError().toStdString();
    }
};
