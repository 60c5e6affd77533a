#pragma once

#include "platform/dataset/TDataSource.h"

#include <QPointer>
#include <QString>

#include <memory>

class TDataSet;
class TField;
class TStringList;

// The framework's data source: it keeps the user's filter condition per field and the
// user's sort fields, and applies them to whatever dataset it serves: the user section
// "USR" of a Firebird dataset's select, a table dataset's server filter and index fields,
// a memory table's Filtros and sort, any other dataset's Filter. Two data sources can be
// twins that share their filters. A framework dataset first seen browsing under it gets its
// fields' default filters from the dictionary.
//
// FiltroList holds "FIELD=condition" lines (the caller's text, variables replaced only when
// used), FiltroInternoList the same lines with the select column instead of the field name;
// OrdenList the sort names. The lines' objects are the shared flag markers
// (FilterFlagObject): insensitive comparison for filters, ascending for the sort; a literal
// filter line (FilterLiteralObject) holds a value, not a condition.
class TVexDataSource : public TDataSource {
    Q_OBJECT
    Q_PROPERTY(bool AutoPost READ AutoPost WRITE SetAutoPost)

public:
    explicit TVexDataSource(QObject* owner = nullptr);
    ~TVexDataSource() override;

    TStringList* FiltroList() const { return filtroList_.get(); }
    TStringList* FiltroInternoList() const { return filtroInternoList_.get(); }
    TStringList* OrdenList() const { return ordenList_.get(); }
    const QString& SavedIndexName() const { return savedIndexName_; }
    TDataSet* LastDataSet() const { return lastDataSet_; }
    TVexDataSource* Twin() const { return twin_; }
    bool AutoPost() const { return autoPost_; }
    void SetAutoPost(bool on) { autoPost_ = on; }

    // An empty condition (or one whose variables are all empty) removes the field's line.
    // A twin gets the same line without applying it.
    void AddFiltro(const QString& fieldName, const QString& condition, bool insensitive = false,
                   bool noApply = false);
    // The filter for a value that comes from data (a chosen code, a look-up's pair): the field
    // equals the value exactly, whatever notation characters it holds; its variables are not
    // replaced. An empty value removes the field's line. A twin gets the same line.
    void AddFiltroLiteral(const QString& fieldName, const QString& value, bool noApply = false);
    // The filter of a NAME=value pair of a window's code: the literal filter when the value
    // is in the literal pair form (LiteralPairValue), else the notation.
    void AddFiltroPar(const QString& fieldName, const QString& pairValue, bool noApply = false);
    void ClearFiltros(bool noApply = false);
    // The stored condition of the field; empty when none.
    void GetFiltro(const QString& fieldName, QString& condition) const;
    // Raises "Filtro incorrecto." when a Firebird dataset refuses the conditions.
    void ApplyFiltros();
    // A Firebird dataset about to open for the first time, whose rows the filters to come
    // will choose, opens on no rows: it needs its fields before a filter can be built, and
    // a whole table read (and sorted) to be filtered at once is wasted. Answers whether it
    // was set; the filters applied next replace the condition.
    bool PrepararAperturaSinFilas();
    // After those filters: a condition no filter replaced goes (an open dataset reopens on
    // its rows).
    void TerminarAperturaSinFilas();
    // A second call for one field removes it. Raises "Esta rejilla tiene una ordenación
    // fija, no se puede cambiar." for a line-numbered framework dataset.
    void AddOrden(const QString& fieldName, bool ascending = true);
    void ClearOrden();
    // Raises "Ordenación incorrecta." when a Firebird dataset refuses the order.
    void ApplyOrden();

    // Links the other data source both ways, taking its filters; none unlinks.
    virtual void SetTwin(TVexDataSource* other);
    // Every data link attached here receives a dataset-changed notification.
    virtual void NotifyDataLinks();

    // The rule when the focus leaves a field for the next one (none, or of another
    // dataset): post the edited record unless the move stays in the record and posting is
    // delayed, or the field of a new record is empty; commit-retaining after the post. A
    // duplicate key raises "Clave no válida\rProbablemente FIELD: value ya exista".
    static void PostFieldIfNeeded(TField* field, TField* nextField);

protected:
    void DoStateChange() override;
    void DoDataChange(TField* field) override;

private:
    QString InternalName(const QString& fieldName) const;
    void SetFilterLine(const QString& fieldName, const QString& condition, bool keep,
                       QObject* flag);
    QString LineCondition(int line) const;
    QString FilterText() const;
    void ClearFilterDefaults();
    void ApplyToTable(const QString& text);
    void ApplyToFirebird(const QString& text);
    void ApplyToOther(const QString& text);
    void SetFilterDefaults();
    void OrderTable();
    void OrderFirebird();
    void OrderMemoryTable();
    void CopyFiltros(const TVexDataSource& other);
    void AddDefaultFilters(TDataSet* dataSet);

    std::unique_ptr<TStringList> filtroList_;
    std::unique_ptr<TStringList> filtroInternoList_;
    std::unique_ptr<TStringList> ordenList_;
    QString savedIndexName_;
    QString savedDescFieldNames_;
    QPointer<TDataSet> lastDataSet_;
    QPointer<TVexDataSource> twin_;
    bool autoPost_ = false;
    bool sinFilas_ = false;
};
