#pragma once

#include "base/properties.h"
#include "base/stringlist.h"
#include "fbaccess/IBFields.h"
#include "platform/dataset/TFields.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class TDataSet;
class TIBSQL;
class TIBTransaction;
class TParam;
class TVexDataSource;
class TVexIBQuery;
class TVexIBTable;
class TVexMemoryTable;

// Fills a parameter of a look-up SELECT that neither the record nor the framework fills.
using TOjearParamCallback = std::function<void(TParam* param)>;

// A search handler carried with a field.
using TMetodoBusqueda = std::function<void(const QString& ABuscar, bool& Encontrado)>;
Q_DECLARE_METATYPE(TMetodoBusqueda)

// The framework's field classes, for the types of the table VexFieldClass gives; every other
// type keeps the platform's class, and some have none.
const QMetaObject* VexFieldClass(TFieldType type);

// What the framework attaches to a field, with the values a new field has. Each class
// publishes the settings that apply to it; AsignaCampo copies them all at once.
struct TVexFieldSettings {
    bool DelayPost = false;
    bool Codigo = false;
    bool SiNo = false;
    bool EsCif = false;
    bool CorregirCif = false;
    bool EsContrasena = false;
    QString ValorPorDefecto;
    QString Ayuda;
    int HelpContext = 0;
    int Salto = 0;
    bool ForzarPostAlInsertar = false;
    bool ForzarPostAlModificar = false;
    TNotifyEvent OnSeleccion;
    TNotifyEvent OnSeleccionOk;
    TNotifyEvent OnFicha;
    TMetodoBusqueda MetodoBusqueda;
    QString OjearTabla;
    QString OjearCampo;
    QString OjearDatos;
    QString OjearExcluir;
    QString OjearTitulo;
    bool OjearAjuste = false;
    bool OjearEditable = false;
    QString OjearMultiSelDelim;
    QString OjearMultiMultiSelDelim;
    QString OjearDescCampo;
    int OjearDescAnchura = 0;
};

// The part every framework field class shares: the settings, the look-up statement lists
// and the cached description of the current code. The field it serves owns it.
class TVexFieldExtras {
public:
    explicit TVexFieldExtras(TField* field);
    virtual ~TVexFieldExtras();
    TVexFieldExtras(const TVexFieldExtras&) = delete;
    TVexFieldExtras& operator=(const TVexFieldExtras&) = delete;

    const TVexFieldSettings& Settings() const { return s_; }

    bool DelayPost() const { return s_.DelayPost; }
    void SetDelayPost(bool on) { s_.DelayPost = on; }
    bool Codigo() const { return s_.Codigo; }
    void SetCodigo(bool on) { s_.Codigo = on; }
    bool SiNo() const { return s_.SiNo; }
    void SetSiNo(bool on) { s_.SiNo = on; }
    bool EsCif() const { return s_.EsCif; }
    void SetEsCif(bool on) { s_.EsCif = on; }
    bool CorregirCif() const { return s_.CorregirCif; }
    void SetCorregirCif(bool on) { s_.CorregirCif = on; }
    bool EsContrasena() const { return s_.EsContrasena; }
    void SetEsContrasena(bool on) { s_.EsContrasena = on; }
    const QString& ValorPorDefecto() const { return s_.ValorPorDefecto; }
    virtual void SetValorPorDefecto(const QString& value);
    const QString& Ayuda() const { return s_.Ayuda; }
    void SetAyuda(const QString& text) { s_.Ayuda = text; }
    int HelpContext() const { return s_.HelpContext; }
    void SetHelpContext(int value) { s_.HelpContext = value; }
    int Salto() const { return s_.Salto; }
    void SetSalto(int value) { s_.Salto = value; }
    bool ForzarPostAlInsertar() const { return s_.ForzarPostAlInsertar; }
    void SetForzarPostAlInsertar(bool on) { s_.ForzarPostAlInsertar = on; }
    bool ForzarPostAlModificar() const { return s_.ForzarPostAlModificar; }
    void SetForzarPostAlModificar(bool on) { s_.ForzarPostAlModificar = on; }
    TNotifyEvent GetOnSeleccion() const { return s_.OnSeleccion; }
    void SetOnSeleccion(TNotifyEvent handler) { s_.OnSeleccion = std::move(handler); }
    TNotifyEvent GetOnSeleccionOk() const { return s_.OnSeleccionOk; }
    void SetOnSeleccionOk(TNotifyEvent handler) { s_.OnSeleccionOk = std::move(handler); }
    TNotifyEvent GetOnFicha() const { return s_.OnFicha; }
    void SetOnFicha(TNotifyEvent handler) { s_.OnFicha = std::move(handler); }
    TMetodoBusqueda GetMetodoBusqueda() const { return s_.MetodoBusqueda; }
    void SetMetodoBusqueda(TMetodoBusqueda handler) { s_.MetodoBusqueda = std::move(handler); }

    const QString& OjearTabla() const { return s_.OjearTabla; }
    virtual void SetOjearTabla(const QString& table);
    const QString& OjearCampo() const { return s_.OjearCampo; }
    void SetOjearCampo(const QString& column) { s_.OjearCampo = column; }
    const QString& OjearDatos() const { return s_.OjearDatos; }
    void SetOjearDatos(const QString& fields) { s_.OjearDatos = fields; }
    const QString& OjearExcluir() const { return s_.OjearExcluir; }
    void SetOjearExcluir(const QString& columns) { s_.OjearExcluir = columns; }
    const QString& OjearTitulo() const { return s_.OjearTitulo; }
    void SetOjearTitulo(const QString& title) { s_.OjearTitulo = title; }
    bool OjearAjuste() const { return s_.OjearAjuste; }
    void SetOjearAjuste(bool on) { s_.OjearAjuste = on; }
    bool OjearEditable() const { return s_.OjearEditable; }
    void SetOjearEditable(bool on) { s_.OjearEditable = on; }
    const QString& OjearMultiSelDelim() const { return s_.OjearMultiSelDelim; }
    void SetOjearMultiSelDelim(const QString& d) { s_.OjearMultiSelDelim = d; }
    const QString& OjearMultiMultiSelDelim() const { return s_.OjearMultiMultiSelDelim; }
    void SetOjearMultiMultiSelDelim(const QString& d) { s_.OjearMultiMultiSelDelim = d; }
    const QString& OjearDescCampo() const { return s_.OjearDescCampo; }
    virtual void SetOjearDescCampo(const QString& column);
    int OjearDescAnchura() const { return s_.OjearDescAnchura; }
    void SetOjearDescAnchura(int width) { s_.OjearDescAnchura = width; }

    // The statement lists; writing copies the lines.
    TStringList* OjearSQL() const { return &SqlLines(); }
    void SetOjearSQL(TStringList* lines) { CopyLines(SqlLines(), lines); }
    TStringList* OjearInsert() const { return &Lines(Parts().ojearInsert); }
    void SetOjearInsert(TStringList* lines) { CopyLines(Lines(Parts().ojearInsert), lines); }
    TStringList* OjearUpdate() const { return &Lines(Parts().ojearUpdate); }
    void SetOjearUpdate(TStringList* lines) { CopyLines(Lines(Parts().ojearUpdate), lines); }
    // The statement that reads the description of the current code: built from the
    // catalogue when it is not current or the dataset's table changed.
    virtual TStringList* OjearDescSql();
    void SetOjearDescSql(TStringList* lines) { CopyLines(DescLines(), lines); }

    // Whether the description statement is current. It becomes False only while
    // OjearDescCampo is set: without a description column there is nothing to build.
    bool DescSqlActual() const { return !parts_ || parts_->descSqlActual; }
    virtual void SetDescSqlActual(bool on);

    // The transaction the description is read on: the Firebird dataset's; the dataset's
    // published IBTransaction when set; a TIBTransaction named "FIBT" owned by the field's
    // owner; or none.
    TIBTransaction* FieldTransaction() const;

protected:
    // What a field class offers as a look-up: the value list is for text and long text (a
    // long text is not cut); an integer field's look-up table needs no OjearTabla.
    enum class TOjearKind { Text, LongText, Integer };
    // The look-up preparation (lookup.cpp): the dataset and the field's data source over
    // it, the objects made on first use as the field's children. False when the field has
    // no look-up, its dataset is not a framework dataset, or the look-up table fails.
    bool PrepareOjear(TOjearKind kind, TDataSet*& dataSet, TVexDataSource*& dataSource,
                      const TOjearParamCallback& paramCallback, bool allRows);
    // The description of the field's current text, read again only for another text.
    QString GetOjearDesc();
    // The platform's field settings and this part, from another field.
    void AsignaCampo(const TField* other);
    // The stored form of a text written into a string or long-text field; raises for a
    // rejected tax id.
    QString TextToStore(const QString& input, bool memo) const;
    virtual void OjearSQLChanged();
    virtual void OjearDescSqlChanged();

private:
    static void CopyLines(TStringList& target, const TStringList* source);
    static TStringList& Lines(std::unique_ptr<TStringList>& list);
    TStringList& SqlLines() const;
    TStringList& DescLines() const;
    void SetDescLines(const QString& text);
    QString TableName() const;
    QString BuildDescSql() const;
    QString ReadDescription(const TStringList& lines, const QString& text);
    TIBSQL* DescStatement(TIBTransaction* tr);
    bool FillDescParams(TIBSQL* statement, const QString& text) const;
    // The look-up steps (lookup.cpp).
    void InsertWhenEmpty() const;
    TDataSet* PrepareOjearTable(bool allRows);
    TDataSet* PrepareOjearQuery(const TOjearParamCallback& paramCallback);
    void FillOjearParams(TVexIBQuery* query, const TOjearParamCallback& paramCallback) const;
    TDataSet* PrepareValueList(bool longText);
    TVexMemoryTable* ValueListTable();
    void WriteValueList(TDataSet* table);

    // What only a field with a look-up or a description uses. The fields are made again at
    // every open and most never need it; kept apart, a field also stays small enough for the
    // allocator's quick sizes.
    struct LookUpParts {
        // The lists are made when first asked for.
        std::unique_ptr<TStringList> ojearSQL;
        std::unique_ptr<TStringList> ojearInsert;
        std::unique_ptr<TStringList> ojearUpdate;
        std::unique_ptr<TStringList> ojearDescSql;
        // The description cache.
        bool descSqlActual = true;
        bool writingDescLines = false;
        QString descTable;                          // the table the statement is for
        std::optional<QString> lastText{QString()}; // the text last described
        QString lastDesc;
        std::unique_ptr<TIBSQL> descStatement;
        // The look-up objects, children of the field.
        QPointer<TVexIBQuery> ojearQuery;
        QPointer<TVexIBTable> ojearTable;
        QPointer<TVexDataSource> ojearDataSource;
        QPointer<TVexMemoryTable> ojearValueList;
    };
    LookUpParts& Parts() const;

    TField* field_;
    TVexFieldSettings s_;
    mutable std::unique_ptr<LookUpParts> parts_;
};

// The framework's text field: codes, yes/no values, tax ids and passwords. Codigo also makes
// filters compare it as typed, never through the accent- and case-insensitive form.
class TVexIBStringField : public TIBStringField, public TVexFieldExtras {
    Q_OBJECT
    Q_PROPERTY(bool DelayPost READ DelayPost WRITE SetDelayPost)
    Q_PROPERTY(bool Codigo READ Codigo WRITE SetCodigo)
    Q_PROPERTY(bool SiNo READ SiNo WRITE SetSiNo)
    Q_PROPERTY(bool EsCif READ EsCif WRITE SetEsCif)
    Q_PROPERTY(bool CorregirCif READ CorregirCif WRITE SetCorregirCif)
    Q_PROPERTY(bool EsContrasena READ EsContrasena WRITE SetEsContrasena)
    Q_PROPERTY(QString ValorPorDefecto READ ValorPorDefecto WRITE SetValorPorDefecto)
    Q_PROPERTY(QString Ayuda READ Ayuda WRITE SetAyuda)
    Q_PROPERTY(int HelpContext READ HelpContext WRITE SetHelpContext)
    Q_PROPERTY(int Salto READ Salto WRITE SetSalto)
    Q_PROPERTY(bool ForzarPostAlInsertar READ ForzarPostAlInsertar WRITE SetForzarPostAlInsertar)
    Q_PROPERTY(bool ForzarPostAlModificar READ ForzarPostAlModificar WRITE SetForzarPostAlModificar)
    Q_PROPERTY(TNotifyEvent OnSeleccion READ GetOnSeleccion WRITE SetOnSeleccion)
    Q_PROPERTY(TNotifyEvent OnSeleccionOk READ GetOnSeleccionOk WRITE SetOnSeleccionOk)
    Q_PROPERTY(TNotifyEvent OnFicha READ GetOnFicha WRITE SetOnFicha)
    Q_PROPERTY(TMetodoBusqueda MetodoBusqueda READ GetMetodoBusqueda WRITE SetMetodoBusqueda)
    Q_PROPERTY(QString OjearTabla READ OjearTabla WRITE SetOjearTabla)
    Q_PROPERTY(TStringList* OjearSQL READ OjearSQL WRITE SetOjearSQL)
    Q_PROPERTY(TStringList* OjearInsert READ OjearInsert WRITE SetOjearInsert)
    Q_PROPERTY(TStringList* OjearUpdate READ OjearUpdate WRITE SetOjearUpdate)
    Q_PROPERTY(QString OjearCampo READ OjearCampo WRITE SetOjearCampo)
    Q_PROPERTY(QString OjearDatos READ OjearDatos WRITE SetOjearDatos)
    Q_PROPERTY(QString OjearExcluir READ OjearExcluir WRITE SetOjearExcluir)
    Q_PROPERTY(QString OjearTitulo READ OjearTitulo WRITE SetOjearTitulo)
    Q_PROPERTY(bool OjearAjuste READ OjearAjuste WRITE SetOjearAjuste)
    Q_PROPERTY(bool OjearEditable READ OjearEditable WRITE SetOjearEditable)
    Q_PROPERTY(QString OjearMultiSelDelim READ OjearMultiSelDelim WRITE SetOjearMultiSelDelim)
    Q_PROPERTY(QString OjearMultiMultiSelDelim READ OjearMultiMultiSelDelim WRITE
                   SetOjearMultiMultiSelDelim)
    Q_PROPERTY(QString OjearDescCampo READ OjearDescCampo WRITE SetOjearDescCampo)
    Q_PROPERTY(int OjearDescAnchura READ OjearDescAnchura WRITE SetOjearDescAnchura)
    Q_PROPERTY(TStringList* OjearDescSql READ OjearDescSql WRITE SetOjearDescSql)

public:
    Q_INVOKABLE explicit TVexIBStringField(QObject* owner = nullptr);

    void SetAsString(const QString& text) override;
    void SetAsVariant(const QVariant& value) override;
    using TVexFieldExtras::GetOjearDesc;
    bool GetOjearDataSet(TDataSet*& dataSet, TVexDataSource*& dataSource,
                         const TOjearParamCallback& paramCallback = {}, bool allRows = false) {
        return PrepareOjear(TOjearKind::Text, dataSet, dataSource, paramCallback, allRows);
    }
    void AsignaCampo(const TField* other) { TVexFieldExtras::AsignaCampo(other); }

protected:
    // A password shows as "*" except to SYSDBA.
    QString GetText(bool displayText) const override;
};

// The framework's long-text field: the string field's rules; a code is only upper-cased.
class TVexIBMemoField : public TIBMemoField, public TVexFieldExtras {
    Q_OBJECT
    Q_PROPERTY(bool DelayPost READ DelayPost WRITE SetDelayPost)
    Q_PROPERTY(bool Codigo READ Codigo WRITE SetCodigo)
    Q_PROPERTY(bool SiNo READ SiNo WRITE SetSiNo)
    Q_PROPERTY(bool EsCif READ EsCif WRITE SetEsCif)
    Q_PROPERTY(bool CorregirCif READ CorregirCif WRITE SetCorregirCif)
    Q_PROPERTY(QString ValorPorDefecto READ ValorPorDefecto WRITE SetValorPorDefecto)
    Q_PROPERTY(QString Ayuda READ Ayuda WRITE SetAyuda)
    Q_PROPERTY(int HelpContext READ HelpContext WRITE SetHelpContext)
    Q_PROPERTY(int Salto READ Salto WRITE SetSalto)
    Q_PROPERTY(bool ForzarPostAlInsertar READ ForzarPostAlInsertar WRITE SetForzarPostAlInsertar)
    Q_PROPERTY(bool ForzarPostAlModificar READ ForzarPostAlModificar WRITE SetForzarPostAlModificar)
    Q_PROPERTY(TNotifyEvent OnSeleccion READ GetOnSeleccion WRITE SetOnSeleccion)
    Q_PROPERTY(TNotifyEvent OnSeleccionOk READ GetOnSeleccionOk WRITE SetOnSeleccionOk)
    Q_PROPERTY(TNotifyEvent OnFicha READ GetOnFicha WRITE SetOnFicha)
    Q_PROPERTY(TMetodoBusqueda MetodoBusqueda READ GetMetodoBusqueda WRITE SetMetodoBusqueda)
    Q_PROPERTY(QString OjearTabla READ OjearTabla WRITE SetOjearTabla)
    Q_PROPERTY(TStringList* OjearSQL READ OjearSQL WRITE SetOjearSQL)
    Q_PROPERTY(TStringList* OjearInsert READ OjearInsert WRITE SetOjearInsert)
    Q_PROPERTY(TStringList* OjearUpdate READ OjearUpdate WRITE SetOjearUpdate)
    Q_PROPERTY(QString OjearCampo READ OjearCampo WRITE SetOjearCampo)
    Q_PROPERTY(QString OjearDatos READ OjearDatos WRITE SetOjearDatos)
    Q_PROPERTY(QString OjearExcluir READ OjearExcluir WRITE SetOjearExcluir)
    Q_PROPERTY(QString OjearTitulo READ OjearTitulo WRITE SetOjearTitulo)
    Q_PROPERTY(bool OjearAjuste READ OjearAjuste WRITE SetOjearAjuste)
    Q_PROPERTY(bool OjearEditable READ OjearEditable WRITE SetOjearEditable)
    Q_PROPERTY(QString OjearMultiSelDelim READ OjearMultiSelDelim WRITE SetOjearMultiSelDelim)
    Q_PROPERTY(QString OjearMultiMultiSelDelim READ OjearMultiMultiSelDelim WRITE
                   SetOjearMultiMultiSelDelim)
    Q_PROPERTY(QString OjearDescCampo READ OjearDescCampo WRITE SetOjearDescCampo)
    Q_PROPERTY(int OjearDescAnchura READ OjearDescAnchura WRITE SetOjearDescAnchura)
    Q_PROPERTY(TStringList* OjearDescSql READ OjearDescSql WRITE SetOjearDescSql)

public:
    Q_INVOKABLE explicit TVexIBMemoField(QObject* owner = nullptr);

    void SetAsString(const QString& text) override;
    void SetAsVariant(const QVariant& value) override;
    using TVexFieldExtras::GetOjearDesc;
    bool GetOjearDataSet(TDataSet*& dataSet, TVexDataSource*& dataSource,
                         const TOjearParamCallback& paramCallback = {}, bool allRows = false) {
        return PrepareOjear(TOjearKind::LongText, dataSet, dataSource, paramCallback, allRows);
    }
    void AsignaCampo(const TField* other) { TVexFieldExtras::AsignaCampo(other); }
};

class TVexFloatField : public TFloatField, public TVexFieldExtras {
    Q_OBJECT
    Q_PROPERTY(QString ValorPorDefecto READ ValorPorDefecto WRITE SetValorPorDefecto)
    Q_PROPERTY(QString Ayuda READ Ayuda WRITE SetAyuda)
    Q_PROPERTY(int Salto READ Salto WRITE SetSalto)
    Q_PROPERTY(TNotifyEvent OnSeleccion READ GetOnSeleccion WRITE SetOnSeleccion)
    Q_PROPERTY(TNotifyEvent OnSeleccionOk READ GetOnSeleccionOk WRITE SetOnSeleccionOk)
    Q_PROPERTY(QString OjearTabla READ OjearTabla WRITE SetOjearTabla)
    Q_PROPERTY(TStringList* OjearSQL READ OjearSQL WRITE SetOjearSQL)
    Q_PROPERTY(TStringList* OjearInsert READ OjearInsert WRITE SetOjearInsert)
    Q_PROPERTY(TStringList* OjearUpdate READ OjearUpdate WRITE SetOjearUpdate)
    Q_PROPERTY(QString OjearCampo READ OjearCampo WRITE SetOjearCampo)
    Q_PROPERTY(QString OjearDatos READ OjearDatos WRITE SetOjearDatos)
    Q_PROPERTY(QString OjearExcluir READ OjearExcluir WRITE SetOjearExcluir)
    Q_PROPERTY(QString OjearTitulo READ OjearTitulo WRITE SetOjearTitulo)
    Q_PROPERTY(bool OjearAjuste READ OjearAjuste WRITE SetOjearAjuste)
    Q_PROPERTY(bool OjearEditable READ OjearEditable WRITE SetOjearEditable)

public:
    Q_INVOKABLE explicit TVexFloatField(QObject* owner = nullptr);
    void AsignaCampo(const TField* other) { TVexFieldExtras::AsignaCampo(other); }
};

// The framework's integer field; it also takes hours and minutes ("2:30", "2H30") as minutes.
class TVexIntegerField : public TIntegerField, public TVexFieldExtras {
    Q_OBJECT
    Q_PROPERTY(bool DelayPost READ DelayPost WRITE SetDelayPost)
    Q_PROPERTY(QString ValorPorDefecto READ ValorPorDefecto WRITE SetValorPorDefecto)
    Q_PROPERTY(QString Ayuda READ Ayuda WRITE SetAyuda)
    Q_PROPERTY(int Salto READ Salto WRITE SetSalto)
    Q_PROPERTY(TNotifyEvent OnSeleccion READ GetOnSeleccion WRITE SetOnSeleccion)
    Q_PROPERTY(QString OjearTabla READ OjearTabla WRITE SetOjearTabla)
    Q_PROPERTY(TStringList* OjearSQL READ OjearSQL WRITE SetOjearSQL)
    Q_PROPERTY(TStringList* OjearInsert READ OjearInsert WRITE SetOjearInsert)
    Q_PROPERTY(TStringList* OjearUpdate READ OjearUpdate WRITE SetOjearUpdate)
    Q_PROPERTY(QString OjearCampo READ OjearCampo WRITE SetOjearCampo)
    Q_PROPERTY(QString OjearDatos READ OjearDatos WRITE SetOjearDatos)
    Q_PROPERTY(QString OjearExcluir READ OjearExcluir WRITE SetOjearExcluir)
    Q_PROPERTY(QString OjearTitulo READ OjearTitulo WRITE SetOjearTitulo)
    Q_PROPERTY(bool OjearAjuste READ OjearAjuste WRITE SetOjearAjuste)
    Q_PROPERTY(bool OjearEditable READ OjearEditable WRITE SetOjearEditable)
    Q_PROPERTY(QString OjearDescCampo READ OjearDescCampo WRITE SetOjearDescCampo)
    Q_PROPERTY(int OjearDescAnchura READ OjearDescAnchura WRITE SetOjearDescAnchura)
    Q_PROPERTY(TStringList* OjearDescSql READ OjearDescSql WRITE SetOjearDescSql)

public:
    Q_INVOKABLE explicit TVexIntegerField(QObject* owner = nullptr);

    bool IsValidChar(QChar c) const override;
    void SetAsString(const QString& text) override;
    void AsignaCampo(const TField* other) { TVexFieldExtras::AsignaCampo(other); }
    bool GetOjearDataSet(TDataSet*& dataSet, TVexDataSource*& dataSource,
                         const TOjearParamCallback& paramCallback = {}, bool allRows = false) {
        return PrepareOjear(TOjearKind::Integer, dataSet, dataSource, paramCallback, allRows);
    }
};

// A small integer in the framework's integer class: it is not a TSmallintField, so code
// that must tell asks the data type.
class TVexSmallIntField : public TVexIntegerField {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TVexSmallIntField(QObject* owner = nullptr);
    int DataSize() const override { return 2; }

protected:
    int DefaultDisplayWidth() const override { return 6; }
};

// The framework's date-time field: short date entry and the zero dates read as empty.
class TVexDateTimeField : public TDateTimeField, public TVexFieldExtras {
    Q_OBJECT
    Q_PROPERTY(bool DelayPost READ DelayPost WRITE SetDelayPost)
    Q_PROPERTY(QString Ayuda READ Ayuda WRITE SetAyuda)

public:
    Q_INVOKABLE explicit TVexDateTimeField(QObject* owner = nullptr);

    void SetAsString(const QString& text) override;
    void AsignaCampo(const TField* other) { TVexFieldExtras::AsignaCampo(other); }

protected:
    QString GetText(bool displayText) const override;
};

// A date in the framework's date-time class, kept and shown as the platform's date field
// does.
class TVexDateField : public TVexDateTimeField {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TVexDateField(QObject* owner = nullptr);
    int DataSize() const override { return 4; }

protected:
    int DefaultDisplayWidth() const override { return 10; }
    QDateTime Keep(const QDateTime& dt) const override { return DateOnly(dt); }
    QString DefaultText(TDateTime dt) const override { return DateToStr(dt); }
    TDateTime ParseText(const QString& text) const override { return ParseDateText(text); }
};
