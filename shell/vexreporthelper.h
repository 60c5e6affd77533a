#pragma once

#include "platform/reports/functions.h"
#include "platform/reports/report.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class TReportBand;
class TReportObject;
class TfrPictureView;

// CHR and ORD for every report expression, also in the designer.
class TfrVexFunctionLibrary : public TfrFunctionLibrary {
public:
    TfrVexFunctionLibrary();
    void Evaluate(int number, const QString& p1, const QString& p2, const QString& p3,
                  QVariant& value) override;
};

// Registers TfrVexFunctionLibrary for the whole program; once is enough, more is harmless.
void RegisterReportHelper();

// Serves one report: the variable "PAGEDOC#" (a page number that starts again after a band
// with new page after whose group condition mentions COPIA) and the picture commands
// "CODIGOBARRA:value;kind" and "LOAD:file" (or with the arguments in brackets).
// The report's own handlers found when it is attached keep running; they are given back
// when the helper lets the report go.
class TVexLRHelper : public QObject {
    Q_OBJECT
    Q_PROPERTY(TfrReport* FRReport READ FRReport WRITE SetFRReport)

public:
    explicit TVexLRHelper(QObject* owner = nullptr);
    TVexLRHelper(QObject* owner, TfrReport* report);
    ~TVexLRHelper() override;

    TfrReport* FRReport() const { return report_; }
    virtual void SetFRReport(TfrReport* report);
    int PageCounter() const { return pageCounter_; }

protected:
    virtual void HookBeginPage(int pageNumber);
    virtual void HookEndBand(const TReportBand* band);
    virtual void HookBeginDoc();
    virtual void HookEnterRect(QStringList& lines, TReportObject* view);
    virtual void HookGetValue(const QString& name, QVariant& value);

private:
    struct Handlers {
        std::function<void()> BeginDoc;
        std::function<void(int)> BeginPage;
        std::function<void(const TReportBand*)> EndBand;
        std::function<void(const QString&, QVariant&)> GetValue;
        std::function<void(QStringList&, TReportObject*)> EnterRect;
    };
    static Handlers HandlersOf(const TfrReport& report);
    static void Install(TfrReport& report, Handlers handlers);
    void RunPictureCommand(TfrPictureView& view);

    // Gone with the report when it is destroyed first: nothing is given back then.
    QPointer<TfrReport> report_;
    int pageCounter_ = 0;
    Handlers saved_;
};
