#pragma once

#include "base/stringlist.h"

#include <QObject>
#include <QString>

class TVexAppMenus;

// One command: the text that says which window to open and how, parsed. A few named keys
// are fields; every other pair stays in OtrosPares, in text order, for the opened window.
//
//   [T:|G:] item ; item ; ...     item: NAME=value or NAME; names and values may be quoted
//
// "T:" opens a header/lines/detail window (FormTipo 2), "G:" a query window (FormTipo 1);
// after a prefix a bare first word is the table name. ID_COMANDO=n first copies the
// catalogue's command n; the other items then apply in order.
class TVexComando : public QObject {
    Q_OBJECT

public:
    // Create: an empty command of the catalogue (which may be null).
    explicit TVexComando(TVexAppMenus* menus);
    // CreateTexto: the command of a text. Raises "Indicador XX no soportado" for a prefix
    // other than T: or G:, and the splitter's errors.
    TVexComando(TVexAppMenus* menus, const QString& texto);

    void Clear();
    void Assign(const TVexComando& other);

    TVexAppMenus* Menus() const { return menus_; }
    int Id() const { return id_; }
    void SetId(int id);
    QString App() const { return app_; }
    QString Form() const { return form_; }
    QString Comp() const { return comp_; }
    int FormTipo() const { return formTipo_; }
    QString NombreTabla() const { return nombreTabla_; }
    QString SQL() const { return sql_; }
    bool SoloLectura() const { return soloLectura_; }
    bool MostrarTodo() const { return mostrarTodo_; }
    // Read-only: changes go through the setters below, so a composed text never goes stale.
    const TStringList& OtrosPares() const { return otrosPares_; }

    void SetApp(const QString& value);
    void SetForm(const QString& value);
    void SetComp(const QString& value);
    void SetFormTipo(int value); // the low byte
    void SetNombreTabla(const QString& value);
    void SetSQL(const QString& value);
    void SetSoloLectura(bool value);
    void SetMostrarTodo(bool value);
    void AddOtroPar(const QString& item);
    // Replaces the first pair of that name (matched as OtrosPares matches names) or appends
    // one: the value set is the one the window reads, whatever the text held before.
    void SetOtroPar(const QString& name, const QString& value);
    // The items of a text, as they are, with no prefix and no keys interpreted.
    void SetOtrosParesTexto(const QString& texto);

    // The composed text: with Corto the window kind as a "G:"/"T:" prefix, else as
    // FORM_TIPO. Fields equal to the catalogue command of the same Id are left out.
    QString GetAsString(bool corto) const;
    QString GetTextoLargo() const { return GetAsString(false); }
    QString GetTextoCorto() const { return GetAsString(true); }
    // The text cached by the last composition; empty after any change.
    QString Texto() const { return texto_; }

private:
    void Parse(const QString& texto);
    void ApplyItem(const QString& item);
    QString Compose(bool corto) const;
    void Changed() { texto_.clear(); }

    TVexAppMenus* menus_;
    int id_ = -1;
    QString app_;
    QString form_;
    QString comp_;
    TStringList otrosPares_;
    int formTipo_ = 0;
    QString nombreTabla_;
    QString sql_;
    bool soloLectura_ = false;
    bool mostrarTodo_ = false;
    mutable QString texto_;
    mutable bool textoCorto_ = false;
};

// The items of a command text as the splitter gives them: NAME=value or NAME.
void SplitCommandItems(const QString& texto, TStringList& items);
