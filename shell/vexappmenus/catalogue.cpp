/*
 * Loads the commands and menu definitions of a database and keeps them for lookup by command id,
 * menu code and window name. Load borrows one query and reads the commands first, because each
 * menu item takes its command pointer while its row is read. The objects belong to string lists,
 * and a second container beside each list answers the lookups. A click comes back through
 * MenuItemClick, which goes from the window's name to its menu, the entry and the command, and
 * hands the command's text to OnComando.
 */
#include "shell/vexappmenus/catalogue.h"

#include "base/asciicase.h"
#include "base/trace.h"
#include "data/vexdb.h"
#include "data/vexdbutils/startedcommit.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TForm.h"
#include "platform/forms/TMenus.h"
#include "platform/forms/shortcuttext.h"
#include "shell/vexappmenus/command.h"
#include "shell/vexappmenus/formmenu.h"

namespace {

// Restricts the commands to the application registered for the current connection, plus those
// without an application. The left join keeps commands that have no form type; their last two
// columns are then null.
const QString kComandosSQL = QStringLiteral(
    "select a.ID, a.COD_APLICACION, a.COD_FORM, a.COD_FORM_COMPONENT, a.COMANDO_CRUDO, "
    "a.NOMBRE_TABLA, a.SQL, a.SOLO_LECTURA, a.MOSTRAR_TODO, b.ES_INFORME, b.ES_CABLINDET "
    "from Z_COMANDO a join Z_CONEXION c on ((a.COD_APLICACION = c.COD_APLICACION) or "
    "(a.COD_APLICACION is null)) and c.ID_CONEXION = CURRENT_CONNECTION left join "
    "Z_FORM_TIPO b on a.COD_FORM_TIPO = b.CODIGO order by a.ID ");
const QString kMenusSQL = QStringLiteral("select * from Z_GET_MENUS(null) ");

// The columns of one result, looked up once per statement.
struct Columns {
    // Fields are addressed by their position in the names list, so a name inserted in the middle
    // shifts every index used in the loaders. Built after Open and read before Close.
    explicit Columns(const TDataSet* ds, std::initializer_list<const char*> names) {
        for (const char* name : names)
            fields.append(ds->FieldByName(QString::fromLatin1(name)));
    }
    QString Text(int i) const { return fields[i]->AsString(); }
    // Only an exact "S" counts as true; any other text, "s" included, is false.
    bool IsS(int i) const { return fields[i]->AsString() == QLatin1String("S"); }
    QList<TField*> fields;
};

// Owned lists: what they own goes with them.
void OwnObjects(TStringList& list) {
    list.SetOwnsObjects(true);
}

} // namespace

// The lists must own their objects before the first one is added; clasesPorCodigo_ holds plain
// text and needs no such setting.
TVexAppMenus::TVexAppMenus() {
    OwnObjects(menusPorCodigo_);
    OwnObjects(menusPorVentana_);
    OwnObjects(comandos_);
}

// The delegated constructor has finished when Load runs, so if Load raises, the destructor still
// runs and frees what was already in the lists.
TVexAppMenus::TVexAppMenus(TVexDB* db, const QString& /*aplicacion*/) : TVexAppMenus() {
    Load(db);
}

TVexAppMenus::~TVexAppMenus() {
    // The menus refer to the commands: they go first.
    menusPorVentana_.Clear();
    menusPorCodigo_.Clear();
    comandos_.Clear();
}

void TVexAppMenus::Load(TVexDB* db) {
    TVexQuery* query = db->GetFreeROQuery();
    try {
        RunCommittingStarted(query->Transaction(), [&] {
            LoadComandos(query);
            LoadMenus(query);
        });
    } catch (...) {
        // The loaders close the query only at their normal end, so an error in mid-loop leaves it
        // open; it is closed before it goes back to the database object.
        if (query->Active())
            query->Close();
        db->FreeROQuery(query);
        throw;
    }
    // The normal way out returns the query as well, so each borrowed query is given back exactly
    // once.
    db->FreeROQuery(query);
}

void TVexAppMenus::LoadComandos(TVexQuery* query) {
    query->SQL()->SetText(kComandosSQL);
    query->Open();
    const Columns c(query, {"ID", "COD_APLICACION", "COD_FORM", "COD_FORM_COMPONENT",
                            "COMANDO_CRUDO", "NOMBRE_TABLA", "SQL", "SOLO_LECTURA", "MOSTRAR_TODO",
                            "ES_INFORME", "ES_CABLINDET"});
    for (; !query->Eof(); query->Next()) {
        auto* comando = new TVexComando(this);
        comando->SetId(c.fields[0]->AsInteger());
        comando->SetApp(c.Text(1));
        comando->SetForm(c.Text(2));
        comando->SetComp(c.Text(3));
        comando->SetOtrosParesTexto(c.Text(4));
        // ES_INFORME is tested first and wins when both flags are "S". With neither, the form type
        // keeps the value the command was constructed with.
        if (c.IsS(9))
            comando->SetFormTipo(1);
        else if (c.IsS(10))
            comando->SetFormTipo(2);
        comando->SetNombreTabla(c.Text(5));
        comando->SetSQL(c.Text(6));
        comando->SetSoloLectura(c.IsS(7));
        comando->SetMostrarTodo(c.IsS(8));
        // AddComando files the command under its Id(), so SetId has to come before it.
        AddComando(comando);
    }
    query->Close();
}

void TVexAppMenus::LoadMenus(TVexQuery* query) {
    query->SQL()->SetText(kMenusSQL);
    query->Open();
    const Columns c(query, {"S_COD_FORM", "S_NOMBRE_CLASE", "S_COD_FORM_COMP",
                            "S_COD_FORM_COMP_TIPO", "S_PERTENECE_A", "S_RAIZ", "S_ORDEN",
                            "S_ETIQUETA", "S_SHORTCUT", "S_ID_COMANDO", "S_ES_FIJO", "S_VISIBLE"});
    QString previous;
    // Needed for a first row with an empty form code: it equals the empty initial value of
    // previous, and without this flag no menu would be chosen for it.
    bool first = true;
    TVexFormMenu* current = nullptr;
    for (; !query->Eof(); query->Next()) {
        const QString codForm = c.Text(0);
        if (first || codForm != previous) {
            first = false;
            previous = codForm;
            const QString code = UpperCaseAscii(codForm);
            AddClasePorCodigo(code, c.Text(1));
            // A code met before, either after other codes or in different ASCII case, continues
            // its existing menu instead of starting a second one.
            current = GetFormMenu(code);
            if (!current) {
                current = new TVexFormMenu(this);
                AddFormMenu(code, current);
            }
        }
        const QString codigo = UpperCaseAscii(c.Text(2));
        // A second row with the same component code reuses the item and overwrites its fields, so
        // for those the last row counts.
        TVexFormMenuItem* item = current->GetItemPorCodigo(codigo);
        if (!item)
            item = current->Add();
        item->Codigo = codigo;
        item->Tipo = UpperCaseAscii(c.Text(3));
        item->PerteneceA = UpperCaseAscii(c.Text(4));
        item->Raiz = UpperCaseAscii(c.Text(5));
        item->Orden = qint16(c.fields[6]->AsInteger());
        item->Etiqueta = c.Text(7);
        // A null command becomes -1, for which GetComando gives null unless a command really has
        // that id.
        item->IdComando = c.fields[9]->IsNull() ? -1 : c.fields[9]->AsInteger();
        // A borrowed pointer: the command belongs to comandos_, hence the order in which the
        // destructor clears the lists.
        item->Comando = GetComando(item->IdComando);
        item->EsFijo = c.IsS(10);
        item->Visible = c.IsS(11);
        const QString atajo = c.Text(8);
        // An empty text leaves ShortCut and AtajoPropio untouched. A text that TextToShortCut
        // turns into 0 sets AtajoPropio instead of giving a usable short-cut.
        if (!atajo.isEmpty()) {
            item->ShortCut = TextToShortCut(atajo);
            item->AtajoPropio = item->ShortCut == 0;
        }
    }
    query->Close();
}

// Takes ownership through the list, while porId_ only points to the same object. The id must not
// change afterwards, or GetComando would still find the command under the old one.
void TVexAppMenus::AddComando(TVexComando* comando) {
    comandos_.AddObject(QString::number(comando->Id()), comando);
    porId_.insert(comando->Id(), comando);
}

// Codes are upper-cased here and again in GetFormMenu, so "[TForm]" from a class name finds the
// menu stored as "[TFORM]".
void TVexAppMenus::AddFormMenu(const QString& codigo, TVexFormMenu* menu) {
    const QString code = UpperCaseAscii(codigo);
    menusPorCodigo_.AddObject(code, menu);
    porCodigo_.insert(code, menu);
}

// Takes over the combined menu that AplicarMenus built for one window name; later applications
// under that name reuse it.
void TVexAppMenus::AddMenuVentana(const QString& nombre, TVexFormMenu* menu) {
    const QString name = UpperCaseAscii(nombre);
    menusPorVentana_.AddObject(name, menu);
    porVentana_.insert(name, menu);
}

// Stores a line such as "MAIN=TMain": LoadMenus passes the code upper-cased and the class name as
// read.
void TVexAppMenus::AddClasePorCodigo(const QString& codigo, const QString& clase) {
    clasesPorCodigo_.Add(codigo + QLatin1Char('=') + clase);
}

// An unknown code gives null, which CombinarMenus skips and LoadMenus answers by making a new
// menu.
TVexFormMenu* TVexAppMenus::GetFormMenu(const QString& codigo) const {
    return porCodigo_.value(UpperCaseAscii(codigo));
}

TVexFormMenu* TVexAppMenus::GetMenuVentana(const QString& nombre) const {
    return porVentana_.value(UpperCaseAscii(nombre));
}

TVexComando* TVexAppMenus::GetComando(int id) const {
    return porId_.value(id);
}

void TVexAppMenus::MenuItemClick(QObject* sender) {
    auto* item = qobject_cast<TMenuItem*>(sender);
    // A sender that is not a menu item, null included, only leaves its class name or "nil" in the
    // trace.
    if (!item) {
        Trace(tlTrace, QStringLiteral("Tipo del objeto: ") +
                           QString::fromLatin1(sender ? sender->metaObject()->className() : "nil"));
        return;
    }
    // The item's parent must be the form itself, as its name selects the menu; an item with
    // another parent, or without a name, does nothing.
    const auto* owner = qobject_cast<TForm*>(item->parent());
    if (!owner || item->objectName().isEmpty())
        return;
    // The menu is looked up at each click instead of being remembered by the item, so no window
    // holds a pointer into the catalogue.
    const TVexFormMenu* menu = GetMenuVentana(owner->objectName());
    const TVexFormMenuItem* entry = menu ? menu->GetItemPorCodigo(item->objectName()) : nullptr;
    // An unknown entry, an entry without a command, or an unset handler ends the click silently.
    if (entry && entry->Comando && OnComando)
        OnComando(sender, entry->Comando->GetTextoLargo());
}
