/*
 * Turns the "path=statement" lines of the datasets' dictionaries into menu items and runs the
 * statement when its item is clicked. BuildAdditionalMenus can be called again: it drops entries
 * of vanished datasets and serves only new ones. A click finds its entry in menus_, and the
 * entry's callback leads back to the virtual DoMenusAdicionales, so a descendant can replace the
 * execution.
 */
#include "base/stringlist.h"
#include "controls/VexorUtilsWin/menus.h"
#include "data/vexdbdic.h"
#include "data/vexibdataset/dictionary.h"
#include "fbaccess/IBCustomDataSet.h"
#include "platform/forms/TMenus.h"
#include "shell/unitdlgmsg.h"
#include "shell/unitformchild.h"
#include "shell/unitformchild/menuadicional.h"

// The additional menu entries declared in the datasets' dictionaries.

void TFormChild::BuildAdditionalMenus() {
    // An entry whose dataset is gone goes, so its item answers for a dataset served now.
    menus_.removeIf([](const QPointer<TMenuAdicional>& entry) {
        if (entry && entry->DataSet())
            return false;
        delete entry.data();
        return true;
    });
    servedDataSets_.removeAll(nullptr);
    for (auto* dataSet : findChildren<TIBCustomDataSet*>()) {
        TDicInterno* dic = DataSetDictionary(dataSet);
        // A closed dataset is not marked as served, so a later call picks it up once it is open.
        if (!dataSet->Active() || !dic || servedDataSets_.contains(dataSet))
            continue;
        servedDataSets_ << dataSet;
        const TStringList* lines = dic->MenusAdicionales();
        for (int i = 0; lines && i < lines->Count(); ++i) {
            const QString line = lines->Strings(i);
            // Only the first "=" separates: "A\B=update t set x=1" gives the path "A\B" and the
            // statement "update t set x=1".
            const qsizetype equal = line.indexOf(u'=');
            const QString path = equal < 0 ? QString() : line.left(equal);
            const QString sql = equal < 0 ? QString() : line.mid(equal + 1);
            if (path.isEmpty() || sql.isEmpty())
                continue;
            TMenuItem* item = FindCreateMenu(ChildMenu, path, u'\\');
            item->OnClick = [this](QObject* s) { MenuAdicionalClick(s); };
            menus_ << new TMenuAdicional(
                item, sql,
                [this](TDataSet* ds, const QString& text, QString& result) {
                    DoMenusAdicionales(ds, text, result);
                },
                dataSet);
        }
    }
}

void TFormChild::MenuAdicionalClick(QObject* Sender) {
    for (const QPointer<TMenuAdicional>& entry : menus_) {
        if (!entry || entry->Item() != Sender)
            continue;
        // Declining ends the click without running anything.
        if (!DlgConfirmar(QString::fromUtf8("¿Ejecutar ") + entry->Item()->Caption() + u'?'))
            return;
        QString result;
        entry->Ejecutar(result);
        if (!result.isEmpty())
            DlgAviso(result);
        return;
    }
}

void TFormChild::DoMenusAdicionales(TDataSet* DataSet, const QString& SQL, QString& Resultado) {
    EjecutarMenuAdicional(DataSet, SQL, Resultado);
}
