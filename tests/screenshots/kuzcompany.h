#pragma once

#include "base/trace.h"
#include "data/vexdb.h"
#include "einvoice/unitdmkuz.h"
#include "einvoice/unitdmprincipalkuz.h"
#include "einvoice/unitinitapp.h"
#include "einvoice/unitoptionkuz.h"
#include "sceneworld.h"
#include "tests/einvoice/demoinstallation.h"
#include "tests/support/firebird_fixture.h"
#include "tools/fakeprovider/fakeprovider.h"

#include <QSize>
#include <QTemporaryDir>

#include <memory>

// A copy of the demo database with the fake provider behind its access row, the start-up
// over a temporary folder and the company module: what the documents and results windows'
// scenes open their windows on. Companies live until the end of the run and go in the
// reverse order of their making, each giving back the start-up it found.
struct KuzCompany {
    KuzCompany() : previous(InitApp) {
        provider.Start();
        db.Isql(QStringLiteral("update KUZ_DATOS_ACCESO set URL_BASE = '%1/' where CODIGO = "
                               "'DEMO';\ncommit;")
                    .arg(provider.BaseUrl()));
        inicio.reset(TInitAppBase::Crear<TInitApp>(
            QStringLiteral("VexorKuz"), QStringLiteral(".vkx"), &TVexAppOptKuz::staticMetaObject,
            &TVexAppOptKuz::staticMetaObject, false, false, DemoInstallation(dir, db.Path())));
        InitApp = inicio.get();
        principal = CreateDataModule<TDMPrincipalKuz>(
            nullptr, std::function<void(TDMPrincipalKuz*)>(
                         [](TDMPrincipalKuz* m) { m->EsperaAlLiberar = 0; }));
        dm = qobject_cast<TDMKuz*>(principal->ListaDM->Objects(0));
    }
    ~KuzCompany() {
        Liberar(principal);
        inicio.reset();
        InitApp = previous;
        ConfigureTrace(tlNone, QStringLiteral("."), QString(), -1, false, false);
    }
    KuzCompany(const KuzCompany&) = delete;
    KuzCompany& operator=(const KuzCompany&) = delete;

    // The window made as the menus make it, on the code, shown at the scenes' size (an
    // empty size: at its own); on its record, or on its list as the menus open it.
    template <class T>
    T* Open(const QString& code = {}, QSize size = {980, 640}, bool lista = false) {
        auto* form = new T(nullptr);
        form->DataModule = dm;
        form->DMPrincipal = principal;
        FinishFormCreation(form);
        form->ListaAlAbrir = lista;
        if (!size.isEmpty())
            form->resize(size);
        if (!code.isEmpty())
            form->SetCode(code);
        form->show();
        WaitScene(800);
        return form;
    }

    TInitAppBase* const previous;
    QTemporaryDir dir;
    TestDatabase db{{QStringLiteral("framework.sql"), QStringLiteral("einvoice.sql"),
                     QStringLiteral("demo.sql")}};
    FakeProvider provider;
    std::unique_ptr<TInitAppBase> inicio;
    TDMPrincipalKuz* principal = nullptr;
    TDMKuz* dm = nullptr;
};
