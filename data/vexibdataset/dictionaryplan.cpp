/*
 * Writes a dataset's dictionary settings onto its fields and onto the dataset itself, and arranges
 * the fields in the dictionary's order. The costly lookups (properties by class, entries by field
 * name, places in the key list, the order of the fields) are kept between calls and worked out
 * again when a comparison shows that what they were made from has changed. Apply brings the kept
 * links up to date, then passes the fields in order to an ApplyRun, which gathers the dataset-wide
 * values on the way and writes them at the end. Order works from saved state of its own, so
 * neither call depends on the other.
 */
#include "data/vexibdataset/dictionaryplan.h"

#include "base/properties.h"
#include "base/stringlist.h"
#include "base/variants.h"
#include "base/vexutils/programvars.h"
#include "data/vexdbdic.h"
#include "data/vexibdataset/dataset.h"
#include "data/vexibdataset/dictionary.h"
#include "fbaccess/IBCustomDataSet.h"
#include "platform/dataset/TFields.h"

#include <QHash>

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

namespace {

// The published properties the dictionary writes, by class; an absent one stays invalid.
enum FieldProp {
    // Used as indexes into kFieldProps and into a link's Props, so a value added, removed or moved
    // here needs the same change at the same place in the table of names.
    fpOjearTabla,
    fpOjearSql,
    fpOjearCampo,
    fpOjearExcluir,
    fpOjearDatos,
    fpOjearMultiSelDelim,
    fpOjearDescCampo,
    fpOjearDescAnchura,
    fpForzarPostAlInsertar,
    fpDelayPost,
    fpCodigo,
    fpCorregirCif,
    fpEsCif,
    fpSino,
    fpSalto,
    fpEsContrasena,
    fpValorPorDefecto,
    fpAyuda,
    fpDisplayFormat,
};
const char* const kFieldProps[] = {"OjearTabla",
                                   "OjearSql",
                                   "OjearCampo",
                                   "OjearExcluir",
                                   "OjearDatos",
                                   "OjearMultiSelDelim",
                                   "OjearDescCampo",
                                   "OjearDescAnchura",
                                   "ForzarPostAlInsertar",
                                   "DelayPost",
                                   "Codigo",
                                   "CorregirCif",
                                   "EsCif",
                                   "Sino",
                                   "Salto",
                                   "EsContrasena",
                                   "ValorPorDefecto",
                                   "Ayuda",
                                   "DisplayFormat"};

enum DataSetProp {
    // Indexes into kDataSetProps, under the same rule of equal order.
    dpClaveAuto,
    dpDelayPost,
    dpCampoInc,
    dpIncGenerador,
    dpTitulo,
    dpGranTabla,
    dpPProtegerNoNulo,
    dpComprobarEtiqueta,
};
const char* const kDataSetProps[] = {"ClaveAuto",       "DelayPost",        "CampoInc",
                                     "IncGenerador",    "Titulo",           "GranTabla",
                                     "PProtegerNoNulo", "ComprobarEtiqueta"};

// The properties of the names for the object's class. A class's properties never change,
// so each class is looked up once per thread (and table), not once per dataset.
template <std::size_t N>
QList<QMetaProperty> Resolve(const QObject* object, const char* const (&names)[N]) {
    // The map belongs to the instantiation for N and its key is the class alone. The two tables
    // stay apart because their lengths differ, 19 and 8 names; another table of either length
    // would be given the wrong properties.
    thread_local std::unordered_map<const QMetaObject*, QList<QMetaProperty>> classes;
    auto found = classes.find(object->metaObject());
    if (found != classes.end())
        return found->second;
    QList<QMetaProperty> props;
    props.reserve(static_cast<qsizetype>(N));
    // An absent property still takes its slot, as an invalid entry, so that the enum values keep
    // pointing at the right names.
    for (const char* name : names)
        props << FindPublishedProp(object, QString::fromLatin1(name));
    return classes.emplace(object->metaObject(), props).first->second;
}

// Used for key names and the counter field; Matches and OrderHolds compare names exactly instead.
bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString StrProp(const QObject* object, const QMetaProperty& prop) {
    return VarToStr(GetPropValue(object, prop));
}

// One apply: the dataset's settings read once, and those the entries give the dataset as a
// whole, written once after the fields (the last entry's values, as writing them entry by
// entry would leave them).
class ApplyRun {
public:
    // props is held by reference and must outlive the run. DelayPost and CampoInc are read here,
    // before a field is touched, so all fields are judged by the same DelayPost.
    ApplyRun(TDataSet* dataSet, const QList<QMetaProperty>& props, int keyCount)
        : dataSet_(dataSet), props_(props), rels_(DataSetRels(dataSet)), keyCount_(keyCount),
          delayPost_(VarToBool(GetPropValue(dataSet, props[dpDelayPost]))),
          campoInc_(StrProp(dataSet, props[dpCampoInc])) {}

    // A field without an entry still loses its required state, gets its DelayPost and can take a
    // lookup from a relation; the rest needs an entry.
    void Field(TField* field, const TDictionaryPlan::FieldLink& link) {
        ApplyKeys(field, link);
        ApplyLookUp(field, link);
        if (link.Entry)
            ApplyEntry(field, link);
    }

    // Runs after the last field. The title comes from the last entry that has one, while the two
    // table flags come from the last entry of all, even when these differ.
    void WriteDataSetSettings() {
        if (titulo_)
            SetPropValue(dataSet_, props_[dpTitulo], *titulo_);
        if (lastEntry_) {
            SetPropValue(dataSet_, props_[dpGranTabla], lastEntry_->TabGranTabla);
            SetPropValue(dataSet_, props_[dpPProtegerNoNulo], lastEntry_->TabProtegerNoNulo);
        }
        // Written when false too, which clears a True left by an earlier apply.
        SetPropValue(dataSet_, props_[dpComprobarEtiqueta], comprobarEtiqueta_);
    }

private:
    void ApplyKeys(TField* field, const TDictionaryPlan::FieldLink& link) {
        const TCampo* e = link.Entry;
        const bool isKey = link.KeyAt >= 0;
        const bool lastKey = isKey && link.KeyAt == keyCount_ - 1;
        // A default on the last key decides how the key gets filled: with three keys this is the
        // one at KeyAt 2. A default beginning with "A:" turns on ClaveAuto for the dataset,
        // another one turns on ForzarPostAlInsertar for the field. Both properties must exist,
        // whichever of them is written.
        if (e && lastKey && !e->ValDefecto.isEmpty() && props_[dpClaveAuto].isValid() &&
            link.Props[fpForzarPostAlInsertar].isValid()) {
            if (e->ValDefecto.startsWith(QLatin1String("A:")))
                SetPropValue(dataSet_, props_[dpClaveAuto], true);
            else
                SetPropValue(field, link.Props[fpForzarPostAlInsertar], true);
        }
        field->SetRequired(false);
        // With keys at 0, 1 and 2, the first two get True if they have entries, and the last
        // follows the dataset's own DelayPost. False is written as well, so a field that has
        // stopped being an earlier key is reset.
        if (link.Props[fpDelayPost].isValid())
            SetPropValue(field, link.Props[fpDelayPost], delayPost_ || (e && isKey && !lastKey));
    }

    // Needs a link with an entry. The entry's values come first and the relation's fill the gaps;
    // the relation's strings may be empty.
    static void CopyLookUp(TField* field, const TDictionaryPlan::FieldLink& link,
                           const QString& campoRel, const QString& camposDatos,
                           const QString& camposExcluir) {
        const TCampo* e = link.Entry;
        const QList<QMetaProperty>& p = link.Props;
        if (!e->OjearTabla.isEmpty())
            SetPropValue(field, p[fpOjearTabla], e->OjearTabla);
        // The lookup SQL is a list object held by the field, so its text is replaced and not the
        // property. The type test also passes over an invalid property, whose type carries no
        // flags.
        if (!e->OjearSQL.isEmpty() &&
            p[fpOjearSql].metaType().flags().testFlag(QMetaType::PointerToQObject))
            if (auto* lines = qobject_cast<TStringList*>(
                    GetPropValue(field, p[fpOjearSql]).value<QObject*>()))
                lines->SetText(e->OjearSQL);
        SetPropValue(field, p[fpOjearCampo], e->OjearCampo.isEmpty() ? campoRel : e->OjearCampo);
        // The excluded and the data fields are taken as a pair from one source: the entry's
        // OjearDatos counts only together with its own OjearExcluir, otherwise both come from the
        // relation.
        if (!e->OjearExcluir.isEmpty()) {
            SetPropValue(field, p[fpOjearExcluir], e->OjearExcluir);
            if (!e->OjearDatos.isEmpty())
                SetPropValue(field, p[fpOjearDatos], e->OjearDatos);
        } else {
            SetPropValue(field, p[fpOjearExcluir], camposExcluir);
            if (!camposDatos.isEmpty())
                SetPropValue(field, p[fpOjearDatos], camposDatos);
        }
        if (!e->OjearMultiSelDelim.isEmpty())
            SetPropValue(field, p[fpOjearMultiSelDelim], e->OjearMultiSelDelim);
    }

    // Chooses the source of the lookup: the entry when it names a table or an SQL text, else the
    // relation of the field, else the field keeps what it has. The relation is searched anew on
    // each apply, so changed relations need no new plan.
    void ApplyLookUp(TField* field, const TDictionaryPlan::FieldLink& link) {
        const QList<QMetaProperty>& p = link.Props;
        if (!p[fpOjearTabla].isValid())
            return;
        QString tablaRel, campoRel, camposDatos, camposExcluir;
        const bool related = rels_ && FindRelation(*rels_, field->FieldName(), tablaRel, campoRel,
                                                   camposDatos, camposExcluir);
        const TCampo* e = link.Entry;
        if (e && (!e->OjearTabla.isEmpty() || !e->OjearSQL.isEmpty())) {
            CopyLookUp(field, link, campoRel, camposDatos, camposExcluir);
        } else if (related) {
            SetPropValue(field, p[fpOjearTabla], tablaRel);
            SetPropValue(field, p[fpOjearExcluir], camposExcluir);
            SetPropValue(field, p[fpOjearDatos], camposDatos);
            SetPropValue(field, p[fpOjearCampo], campoRel);
        }
        // Independent of the choice above: a description from the entry is also written when the
        // lookup itself came from a relation.
        if (e && !e->OjearDescCampo.isEmpty() && p[fpOjearDescCampo].isValid()) {
            SetPropValue(field, p[fpOjearDescCampo], e->OjearDescCampo);
            SetPropValue(field, p[fpOjearDescAnchura], e->OjearDescAnchura);
        }
    }

    // The flags are only ever turned on; one that is off in the entry leaves the field's own value
    // alone. Codigo stands for the whole group when testing whether the class has them.
    static void ApplyCodeFlags(TField* field, const TDictionaryPlan::FieldLink& link) {
        if (!link.Props[fpCodigo].isValid())
            return;
        const TCampo* e = link.Entry;
        const std::pair<FieldProp, bool> flags[] = {{fpCodigo, e->Codigo},
                                                    {fpCorregirCif, e->CorregirCIF},
                                                    {fpEsCif, e->EsCif},
                                                    {fpSino, e->Sino}};
        for (const auto& [prop, on] : flags)
            if (on)
                SetPropValue(field, link.Props[prop], true);
    }

    // The dataset's counter field after the entry (empty for a dataset without one).
    void ApplyCounterField(TField* field, const TCampo* e) {
        // The first field whose entry has Numerador or Generador wins, as campoInc_ is filled from
        // then on. A dataset that already names its counter keeps it.
        if (!props_[dpCampoInc].isValid() || !campoInc_.isEmpty() ||
            !(e->Numerador || e->Generador))
            return;
        SetPropValue(dataSet_, props_[dpCampoInc], field->FieldName());
        SetPropValue(dataSet_, props_[dpClaveAuto], true);
        if (e->Generador)
            SetPropValue(dataSet_, props_[dpIncGenerador], true);
        // Read back from the dataset, so that the test closing ApplyEntry compares with the name
        // the property really holds.
        campoInc_ = StrProp(dataSet_, props_[dpCampoInc]);
    }

    // The format of a scale; MIN_ESCALA is read once per apply, and the columns of a table
    // mostly share their scale.
    const QString& DisplayFormat(const TCampo* e) {
        // The optional tells "not read yet" from "read and empty", so an empty variable is not
        // fetched again for each column.
        if (!minEscala_)
            minEscala_ = GetVariable(QStringLiteral("MIN_ESCALA"));
        // Remembers just the latest format: with equal minimums, scales 2, 2, 4, 2 build it three
        // times. The returned reference holds until a call with another scale or minimum replaces
        // it.
        if (!lastFormat_ || lastFormat_->Scale != e->RDBFieldScale ||
            lastFormat_->MinScale != e->MinScale)
            lastFormat_ =
                ScaleFormat{e->RDBFieldScale, e->MinScale,
                            ScaleDisplayFormat(e->RDBFieldScale, e->MinScale, *minEscala_)};
        return lastFormat_->Format;
    }

    void ApplyEntry(TField* field, const TDictionaryPlan::FieldLink& link) {
        const TCampo* e = link.Entry;
        const QList<QMetaProperty>& p = link.Props;
        // A pointer into the entry, not a copy, so the entries must stay in place until
        // WriteDataSetSettings has run.
        if (!e->TabTitulo.isEmpty())
            titulo_ = &e->TabTitulo;
        lastEntry_ = e;
        if (!e->Etiqueta.isEmpty())
            field->SetDisplayLabel(e->Etiqueta);
        if (!e->CampoEtiqueta.isEmpty())
            comprobarEtiqueta_ = true;
        // The limits hold for the field's own width, and a width in the entry then overrides them:
        // 80 becomes 30 and 2 becomes 5, but an Anchura of 50 stays 50.
        field->SetDisplayWidth(std::clamp(field->DisplayWidth(), 5, 30));
        if (e->Anchura != 0)
            field->SetDisplayWidth(e->Anchura);
        field->SetReadOnly(e->SoloLectura);
        // A field that the entry makes read-only outright needs no condition. Apply empties the
        // protected list beforehand, so repeated applies do not pile up the same fields.
        if (!e->SoloLectura && !e->CondProteger.isEmpty() && e->ProtegerEscritura)
            if (auto* vex = qobject_cast<TVexIBDataSet*>(dataSet_))
                vex->AddCampoProtegido(e->CondProteger, field);
        field->SetVisible(e->Visible);
        if (e->Salto > 0)
            SetPropValue(field, p[fpSalto], e->Salto);
        if (e->EsContrasena)
            SetPropValue(field, p[fpEsContrasena], true);
        ApplyCodeFlags(field, link);
        if (!e->ValDefecto.isEmpty())
            SetPropValue(field, p[fpValorPorDefecto], e->ValDefecto);
        if (!e->Ayuda.isEmpty())
            SetPropValue(field, p[fpAyuda], e->Ayuda);
        // Must come before the closing test, so that a field made the counter just now is hidden
        // in the same pass. That test in turn follows SetVisible, since the counter stays hidden
        // even if its entry says visible.
        ApplyCounterField(field, e);
        if (link.Numeric && e->RDBFieldScale > 0)
            SetPropValue(field, p[fpDisplayFormat], DisplayFormat(e));
        if (!campoInc_.isEmpty() && SameName(field->FieldName(), campoInc_))
            field->SetVisible(false);
    }

    TDataSet* dataSet_;
    const QList<QMetaProperty>& props_;
    const TRels* rels_;
    const int keyCount_;
    const bool delayPost_;
    QString campoInc_;
    const QString* titulo_ = nullptr; // the last entry's that has one
    const TCampo* lastEntry_ = nullptr;
    bool comprobarEtiqueta_ = false;
    std::optional<QString> minEscala_;
    struct ScaleFormat {
        int Scale;
        int MinScale;
        QString Format;
    };
    std::optional<ScaleFormat> lastFormat_;
};

} // namespace

void TDictionaryPlan::Apply(TDataSet* dataSet) {
    if (auto* vex = qobject_cast<TVexIBDataSet*>(dataSet))
        vex->ClearCamposProtegidos();
    TDicInterno* dic = DataSetDictionary(dataSet);
    const bool refreshed = !Matches(dataSet, dic);
    if (refreshed)
        Refresh(dataSet, dic);
    // For other dataset classes the list is empty, so no field counts as a key.
    const QStringList keys =
        qobject_cast<TIBCustomDataSet*>(dataSet) != nullptr ? DataSetKeys(dataSet) : QStringList();
    // A refresh makes new links without key places, so the keys are placed again even when the
    // list itself is unchanged.
    if (refreshed || keys != keys_)
        PlaceKeys(keys);
    ApplyRun run(dataSet, dataSetProps_, static_cast<int>(keys_.size()));
    // Link i belongs to field i, which Matches or Refresh has just ensured; nothing in this loop
    // may add, remove or move fields.
    for (int i = 0; i < dataSet->FieldCount(); ++i)
        run.Field(dataSet->Fields()[i], fields_[i]);
    run.WriteDataSetSettings();
}

// Tells whether the kept links still fit. An equal NamesRevision is taken to mean that the Entry
// pointers still hold; the contents of the entries are not compared, because each apply reads them
// afresh. hasDic_ keeps a plan made with a dictionary from matching a dataset without one if dic_
// has become null meanwhile.
bool TDictionaryPlan::Matches(const TDataSet* dataSet, const TDicInterno* dic) const {
    if (dataSet->metaObject() != dataSetClass_ || dic != dic_.data() ||
        hasDic_ != (dic != nullptr) || (dic && dic->NamesRevision() != namesRevision_) ||
        dataSet->FieldCount() != fields_.size())
        return false;
    for (int i = 0; i < fields_.size(); ++i) {
        // Compared place by place, so the same fields in another order also call for a refresh.
        const TField* field = dataSet->Fields()[i];
        if (field->metaObject() != fields_[i].Class || field->FieldName() != fields_[i].Name)
            return false;
    }
    return true;
}

// Rebuilds everything except the key places, which PlaceKeys must fill in before the links are
// used.
void TDictionaryPlan::Refresh(TDataSet* dataSet, TDicInterno* dic) {
    dic_ = dic;
    hasDic_ = dic != nullptr;
    namesRevision_ = dic ? dic->NamesRevision() : 0;
    dataSetClass_ = dataSet->metaObject();
    dataSetProps_ = Resolve(dataSet, kDataSetProps);
    fields_.clear();
    fields_.reserve(dataSet->FieldCount());
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        TField* field = dataSet->Fields()[i];
        FieldLink link;
        link.Name = field->FieldName();
        link.Class = field->metaObject();
        link.Entry = dic ? dic->FindEntry(link.Name, i) : nullptr;
        link.Props = Resolve(field, kFieldProps);
        link.Numeric = qobject_cast<TNumericField*>(field) != nullptr;
        fields_ << std::move(link);
    }
}

void TDictionaryPlan::PlaceKeys(const QStringList& keys) {
    keys_ = keys;
    for (FieldLink& link : fields_) {
        // The place is that of the first key equal to the field's name apart from case, or -1 for
        // a field outside the key.
        const auto at = std::find_if(keys.begin(), keys.end(),
                                     [&](const QString& k) { return SameName(k, link.Name); });
        link.KeyAt = at == keys.end() ? -1 : static_cast<int>(at - keys.begin());
    }
}

void TDictionaryPlan::Order(TDataSet* dataSet, const TDicInterno& dic) {
    if (!OrderHolds(dataSet, dic))
        WorkOutOrder(dataSet, dic);
    // The indexes refer to the places before any move, so the fields are copied first. With A, B,
    // C and indexes 2, 0, 1, moving C to the front gives C, A, B, and the other two are then
    // already in place. Going upwards leaves the places already settled undisturbed.
    QList<TField*> fields;
    fields.reserve(dataSet->FieldCount());
    for (int i = 0; i < dataSet->FieldCount(); ++i)
        fields << dataSet->Fields()[i];
    // A field already at its place is not looked for (each move is a walk of the list).
    for (int i = 0; i < orderIndexes_.size(); ++i)
        if (dataSet->Fields()[i] != fields[orderIndexes_[i]])
            fields[orderIndexes_[i]]->SetIndex(i);
}

// Holds while the fields stand in the order recorded before the last arrangement and the
// positioned entries are the same, in the same sequence. Once the moves have changed the order of
// the fields, the names no longer agree and the order is worked out anew.
bool TDictionaryPlan::OrderHolds(const TDataSet* dataSet, const TDicInterno& dic) const {
    if (dataSet->FieldCount() != orderFieldNames_.size() ||
        orderIndexes_.size() != orderFieldNames_.size())
        return false;
    for (int i = 0; i < orderFieldNames_.size(); ++i)
        if (dataSet->Fields()[i]->FieldName() != orderFieldNames_[i])
            return false;
    int k = 0;
    for (int i = 0; i < dic.EntryCount(); ++i) {
        const TCampo* e = dic.Entry(i);
        if (e->Posicion() < 0)
            continue;
        if (k >= orderEntries_.size() || orderEntries_[k].first != e->Campo() ||
            orderEntries_[k].second != e->Posicion())
            return false;
        ++k;
    }
    // Catches entries that have gone: with three saved and two met, k ends at 2 and the order does
    // not hold.
    return k == orderEntries_.size();
}

void TDictionaryPlan::WorkOutOrder(const TDataSet* dataSet, const TDicInterno& dic) {
    orderEntries_.clear(); // OrderedFieldNames leaves out the unpositioned ones
    for (int i = 0; i < dic.EntryCount(); ++i) {
        const TCampo* e = dic.Entry(i);
        if (e->Posicion() >= 0)
            orderEntries_ << qMakePair(e->Campo(), e->Posicion());
    }
    // Recorded before the early return below, because OrderHolds needs the names in that case too.
    orderFieldNames_.clear();
    for (int i = 0; i < dataSet->FieldCount(); ++i)
        orderFieldNames_ << dataSet->Fields()[i]->FieldName();
    orderIndexes_.clear();
    // Without a positioned entry every field keeps its place (the names are distinct).
    if (orderEntries_.isEmpty()) {
        for (int i = 0; i < orderFieldNames_.size(); ++i)
            orderIndexes_ << i;
        return;
    }
    // The names come back as the fields have them; a name taken twice means its first.
    QHash<QString, int> firstIndex;
    // Going backwards lets the lowest index overwrite the later ones: for X, Y, X the entry for X
    // is first 2 and ends as 0.
    for (int i = orderFieldNames_.size() - 1; i >= 0; --i)
        firstIndex.insert(orderFieldNames_[i], i);
    for (const QString& name : OrderedFieldNames(orderFieldNames_, orderEntries_))
        orderIndexes_ << firstIndex.value(name);
}
