#pragma once

#include "base/collection.h"
#include "base/objectlist.h"
#include "base/stringlist.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

// The internal data dictionary of a dataset: one TCampo per result column, the table-level
// settings, the analysed structure of the dataset's SELECT, and the foreign-key relations
// of its table (TRels). Every published setting can be read and written by name
// (base/properties.h).

// One selected column (or one parameter of a selectable procedure) of the analysed SELECT.
// The SELECT analyser decides what the texts after the first hold; here they are carried.
struct TVexorFieldDesc {
    QString OutputName; // the name of the dataset's field
    QString TableName;
    QString CorrelationName;
    QString ColumnName;
    QString ColumnAlias;
    bool Star = false; // the column came from the expansion of "*"
};

// One table of the FROM list of the analysed SELECT.
struct TVexorTableDesc {
    QString ResolvedName;
    QString TableName; // as written
    QString CorrelationName;
};

using TVexorFieldDescList = TObjectList<TVexorFieldDesc>;
using TVexorTableDescList = TObjectList<TVexorTableDesc>;

class TDicInterno;

// The plain settings of a TCampo, with their reset values. Kept apart so that Reset and
// Assign cover every one of them at once; Campo and Posicion live in TCampo, behind setters.
struct TCampoSettings {
    QString NombreTabla;
    QString NombreCampo;
    QString Etiqueta;
    QString Descripcion;
    int Anchura = 0;
    bool SoloLectura = false;
    bool SoloLecturaSinc = false;
    bool Visible = true;
    int Salto = 0;
    QString Ayuda;
    QString OjearTabla;
    QString OjearDescCampo;
    int OjearDescAnchura = 0;
    QString OjearSQL;
    QString OjearDatos;
    QString OjearExcluir;
    QString OjearCampo;
    QString OjearMultiSelDelim;
    bool Codigo = false;
    bool CorregirCIF = false;
    bool EsCif = false;
    bool Sino = false;
    QString ValDefecto;
    bool Numerador = false;
    bool Generador = false;
    bool Refrescar = false;
    bool TabGranTabla = false;
    QString TabTitulo;
    bool TabProtegerNoNulo = false;
    bool UsLectura = false;
    bool UsEscritura = false;
    QString FiltroPorDefecto;
    QString FiltroDelSistema;
    int MinScale = 0;
    QString CampoEtiqueta;
    QString AgrupConsolidacion;
    qint16 RDBFieldLength = 0;
    qint16 RDBFieldPrecision = 0;
    qint16 RDBFieldScale = 0;
    qint16 RDBFieldType = 0;
    qint16 RDBFieldSubType = 0;
    QString NombreGrupo;
    int PosX = -1;
    int PosY = -1;
    bool ProtegerLectura = false;
    bool ProtegerEscritura = false;
    QString CondProteger;
    bool EsContrasena = false;
    QString Advertencia;
    bool Resaltado = false;
    bool WildCard = false;
    qint16 OrderByPos = 0;
};

// One dictionary entry. Created as an item of a TDicInterno (TDicInterno::Add); an entry of
// any other collection keeps no name index.
class TCampo : public TCollectionItem, public TCampoSettings {
    Q_OBJECT
    Q_PROPERTY(QString NombreTabla MEMBER NombreTabla)
    Q_PROPERTY(QString NombreCampo MEMBER NombreCampo)
    Q_PROPERTY(QString Campo READ Campo WRITE SetCampo)
    Q_PROPERTY(QString Etiqueta MEMBER Etiqueta)
    Q_PROPERTY(QString Descripcion MEMBER Descripcion)
    Q_PROPERTY(int Anchura MEMBER Anchura)
    Q_PROPERTY(int Posicion READ Posicion WRITE SetPosicion)
    Q_PROPERTY(bool SoloLectura MEMBER SoloLectura)
    Q_PROPERTY(bool SoloLecturaSinc MEMBER SoloLecturaSinc)
    Q_PROPERTY(bool Visible MEMBER Visible)
    Q_PROPERTY(int Salto MEMBER Salto)
    Q_PROPERTY(QString Ayuda MEMBER Ayuda)
    Q_PROPERTY(QString OjearTabla MEMBER OjearTabla)
    Q_PROPERTY(QString OjearDescCampo MEMBER OjearDescCampo)
    Q_PROPERTY(int OjearDescAnchura MEMBER OjearDescAnchura)
    Q_PROPERTY(QString OjearSQL MEMBER OjearSQL)
    Q_PROPERTY(QString OjearDatos MEMBER OjearDatos)
    Q_PROPERTY(QString OjearExcluir MEMBER OjearExcluir)
    Q_PROPERTY(QString OjearCampo MEMBER OjearCampo)
    Q_PROPERTY(QString OjearMultiSelDelim MEMBER OjearMultiSelDelim)
    Q_PROPERTY(bool Codigo MEMBER Codigo)
    Q_PROPERTY(bool CorregirCIF MEMBER CorregirCIF)
    Q_PROPERTY(bool EsCif MEMBER EsCif)
    Q_PROPERTY(bool Sino MEMBER Sino)
    Q_PROPERTY(QString ValDefecto MEMBER ValDefecto)
    Q_PROPERTY(bool Numerador MEMBER Numerador)
    Q_PROPERTY(bool Generador MEMBER Generador)
    Q_PROPERTY(bool Refrescar MEMBER Refrescar)
    Q_PROPERTY(bool TabGranTabla MEMBER TabGranTabla)
    Q_PROPERTY(QString TabTitulo MEMBER TabTitulo)
    Q_PROPERTY(bool TabProtegerNoNulo MEMBER TabProtegerNoNulo)
    Q_PROPERTY(bool UsLectura MEMBER UsLectura)
    Q_PROPERTY(bool UsEscritura MEMBER UsEscritura)
    Q_PROPERTY(QString FiltroPorDefecto MEMBER FiltroPorDefecto)
    Q_PROPERTY(QString FiltroDelSistema MEMBER FiltroDelSistema)
    Q_PROPERTY(int MinScale MEMBER MinScale)
    Q_PROPERTY(QString CampoEtiqueta MEMBER CampoEtiqueta)
    Q_PROPERTY(QString AgrupConsolidacion MEMBER AgrupConsolidacion)
    Q_PROPERTY(qint16 RDBFieldLength MEMBER RDBFieldLength)
    Q_PROPERTY(qint16 RDBFieldPrecision MEMBER RDBFieldPrecision)
    Q_PROPERTY(qint16 RDBFieldScale MEMBER RDBFieldScale)
    Q_PROPERTY(qint16 RDBFieldType MEMBER RDBFieldType)
    Q_PROPERTY(qint16 RDBFieldSubType MEMBER RDBFieldSubType)
    Q_PROPERTY(QString NombreGrupo MEMBER NombreGrupo)
    Q_PROPERTY(int PosX MEMBER PosX)
    Q_PROPERTY(int PosY MEMBER PosY)
    Q_PROPERTY(bool ProtegerLectura MEMBER ProtegerLectura)
    Q_PROPERTY(bool ProtegerEscritura MEMBER ProtegerEscritura)
    Q_PROPERTY(QString CondProteger MEMBER CondProteger)
    Q_PROPERTY(bool EsContrasena MEMBER EsContrasena)
    Q_PROPERTY(QString Advertencia MEMBER Advertencia)
    Q_PROPERTY(bool Resaltado MEMBER Resaltado)
    Q_PROPERTY(bool WildCard MEMBER WildCard)
    Q_PROPERTY(qint16 OrderByPos MEMBER OrderByPos)
    Q_PROPERTY(QVariant ValorDefecto READ ValorDefecto)

public:
    explicit TCampo(TCollection* collection);
    ~TCampo() override; // gives up its line in the name index

    // Every setting to its reset value: Campo cleared through its setter, Posicion -1.
    void Reset();

    const QString& Campo() const { return campo_; }
    // Keeps the dictionary's name index up to date.
    virtual void SetCampo(const QString& value);
    int Posicion() const { return posicion_; }
    // Stores the value within 0 .. 999999; the same value does nothing (so -1 stays).
    virtual void SetPosicion(int value);

    // Published read-only; the framework sets it from ValDefecto when it applies the entry.
    const QVariant& ValorDefecto() const { return valorDefecto_; }
    void SetValorDefecto(const QVariant& value) { valorDefecto_ = value; }

    // A TCampo source is copied whole (Campo through its setter, Posicion as it is); a
    // null source is traced, any other ignored.
    void Assign(const TCollectionItem* source) override;

    // The dictionary whose index this entry keeps, if its collection is one.
    TDicInterno* Dictionary() const;

private:
    QString campo_;
    int posicion_ = -1;
    QVariant valorDefecto_;
};

// The table-level settings of a TDicInterno, with their reset values.
struct TDicInternoSettings {
    QString Titulo;
    bool GranTabla = false;
    bool ProtegerNoNulo = false;
    QString TreeView;
    QString CampoFiltrar;
    QString SepararProc;
    QString NombreGrupo;
    QString Posicion;
    bool ExisteDicPersonal = false;
    bool LeerSiempre = false;
    bool SincDest = false;
    QString SelectSQL;
    QString FiltroDelSistema;
};

// The dictionary of one dataset: a collection of TCampo with a sorted, case-insensitive
// index of their Campo names (one line per name; of several entries with one name, the one
// named last is found), the table-level settings and three owning descriptor lists.
// A dictionary may borrow the entries of a kept one (Borrow): it reads them until anything
// reaches for its own (Count, Items, GetCampo, FindCampo, IndiceCampos, Add, ...), which
// copies them first, so what is done to its entries never reaches the kept one.
class TDicInterno : public TCollection, public TDicInternoSettings {
    Q_OBJECT
    Q_PROPERTY(QString Titulo MEMBER Titulo)
    Q_PROPERTY(bool GranTabla MEMBER GranTabla)
    Q_PROPERTY(bool ProtegerNoNulo MEMBER ProtegerNoNulo)
    Q_PROPERTY(QString TreeView MEMBER TreeView)
    Q_PROPERTY(QString CampoFiltrar MEMBER CampoFiltrar)
    Q_PROPERTY(QString SepararProc MEMBER SepararProc)
    Q_PROPERTY(QString NombreGrupo MEMBER NombreGrupo)
    Q_PROPERTY(QString Posicion MEMBER Posicion)
    Q_PROPERTY(bool ExisteDicPersonal MEMBER ExisteDicPersonal)
    Q_PROPERTY(bool LeerSiempre MEMBER LeerSiempre)
    Q_PROPERTY(bool SincDest MEMBER SincDest)
    Q_PROPERTY(QString SelectSQL MEMBER SelectSQL)
    Q_PROPERTY(QString FiltroDelSistema MEMBER FiltroDelSistema)
    Q_PROPERTY(TStringList* MenusAdicionales READ MenusAdicionales)

public:
    explicit TDicInterno(QObject* parent = nullptr);
    ~TDicInterno() override;

    // Empties the dictionary: index, entries, settings, warnings flag, descriptor lists and
    // the lines of MenusAdicionales (the list itself stays).
    void Reset();
    // Removes the entries (and so the index); the settings stay.
    void Clear() override;

    // A new empty entry at the end.
    TCampo* Add() { return static_cast<TCampo*>(TCollection::Add()); }
    // Raises "TDicInterno.GetCampo index out of bounds (n)" outside 0 .. Count - 1.
    TCampo* GetCampo(int index) const;
    // The entry of that name (case-insensitive), or null.
    TCampo* FindCampo(const QString& name) const;
    // The same entry, trying the one at the hint first: a dataset's fields mostly come in
    // the order of their entries, and a name compared as it is costs no collation key.
    TCampo* FindCampo(const QString& name, int hint) const;

    // Null traces "TDicInterno.Assign(nil)". Entries are copied from any collection; from
    // a dictionary also the settings, the warnings flag, the descriptors and the menu lines.
    void Assign(const TCollection* source) override;
    // As Assign from the source, but the entries and their index are the source's until
    // first reached for. The source must not change while it is lent: a kept dictionary.
    void Borrow(std::shared_ptr<const TDicInterno> source);
    bool Borrowing() const { return lender_ != nullptr; }

    // The entries as they read now, borrowed or own, for readers that change none: no copy
    // of borrowed entries is made.
    int EntryCount() const { return Entries().Count(); }
    const TCampo* Entry(int index) const { return Entries().GetCampo(index); }
    const TCampo* FindEntry(const QString& name, int hint = -1) const {
        return Entries().FindCampo(name, hint);
    }

    void CheckAdvertencias();
    bool TieneAdvertencias() const { return tieneAdvertencias_; }

    // Additional menu lines; null until CreateMenusAdicionales. Owned by the dictionary.
    TStringList* MenusAdicionales() const { return menusAdicionales_; }
    // The list, created empty when absent.
    TStringList* CreateMenusAdicionales();

    // The analysed SELECT, filled by the SELECT analysis.
    TVexorFieldDescList& SelectedFields() { return selectedFields_; }
    TVexorTableDescList& SelectedTables() { return selectedTables_; }
    TVexorFieldDescList& ProcParams() { return procParams_; }
    int SelectedFieldCount() const { return selectedFields_.Count(); }
    int SelectedTableCount() const { return selectedTables_.Count(); }
    int ProcParamCount() const { return procParams_.Count(); }
    // Each raises "TDicInterno.<getter> index out of bounds (n)" outside its list.
    TVexorFieldDesc* GetSelectedField(int index) const;
    TVexorTableDesc* GetSelectedTable(int index) const;
    TVexorFieldDesc* GetProcParam(int index) const;

    // The name index, for reading.
    const TStringList& IndiceCampos() const {
        TakeOwnItems();
        return indiceCampos_;
    }
    // Changes whenever the name index does (an entry takes or gives up a name, the entries
    // are cleared): an entry found by name stays the one found while it stays the same.
    quint64 NamesRevision() const { return namesRevision_; }

protected:
    TCollectionItem* CreateItem() override;
    void MakeOwnItems() override;

private:
    friend class TCampo;
    const TDicInterno& Entries() const { return lender_ ? *lender_ : *this; }
    // The source's entries (the index taken as it is when every name is distinct).
    void CopyEntries(const TCollection* source);
    // An entry gives up a name: the index line follows another entry of that name, or goes
    // when none is left.
    void ReleaseName(const TCampo* entry, const QString& name);
    // An entry takes a name: its line points at the entry.
    void ClaimName(TCampo* entry, const QString& name);
    TCampo* OtherEntryNamed(const TCampo* entry, const QString& name) const;
    void AssignFrom(const TDicInterno& source);
    void CopyIndex(const TDicInterno& source);

    TStringList indiceCampos_;
    std::shared_ptr<const TDicInterno> lender_; // whose entries are read while borrowed
    bool claimNames_ = true; // off while a copy of the entries leaves the index to CopyIndex
    quint64 namesRevision_ = 0;
    bool tieneAdvertencias_ = false;
    TStringList* menusAdicionales_ = nullptr; // a child of the dictionary
    TVexorFieldDescList selectedFields_;
    TVexorTableDescList selectedTables_;
    TVexorFieldDescList procParams_;
};

// The plain settings of a TRel.
struct TRelSettings {
    QString NomIndex; // name of the foreign-key index
    QString Campo;    // column of this table
    int Posicion = 0; // position of the column in the key, from 0
    QString TablaRel;
    QString CampoRel;
    bool Muestra = false; // this row offers the look-up of its key
};

// One column of a foreign key of the dataset's table.
class TRel : public TCollectionItem, public TRelSettings {
    Q_OBJECT
    Q_PROPERTY(QString NomIndex MEMBER NomIndex)
    Q_PROPERTY(QString Campo MEMBER Campo)
    Q_PROPERTY(int Posicion MEMBER Posicion)
    Q_PROPERTY(QString TablaRel MEMBER TablaRel)
    Q_PROPERTY(QString CampoRel MEMBER CampoRel)
    Q_PROPERTY(bool Muestra MEMBER Muestra)

public:
    explicit TRel(TCollection* collection);

    // Copies all six settings inside an update bracket of the collection; null is traced.
    void Assign(const TCollectionItem* source) override;
};

// The foreign-key relations of a dataset's table; owned by the dataset that creates it.
class TRels : public TCollection {
    Q_OBJECT

public:
    explicit TRels(QObject* parent = nullptr);

    TRel* Add() { return static_cast<TRel*>(TCollection::Add()); }
    // Raise EListError "List index (n) out of bounds" outside 0 .. Count - 1.
    virtual TRel* GetItem(int index) const;
    // Copies the value into the item at that index.
    virtual void SetItem(int index, const TRel* value);

    // Null traces "TRels.Assign(nil)".
    void Assign(const TCollection* source) override;

protected:
    TCollectionItem* CreateItem() override;
};
