#pragma once

#include "platform/reports/design.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QPainter;

// What a report prints on: one document of pages, each with its own size. Copies are drawn
// by the caller, so the device's own copy count stays 1.
class TPrintTarget {
public:
    virtual ~TPrintTarget() = default;
    virtual void Begin(const QString& documentName) = 0;
    // A page of the size in hundredths of a millimetre, as it stands.
    virtual void NewPage(QSize size, TPageOrientation orientation) = 0;
    // Painting on the current page, at the device's resolution.
    virtual QPainter& Painter() = 0;
    virtual void End() = 0;
};

// The installed printers and the current one, read from the print system at first use.
class TPrinterList {
public:
    using TargetFactory = std::function<std::unique_ptr<TPrintTarget>(const QString& printer)>;

    const QStringList& Printers() const;
    // The default printer's position at first use; -1 without printers.
    int PrinterIndex() const;
    // Raises EListError for a position outside the list.
    void SetPrinterIndex(int index);
    // A target on the current printer; raises "No hay ninguna impresora instalada." without one.
    std::unique_ptr<TPrintTarget> CurrentTarget() const;

    // Tests: the printers' names and the targets made for them; the first becomes current.
    void ReplaceForTests(const QStringList& printers, TargetFactory targets);

private:
    void Load() const;

    mutable bool loaded_ = false;
    mutable QStringList printers_;
    mutable int index_ = -1;
    TargetFactory targets_;
};

TPrinterList& PrinterList();
