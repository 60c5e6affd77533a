#include "einvoice/unitformprincipalkuz.h"
#include "platform/dataset/TDataSet.h"
#include "shell/unitdlgabrirbd.h"
#include "shell/unitdlgfiltro.h"
#include "shell/unitdlgselempresa.h"
#include "shell/unitdlgzoom.h"
#include "tests/einvoice/windowfixture.h"

#include <memory>

namespace {

// Notes, when the event that holds it is emptied, the class the window still is: a window
// whose own class ends its data does so while every part of it is whole.
class CutProbe {
public:
    CutProbe(const QObject* form, std::shared_ptr<QStringList> seen)
        : form_(form), seen_(std::move(seen)) {}
    ~CutProbe() { *seen_ << QString::fromLatin1(form_->metaObject()->className()); }
    CutProbe(const CutProbe&) = delete;
    CutProbe& operator=(const CutProbe&) = delete;

private:
    const QObject* form_;
    std::shared_ptr<QStringList> seen_;
};

void Probe(TDataSet* dataSet, const QObject* form, const std::shared_ptr<QStringList>& seen) {
    auto probe = std::make_shared<CutProbe>(form, seen);
    dataSet->SetAfterClose([previous = dataSet->GetAfterClose(), probe](TDataSet* closed) {
        if (previous)
            previous(closed);
    });
}

// The datasets below the window, without those of a window nested in it.
void CollectDataSets(const QObject* parent, QList<TDataSet*>& out) {
    for (QObject* child : parent->children()) {
        if (qobject_cast<TForm*>(child))
            continue;
        if (auto* dataSet = qobject_cast<TDataSet*>(child))
            out << dataSet;
        CollectDataSets(child, out);
    }
}

// Frees the window and expects each dataset below it to end its data while the window is
// still of its own class. True when it had datasets.
bool EndsItsDataWhileWhole(TForm* form) {
    const QString clase = QString::fromLatin1(form->metaObject()->className());
    QList<TDataSet*> dataSets;
    CollectDataSets(form, dataSets);
    auto seen = std::make_shared<QStringList>();
    for (TDataSet* dataSet : std::as_const(dataSets))
        Probe(dataSet, form, seen);
    delete form;
    EXPECT_EQ(seen->join(u' ').toStdString(),
              QStringList(dataSets.size(), clase).join(u' ').toStdString());
    return !dataSets.isEmpty();
}

template <class T, class... Args> TFormClass Dialog(Args... args) {
    return {QString::fromLatin1(T::staticMetaObject.className()),
            [args...](QWidget* owner) -> TForm* { return CreateForm<T>(owner, args...); }};
}

// The dialogs their entry functions make, never opened by name.
QList<TFormClass> UnregisteredDialogs() {
    return {Dialog<TDlgInput>(), Dialog<TDlgAbrirBD>(),
            Dialog<TDlgSelEmpresa>(QStringLiteral("Kuz")), Dialog<TDlgFiltro>(),
            Dialog<TDlgZoom>()};
}

// Every registered window class, made as the menus make it beside the main window.
class KuzWindowClasses : public KuzWindowTest {
protected:
    void SetUp() override {
        KuzWindowTest::SetUp();
        auto* principal = new TFormPrincipalKuz(nullptr);
        principal->DMPrincipal = principal_;
        principal->DataModule = Modulo();
        FinishFormCreation(principal);
    }
};

TEST_F(KuzWindowClasses, EveryWindowClassWithDatasetsEndsItsDataWhileItIsWhole) {
    QList<TFormClass> clases = UnregisteredDialogs();
    for (const QString& clase : FormClassNames())
        clases << FindFormClass(clase);
    QStringList withData;
    for (const TFormClass& clase : std::as_const(clases)) {
        SCOPED_TRACE(clase.ClassName.toStdString());
        try {
            if (EndsItsDataWhileWhole(clase.Create(nullptr)))
                withData << clase.ClassName;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not made: " << e.what();
        }
    }
    // The walk reached the windows with datasets of both libraries, and the dialogs.
    for (const char* clase :
         {"TFormCabLinDet", "TFormConsultaSQL", "TFormDicInterno", "TFormKuz", "TDlgInput",
          "TDlgAbrirBD", "TDlgSelEmpresa", "TDlgFiltro", "TDlgZoom"})
        EXPECT_TRUE(withData.contains(QLatin1String(clase))) << clase;
}

} // namespace
